#include "widgets/accessiblewindows.h"

#include "widgets/linklabel.h"
#include "widgets/windowactivation.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <map>
#include <set>
#include <vector>

namespace riz {
namespace {

const char* const kNoMnemonic = "rizNoMnemonic";
bool g_installed = false; // InstallWindowAccessibility ran

// A label longer than this names a field only when it ends in ":"; longer texts are
// explanations beside the fields rather than their names.
constexpr int kLongestName = 48;

bool IsField(const QWidget* w)
{
    if (!w || !(w->focusPolicy() & Qt::TabFocus))
        return false;
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const QAbstractSlider*>(w);
}

bool IsRichText(const QLabel* label)
{
    return label->textFormat() == Qt::RichText ||
           (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

QString PlainText(const QLabel* label)
{
    const QString text = IsRichText(label)
                             ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
                             : WithoutMnemonic(label->text());
    return text.simplified();
}

bool HasLetter(const QString& text)
{
    for (const QChar c : text)
        if (c.isLetter())
            return true;
    return false;
}

// A label that may name a field, and whether it may name the one below it too.
bool NamesAField(const QLabel* label, bool below)
{
    if (label->buddy() || qobject_cast<const TLinkLabel*>(label) ||
        label->text().contains(QLatin1String("<a "), Qt::CaseInsensitive))
        return false;
    const QString text = PlainText(label);
    if (!HasLetter(text))
        return false;
    const bool colon = text.endsWith(QLatin1Char(':'));
    if (below)
        return colon || (text.size() <= kLongestName && !label->wordWrap());
    return colon || text.size() <= kLongestName;
}

// The first field of a layout item: the widget itself, or the first field of a layout.
QWidget* FirstField(QLayoutItem* item)
{
    if (!item)
        return nullptr;
    if (QWidget* w = item->widget())
        return IsField(w) ? w : nullptr;
    if (QLayout* inner = item->layout()) {
        for (int i = 0; i < inner->count(); ++i) {
            QLayoutItem* it = inner->itemAt(i);
            if (it->spacerItem())
                continue;
            return FirstField(it);
        }
    }
    return nullptr;
}

// The fields a label names already: a field is named by one label, the first that names it.
using TNamedFields = std::set<const QWidget*>;

bool Tie(QLabel* label, QWidget* field, TNamedFields& named)
{
    if (!field || !named.insert(field).second)
        return false;
    label->setBuddy(field);
    // Qt reads a buddy's text as the name of edit fields, boxes and spin boxes that are the
    // label's siblings; lists and trees, and fields in another parent, need the name itself.
    if (field->accessibleName().isEmpty() && (qobject_cast<QAbstractItemView*>(field) ||
                                              label->parentWidget() != field->parentWidget())) {
        QString name = PlainText(label);
        if (name.endsWith(QLatin1Char(':')))
            name.chop(1);
        field->setAccessibleName(name);
    }
    return true;
}

int TieInForm(QFormLayout* form, TNamedFields& named)
{
    int tied = 0;
    for (int row = 0; row < form->rowCount(); ++row) {
        QLayoutItem* labelItem = form->itemAt(row, QFormLayout::LabelRole);
        auto* label = labelItem ? qobject_cast<QLabel*>(labelItem->widget()) : nullptr;
        if (label && NamesAField(label, false))
            tied += Tie(label, FirstField(form->itemAt(row, QFormLayout::FieldRole)), named);
    }
    return tied;
}

// below: the field under the label, which must start in the label's column (a wide field
// under a row of captions belongs to the caption at its left edge, "Erinnern an:" beside it,
// not "vorher" above its middle); else the field right of it.
int TieInGrid(QGridLayout* grid, bool below, TNamedFields& named)
{
    int tied = 0;
    for (int i = 0; i < grid->count(); ++i) {
        auto* label = qobject_cast<QLabel*>(grid->itemAt(i)->widget());
        if (!label || label->buddy() || !NamesAField(label, below))
            continue;
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        QLayoutItem* item = below ? grid->itemAtPosition(row + rowSpan, column)
                                  : grid->itemAtPosition(row, column + columnSpan);
        if (below && item) {
            int r = 0, c = 0, rs = 0, cs = 0;
            grid->getItemPosition(grid->indexOf(item), &r, &c, &rs, &cs);
            if (c != column)
                continue;
        }
        QWidget* field = FirstField(item);
        if (field && !qobject_cast<QLabel*>(field))
            tied += Tie(label, field, named);
    }
    return tied;
}

int TieInBox(QBoxLayout* box, bool below, TNamedFields& named)
{
    const bool vertical =
        box->direction() == QBoxLayout::TopToBottom || box->direction() == QBoxLayout::BottomToTop;
    if (vertical != below)
        return 0;
    int tied = 0;
    for (int i = 0; i + 1 < box->count(); ++i) {
        auto* label = qobject_cast<QLabel*>(box->itemAt(i)->widget());
        if (!label || !NamesAField(label, vertical))
            continue;
        int next = i + 1;
        while (next < box->count() && box->itemAt(next)->spacerItem())
            ++next;
        if (next < box->count())
            tied += Tie(label, FirstField(box->itemAt(next)), named);
    }
    return tied;
}

// --- mnemonics -------------------------------------------------------------------------------

QString TextOf(QWidget* w)
{
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    return {};
}

void SetTextOf(QWidget* w, const QString& text)
{
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(text);
}

bool TakesMnemonic(QWidget* w)
{
    if (w->property(kNoMnemonic).toBool())
        return false;
    // A tool bar's button shows its action's text, which the action puts back at each of its
    // changes; tool bars are reached by Tab and show no letters.
    if (auto* tool = qobject_cast<QToolButton*>(w); tool && tool->defaultAction())
        return false;
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return HasLetter(button->text());
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->buddy() && !IsRichText(label) && HasLetter(label->text());
    return false;
}

// Controls inside these are their parts (a calendar's month buttons, a list's editors).
bool IsCompound(QWidget* w)
{
    return qobject_cast<QCalendarWidget*>(w) || qobject_cast<QAbstractItemView*>(w) ||
           qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
           qobject_cast<QTabBar*>(w);
}

void Collect(QWidget* parent, std::vector<QWidget*>& controls, std::vector<QWidget*>& pages)
{
    for (QObject* o : parent->children()) {
        auto* child = qobject_cast<QWidget*>(o);
        if (!child || child->isWindow())
            continue;
        if (TakesMnemonic(child))
            controls.push_back(child);
        if (IsCompound(child))
            continue;
        if (auto* stack = qobject_cast<QStackedWidget*>(child)) {
            for (int i = 0; i < stack->count(); ++i)
                pages.push_back(stack->widget(i));
            continue;
        }
        Collect(child, controls, pages);
    }
}

bool Usable(QChar c)
{
    const char16_t u = c.toLower().unicode();
    return (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
}

// The position of the letter to mark in a text without marks, or -1.
int ChooseLetter(const QString& text, const std::set<char16_t>& used, bool wordStartsOnly)
{
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('&')) { // a literal "&&"
            ++i;
            continue;
        }
        if (!Usable(c) || used.count(c.toLower().unicode()))
            continue;
        const bool wordStart = i == 0 || !text.at(i - 1).isLetterOrNumber();
        if (wordStart || !wordStartsOnly)
            return i;
    }
    return -1;
}

void AssignScope(QWidget* root, std::set<char16_t> used)
{
    std::vector<QWidget*> controls;
    std::vector<QWidget*> pages;
    Collect(root, controls, pages);
    std::vector<QWidget*> open;
    for (QWidget* w : controls) {
        const QChar own = MnemonicOf(TextOf(w));
        if (!own.isNull() && Usable(own) && used.insert(own.unicode()).second)
            continue;
        if (!own.isNull()) // a letter another control has already
            SetTextOf(w, WithoutMnemonic(TextOf(w)).replace(QLatin1Char('&'), QLatin1String("&&")));
        open.push_back(w);
    }
    for (const bool wordStartsOnly : {true, false}) {
        std::vector<QWidget*> left;
        for (QWidget* w : open) {
            QString text = TextOf(w);
            const int at = ChooseLetter(text, used, wordStartsOnly);
            if (at < 0) {
                left.push_back(w);
                continue;
            }
            used.insert(text.at(at).toLower().unicode());
            text.insert(at, QLatin1Char('&'));
            SetTextOf(w, text);
        }
        open.swap(left);
    }
    for (QWidget* page : pages)
        AssignScope(page, used);
}

std::set<char16_t> AltKeysOf(QWidget* window)
{
    std::set<char16_t> keys;
    const auto add = [&](const QKeySequence& sequence) {
        if (sequence.count() != 1)
            return;
        const QKeyCombination combination = sequence[0];
        if (combination.keyboardModifiers() != Qt::AltModifier)
            return;
        const int key = combination.key();
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            keys.insert(static_cast<char16_t>('a' + (key - Qt::Key_A)));
        else if (key >= Qt::Key_0 && key <= Qt::Key_9)
            keys.insert(static_cast<char16_t>('0' + (key - Qt::Key_0)));
    };
    for (QShortcut* shortcut : window->findChildren<QShortcut*>()) {
        auto* owner = qobject_cast<QWidget*>(shortcut->parent());
        if (owner && owner->window() == window)
            add(shortcut->key());
    }
    for (QAction* action : window->actions())
        for (const QKeySequence& sequence : action->shortcuts())
            add(sequence);
    return keys;
}

bool IsOrdinaryWindow(const QWidget* w)
{
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet;
}

void MakeAccessible(QWidget* window)
{
    GroupRadioButtons(window);
    ReachToolBars(window);
    TieLabelsToFields(window);
    AssignMnemonics(window);
}

class TWindowAccessibilityFilter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        if (auto* menu = qobject_cast<QMenu*>(w)) {
            AssignMenuMnemonics(menu);
        } else if (w->isWindow()) {
            if (IsOrdinaryWindow(w))
                MakeAccessible(w);
        } else if (qobject_cast<QStackedWidget*>(w->parentWidget())) {
            // A page made or first shown after its window.
            if (IsOrdinaryWindow(w->window()))
                MakeAccessible(w->window());
        }
        return false;
    }
};

// Sees each key press and focus change before the control does.
class TKeyboardFilter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::FocusIn) {
            if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
                switch (static_cast<QFocusEvent*>(event)->reason()) {
                case Qt::TabFocusReason:
                case Qt::BacktabFocusReason:
                case Qt::ShortcutFocusReason:
                case Qt::ActiveWindowFocusReason:
                    SelectFocusedEntry(view);
                    break;
                default: // a click selects what it hits
                    break;
                }
            }
            return false;
        }
        if (event->type() == QEvent::Hide && w->isWindow()) {
            GiveActivationBack(w);
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)
            return OpenContextMenu(w);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
            return PressButton(w);
        return false;
    }

