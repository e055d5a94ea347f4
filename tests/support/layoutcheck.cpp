#include "tests/support/layoutcheck.h"

#include "widgets/dialogfont.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace riz::test {
namespace {

// The lines of a word-wrapped text that the wrap leaves wider than the room, as the label's
// own text layout breaks them: at blanks and also after a hyphen ("Willkommens-Credit-" /
// "Code"), so a compound with hyphens is cut only when a part of it is too wide.
std::vector<QString> LinesWiderThan(const QString& text, const QFont& font, int room)
{
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    std::vector<QString> wide;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room);
        if (line.naturalTextWidth() > room)
            wide.push_back(laid.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return wide;
}

std::string Size(const QSize& s)
{
    return std::to_string(s.width()) + "x" + std::to_string(s.height());
}

std::string Rect(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + Size(r.size());
}

QString VisibleText(const QWidget& w)
{
    if (const auto* label = qobject_cast<const QLabel*>(&w))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&w))
        return button->text();
    if (const auto* edit = qobject_cast<const QLineEdit*>(&w))
        return edit->text();
    if (const auto* box = qobject_cast<const QGroupBox*>(&w))
        return box->title();
    return {};
}

// Controls whose inside is the control's own business (the parts Qt draws for them).
bool IsOpaqueControl(const QWidget& w)
{
    return qobject_cast<const QAbstractSpinBox*>(&w) || qobject_cast<const QComboBox*>(&w) ||
           qobject_cast<const QScrollBar*>(&w) || qobject_cast<const QTabBar*>(&w) ||
           qobject_cast<const QLineEdit*>(&w) || qobject_cast<const QProgressBar*>(&w) ||
           qobject_cast<const QMenu*>(&w) ||
           (qobject_cast<const QAbstractScrollArea*>(&w) && !qobject_cast<const QScrollArea*>(&w));
}

// The parent of a scroll area's content: the content may be larger and is scrolled.
bool IsScrolledContent(const QWidget& w)
{
    const QWidget* parent = w.parentWidget();
    if (!parent || !parent->parentWidget())
        return false;
    const auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
    return area && area->viewport() == parent;
}

// Text with its mnemonic marks removed, as drawn.
QString Drawn(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

// The least a control needs to show its content whole. For most controls that is Qt's minimum
// size hint. Buttons and lists ask for more than they need: the style wishes push buttons at
// least 80 pixels wide and check boxes a focus frame's room around their text, and a list's
// hint has room for several rows. For those it is their content: a push button's text with the
// frame, a check box's or radio button's indicator and text, a list's header and one row, a
// text box's one line.
QSize Needed(const QWidget& w)
{
    const QFontMetrics fm(w.font());
    const QStyle* style = w.style();
    if (const auto* b = qobject_cast<const QPushButton*>(&w)) {
        if (b->text().isEmpty())
            return b->minimumSizeHint();
        const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &w);
        const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &w);
        int width = fm.horizontalAdvance(Drawn(b->text())) + margin + 2 * frame;
        if (!b->icon().isNull())
            width += b->iconSize().width() + 4;
        return {width, fm.height() + 2 * frame};
    }
    if (qobject_cast<const QCheckBox*>(&w) || qobject_cast<const QRadioButton*>(&w)) {
        const bool radio = qobject_cast<const QRadioButton*>(&w) != nullptr;
        const int iw = style->pixelMetric(
            radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, nullptr, &w);
        const int ih = style->pixelMetric(
            radio ? QStyle::PM_ExclusiveIndicatorHeight : QStyle::PM_IndicatorHeight, nullptr, &w);
        const QString text = Drawn(static_cast<const QAbstractButton&>(w).text());
        if (text.isEmpty())
            return {iw, ih};
        const int spacing = style->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing
                                                     : QStyle::PM_CheckBoxLabelSpacing,
                                               nullptr, &w);
        return {iw + spacing + fm.horizontalAdvance(text), std::max(ih, fm.height())};
    }
    if (const auto* view = qobject_cast<const QAbstractItemView*>(&w)) {
        int height = 2 * view->frameWidth();
        if (const auto* tree = qobject_cast<const QTreeView*>(view))
            if (!tree->isHeaderHidden())
                height += tree->header()->sizeHint().height();
        const int row =
            view->model() && view->model()->rowCount() > 0 ? view->sizeHintForRow(0) : fm.height();
        return {w.minimumSizeHint().width(), height + std::max(row, fm.height())};
    }
    // A tab widget's hint adds a frame around its pages that document mode does not draw; its
    // tab bar and the page on show are checked themselves.
    if (const auto* tabs = qobject_cast<const QTabWidget*>(&w))
        if (tabs->documentMode())
            return {};
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(&w))
        if (!qobject_cast<const QScrollArea*>(area))
            return {w.minimumSizeHint().width(), 2 * area->frameWidth() + fm.lineSpacing() + 8};
    return w.minimumSizeHint();
}