private:
    // The keyboard context menu event that Qt makes of the Menu key, at the same place (the
    // text cursor, the current item).
    static bool OpenContextMenu(QWidget* w)
    {
        if (qobject_cast<QMenu*>(w) || !w->isEnabled())
            return false;
        const QPoint pos = w->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, pos, w->mapToGlobal(pos),
                               Qt::NoModifier);
        QCoreApplication::sendEvent(w, &menu);
        return true;
    }

    // A modal window closed (a message box, a progress window): the window it stood over is
    // active again, unless another window is active by then or a modal window blocks that one.
    // openbox left no window active when an error box over a progress window and then the
    // progress window closed at once (an import that found nothing): a keyboard user's keys
    // went nowhere.
    // Not for a window that was never on the screen, nor while the windows must stay where
    // they are (a command without a token): that would bring the window below forward.
    static void GiveActivationBack(QWidget* closed)
    {
        if (!closed->isModal() || closed->windowType() == Qt::Popup || !closed->parentWidget() ||
            closed->testAttribute(Qt::WA_DontShowOnScreen) || !WindowsMayComeForward())
            return;
        QPointer<QWidget> below = closed->parentWidget()->window();
        QTimer::singleShot(0, below, [below] {
            if (!below || !below->isVisible())
                return;
            const QWidget* active = QApplication::activeWindow();
            if (active && active->isVisible())
                return;
            const QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != below)
                return;
            below->activateWindow();
        });
    }

    // A push button outside dialogs is no auto default, and Qt's button ignores Return then.
    static bool PressButton(QWidget* w)
    {
        auto* button = qobject_cast<QPushButton*>(w);
        if (!button || !button->isEnabled() || button->autoDefault() || button->isDefault() ||
            qobject_cast<QDialog*>(button->window()))
            return false;
        button->animateClick();
        return true;
    }
};

} // namespace