class TCheck
{
public:
    explicit TCheck(const QWidget& window) : m_window(window) {}

    std::vector<std::string> Run()
    {
        CheckWindow();
        Walk(m_window);
        return m_problems;
    }

private:
    void Problem(const QWidget& w, const std::string& what)
    {
        m_problems.push_back(DescribeWidget(w) + ": " + what);
    }

    void CheckWindow()
    {
        const QSize hint = m_window.minimumSizeHint();
        if (hint.isValid() &&
            (m_window.width() < hint.width() || m_window.height() < hint.height()))
            Problem(m_window, "window " + Size(m_window.size()) +
                                  " smaller than its layout's minimum " + Size(hint));
        const int title = CaptionWidth(m_window.windowTitle());
        if (title > m_window.width())
            Problem(m_window, "caption needs " + std::to_string(title) +
                                  " px of title bar, the window is " +
                                  std::to_string(m_window.width()) + " wide");
    }

    void Walk(const QWidget& parent)
    {
        std::vector<const QWidget*> shown;
        for (QObject* o : parent.children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w || w->isWindow() || !w->isVisibleTo(&m_window))
                continue;
            shown.push_back(w);
            CheckControl(*w);
            if (const auto* area = qobject_cast<const QScrollArea*>(w)) {
                if (area->widget() && area->widget()->isVisibleTo(&m_window))
                    Walk(*area->widget());
                continue;
            }
            if (!IsOpaqueControl(*w))
                Walk(*w);
        }
        CheckSiblings(shown);
    }

    void CheckControl(const QWidget& w)
    {
        CheckMinimumSize(w);
        CheckInside(w);
        CheckText(w);
        if (const auto* bar = qobject_cast<const QToolBar*>(&w)) {
            for (const QToolButton* b : bar->findChildren<QToolButton*>())
                if (b->objectName() == QLatin1String("qt_toolbar_ext_button") &&
                    b->isVisibleTo(&m_window))
                    Problem(w, "hides buttons behind its extension arrow");
        }
    }

    void CheckMinimumSize(const QWidget& w)
    {
        const QSize hint = Needed(w);
        if (!hint.isValid())
            return;
        const QSizePolicy policy = w.sizePolicy();
        if (policy.horizontalPolicy() != QSizePolicy::Ignored && w.width() < hint.width())
            Problem(w, "width " + std::to_string(w.width()) + " below the " +
                           std::to_string(hint.width()) + " it needs" + NeedyPage(w));
        if (w.hasHeightForWidth()) {
            const int need = w.heightForWidth(w.width());
            if (need > w.height())
                Problem(w, "height " + std::to_string(w.height()) + " below the " +
                               std::to_string(need) + " its width of " + std::to_string(w.width()) +
                               " needs");
        } else if (policy.verticalPolicy() != QSizePolicy::Ignored && w.height() < hint.height()) {
            Problem(w, "height " + std::to_string(w.height()) + " below the " +
                           std::to_string(hint.height()) + " it needs");
        }
    }

    // For a stack of pages (a tab widget's too): the page that needs the most, which is where
    // the room is missing even while another page is on show.
    static std::string NeedyPage(const QWidget& w)
    {
        const QStackedWidget* stack = qobject_cast<const QStackedWidget*>(&w);
        if (const auto* tabs = qobject_cast<const QTabWidget*>(&w))
            stack = tabs->findChild<QStackedWidget*>();
        if (!stack)
            return {};
        const QWidget* needy = nullptr;
        for (int i = 0; i < stack->count(); ++i) {
            const QWidget* page = stack->widget(i);
            if (!needy || page->minimumSizeHint().width() > needy->minimumSizeHint().width() ||
                page->minimumSizeHint().height() > needy->minimumSizeHint().height())
                needy = page;
        }
        return needy ? " (page " + DescribeWidget(*needy) + ": " + Size(needy->minimumSizeHint()) +
                           ")"
                     : std::string();
    }

    void CheckInside(const QWidget& w)
    {
        const QWidget* parent = w.parentWidget();
        if (!parent || IsScrolledContent(w))
            return;
        if (!parent->rect().contains(w.geometry())) {
            Problem(w, "at " + Rect(w.geometry()) + " cut by its parent " +
                           DescribeWidget(*parent) + " of " + Size(parent->size()));
            return;
        }
        const QRect inWindow(w.mapTo(&m_window, QPoint(0, 0)), w.size());
        bool scrolled = false;
        for (const QWidget* p = parent; p && p != &m_window; p = p->parentWidget())
            scrolled = scrolled || IsScrolledContent(*p);
        if (!scrolled && !m_window.rect().contains(inWindow))
            Problem(w, "at " + Rect(inWindow) + " cut by the window of " + Size(m_window.size()));
    }

    void CheckText(const QWidget& w)
    {
        const QString text = VisibleText(w);
        if (text.isEmpty() || qobject_cast<const QLineEdit*>(&w))
            return;
        // "..." ends some captions by design ("Weiter...", "An..."); Qt elides with the one
        // character of three dots.
        if (text.contains(QChar(0x2026)))
            Problem(w, "text elided");
        if (const auto* label = qobject_cast<const QLabel*>(&w)) {
            if (!label->pixmap().isNull())
                return;
            if (label->wordWrap()) {
                // Covered by the height for its width; a single word wider than the label is cut.
                if (label->textFormat() != Qt::RichText && !Qt::mightBeRichText(text)) {
                    const int room = label->contentsRect().width() - 2 * label->margin();
                    const std::vector<QString> wide = LinesWiderThan(text, label->font(), room);
                    if (!wide.empty())
                        Problem(w,
                                "word '" + wide.front().toStdString() + "' wider than the label");
                }
                return;
            }
            const QSize need = label->sizeHint();
            if (need.width() > label->width() || need.height() > label->height())
                Problem(w, "text needs " + Size(need) + ", has " + Size(label->size()));
            return;
        }
        if (const auto* button = qobject_cast<const QAbstractButton*>(&w)) {
            const QFontMetrics fm(button->font());
            const int textWidth = fm.horizontalAdvance(Drawn(text));
            int need = textWidth;
            if (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button))
                need = Needed(*button).width();
            else
                need += 6; // the frame and a little room on each side
            if (need > button->width())
                Problem(w, "text needs " + std::to_string(need) + " px, has " +
                               std::to_string(button->width()));
            if (fm.height() > button->height())
                Problem(w, "text needs " + std::to_string(fm.height()) + " px of height, has " +
                               std::to_string(button->height()));
        }
    }

    void CheckSiblings(const std::vector<const QWidget*>& shown)
    {
        for (std::size_t i = 0; i < shown.size(); ++i)
            for (std::size_t j = i + 1; j < shown.size(); ++j) {
                const QRect overlap = shown[i]->geometry().intersected(shown[j]->geometry());
                if (overlap.isEmpty())
                    continue;
                // A window's size grip sits on its corner by design, over what is there.
                if (qobject_cast<const QSizeGrip*>(shown[i]) ||
                    qobject_cast<const QSizeGrip*>(shown[j]))
                    continue;
                Problem(*shown[i],
                        "overlaps " + DescribeWidget(*shown[j]) + " at " + Rect(overlap));
            }
    }

    const QWidget& m_window;
    std::vector<std::string> m_problems;
};

} // namespace

std::string DescribeWidget(const QWidget& widget)
{
    std::string d = widget.metaObject()->className();
    if (!widget.objectName().isEmpty())
        d += " " + widget.objectName().toStdString();
    QString text = VisibleText(widget);
    if (widget.isWindow())
        text = widget.windowTitle();
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (!text.isEmpty())
        d += " '" +
             (text.size() > 40 ? text.left(40) + QStringLiteral("...") : text).toStdString() + "'";
    return d;
}

std::vector<std::string> CheckLayout(const QWidget& window)
{
    return TCheck(window).Run();
}

} // namespace riz::test