int ReachToolBars(QWidget* root)
{
    int reached = 0;
    for (QToolBar* bar : root->findChildren<QToolBar*>()) {
        for (QToolButton* button : bar->findChildren<QToolButton*>()) {
            // The extension button that shows the actions that do not fit is Qt's own.
            if (!button->defaultAction() || (button->focusPolicy() & Qt::TabFocus))
                continue;
            button->setFocusPolicy(Qt::TabFocus);
            ++reached;
        }
    }
    return reached;
}

void InstallKeyboardKeys(QApplication& app)
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    app.installEventFilter(new TKeyboardFilter(&app));
}

bool SelectFocusedEntry(QAbstractItemView* view)
{
    QItemSelectionModel* selection = view->selectionModel();
    QAbstractItemModel* model = view->model();
    if (!selection || !model || selection->hasSelection() ||
        view->selectionMode() == QAbstractItemView::NoSelection)
        return false;
    QModelIndex index = view->currentIndex();
    if (!index.isValid())
        index = model->index(0, 0, view->rootIndex());
    if (!index.isValid() || !(model->flags(index) & Qt::ItemIsSelectable) ||
        !(model->flags(index) & Qt::ItemIsEnabled))
        return false;
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    if (view->selectionBehavior() == QAbstractItemView::SelectRows)
        flags |= QItemSelectionModel::Rows;
    selection->setCurrentIndex(index, flags);
    return true;
}

int GroupRadioButtons(QWidget* root)
{
    std::map<QWidget*, QButtonGroup*> groups;
    int grouped = 0;
    for (QRadioButton* button : root->findChildren<QRadioButton*>()) {
        if (button->group() || !button->autoExclusive() || !button->parentWidget())
            continue;
        QButtonGroup*& group = groups[button->parentWidget()];
        if (!group)
            group = new QButtonGroup(button->parentWidget());
        group->addButton(button);
        ++grouped;
    }
    return grouped;
}

int TieLabelsToFields(QWidget* root)
{
    const QList<QLayout*> layouts = root->findChildren<QLayout*>();
    TNamedFields named;
    for (const QLabel* label : root->findChildren<QLabel*>())
        if (label->buddy())
            named.insert(label->buddy());
    // The labels beside their fields first, in every layout; then those above a field that no
    // label beside it names.
    int tied = 0;
    for (const bool below : {false, true}) {
        for (QLayout* layout : layouts) {
            if (auto* form = qobject_cast<QFormLayout*>(layout)) {
                if (!below)
                    tied += TieInForm(form, named);
            } else if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
                tied += TieInGrid(grid, below, named);
            } else if (auto* box = qobject_cast<QBoxLayout*>(layout)) {
                tied += TieInBox(box, below, named);
            }
        }
    }
    // The text field inside an editable box is what has the focus: it is called as the box is.
    for (QComboBox* box : root->findChildren<QComboBox*>()) {
        QLineEdit* edit = box->lineEdit();
        if (!edit || !edit->accessibleName().isEmpty())
            continue;
        QString name = box->accessibleName();
        if (name.isEmpty())
            for (const QLabel* label : root->findChildren<QLabel*>())
                if (label->buddy() == box) {
                    name = PlainText(label);
                    break;
                }
        if (name.endsWith(QLatin1Char(':')))
            name.chop(1);
        if (!name.isEmpty())
            edit->setAccessibleName(name);
    }
    return tied;
}

void AssignMnemonics(QWidget* window)
{
    AssignScope(window, AltKeysOf(window));
}

void AssignMenuMnemonics(QMenu* menu)
{
    std::set<char16_t> used;
    std::vector<QAction*> open;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || !HasLetter(action->text()))
            continue;
        const QChar own = MnemonicOf(action->text());
        if (!own.isNull() && Usable(own) && used.insert(own.unicode()).second)
            continue;
        open.push_back(action);
    }
    for (const bool wordStartsOnly : {true, false}) {
        std::vector<QAction*> left;
        for (QAction* action : open) {
            QString text =
                WithoutMnemonic(action->text()).replace(QLatin1Char('&'), QLatin1String("&&"));
            const int at = ChooseLetter(text, used, wordStartsOnly);
            if (at < 0) {
                left.push_back(action);
                continue;
            }
            used.insert(text.at(at).toLower().unicode());
            text.insert(at, QLatin1Char('&'));
            action->setText(text);
        }
        open.swap(left);
    }
}

void KeepWithoutMnemonic(QWidget* control)
{
    control->setProperty(kNoMnemonic, true);
    SetTextOf(control,
              WithoutMnemonic(TextOf(control)).replace(QLatin1Char('&'), QLatin1String("&&")));
}

void RefreshMnemonics(QWidget* control)
{
    if (g_installed && control && IsOrdinaryWindow(control->window()))
        AssignMnemonics(control->window());
}

void InstallWindowAccessibility(QApplication& app)
{
    g_installed = true;
    app.installEventFilter(new TWindowAccessibilityFilter(&app));
    InstallKeyboardKeys(app);
}

QChar MnemonicOf(const QString& text)
{
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        if (text.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text.at(i + 1).toLower();
    }
    return {};
}

QString WithoutMnemonic(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size()) {
            out += text.at(++i); // the marked letter, or the second "&" of "&&"
            continue;
        }
        out += text.at(i);
    }
    return out;
}

} // namespace riz
