// Every window of the program as a screen reader and a keyboard user meet it: each entry of the
// shared window list (tests/support/allwindows.h) is opened offscreen with the program's
// window preparation installed, as riz-avivaze installs it, and its QAccessible tree walked:
//   - every interactive control that is shown, enabled and takes the focus has a name, and a
//     control that a label names (its buddy) is called what the label says;
//   - no two Alt letters clash among the controls the window shows at once (its own Alt
//     shortcuts included);
//   - Tab from the first control reaches every one of them and comes back to it;
//   - the buttons of an exclusive group are radio buttons to a screen reader.
// The per-window counts (named, rightly named / interactive controls) are printed.
#include "tests/support/allwindows.h"
#include "tests/support/guiapp.h"
#include "widgets/accessiblewindows.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QShortcut>
#include <QStackedWidget>
#include <QTest>
#include <QTextDocumentFragment>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace riz::test {
namespace {

bool IsInteractive(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::Table:
    case QAccessible::Link:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Slider:
    case QAccessible::PageTabList:
        return true;
    default:
        return false;
    }
}

std::string Describe(const QWidget* w)
{
    std::string name = w->objectName().toStdString();
    std::string text;
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        text = " \"" + button->text().toStdString() + "\"";
    std::string where;
    for (const QWidget* p = w->parentWidget(); p && where.empty(); p = p->parentWidget())
        if (!p->objectName().isEmpty())
            where = " in " + p->objectName().toStdString();
    return (name.empty() ? std::string("(no object name)") : name) + text + " " + TypeName(*w) +
           where;
}

// A Tab stop that is none of the above and says nothing of itself: a web view, a drawing that
// takes the focus. A screen reader hears "filler" unless it has a name.
bool IsBareStop(QAccessible::Role role)
{
    return role == QAccessible::Client || role == QAccessible::NoRole || role == QAccessible::Pane;
}

// Shown in the window, enabled, and reached by Tab.
bool TakesTheFocus(const QWidget* w, const QWidget& window)
{
    return w->isVisibleTo(&window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
           !w->focusProxy();
}

// The controls a keyboard user can reach in the window as it stands.
std::vector<QWidget*> FocusStops(QWidget& window)
{
    std::vector<QWidget*> stops;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (w->window() != &window || !TakesTheFocus(w, window))
            continue;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        if (iface && (IsInteractive(iface->role()) || IsBareStop(iface->role())))
            stops.push_back(w);
    }
    return stops;
}

// A name or caption as it is compared: without Alt marks, spaces run together, without the
// colon that ends a caption.
QString Comparable(QString text)
{
    text = WithoutMnemonic(text).simplified();
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text.trimmed();
}

// The texts of the labels that name the control (their buddy is the control), as shown.
QStringList CaptionsOf(const QWidget* w, QWidget& window)
{
    QStringList captions;
    for (QLabel* label : window.findChildren<QLabel*>())
        if (label->buddy() == w && label->isVisibleTo(&window))
            captions << (label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text())
                             ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
                             : label->text());
    return captions;
}

// What a screen reader announces a control by. Qt on Linux gives a combo box its current text
// as its name (an accessible name set on the box is not used); the box's "labelled by" relation,
// which Qt makes of a label whose buddy the box is, names the label that a screen reader reads
// as the box's name. A box without one is heard by its value alone.
QString HeardName(QAccessibleInterface* iface)
{
    if (iface->role() == QAccessible::ComboBox) {
        for (const auto& [label, relation] : iface->relations(QAccessible::Label))
            if (label && !label->text(QAccessible::Name).trimmed().isEmpty())
                return label->text(QAccessible::Name).trimmed();
        return {};
    }
    return iface->text(QAccessible::Name).trimmed();
}

struct TWindowResult
{
    int Named = 0;
    int RightlyNamed = 0; // named, and by the text of the label tied to it where one is
    int All = 0;
    std::vector<std::string> Problems;
};

// Each control a keyboard user can reach has a name, and a control that a label names is called
// what the label says: a label tied to the wrong field, or a name that says something else than
// the caption beside it, is heard as a different control than the one seen.
void CheckNames(QWidget& window, TWindowResult& result)
{
    for (QWidget* w : FocusStops(window)) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        ++result.All;
        const QString name = HeardName(iface);
        if (name.isEmpty()) {
            result.Problems.push_back(
                (IsBareStop(iface->role()) ? "no name (a bare focus stop): " : "no name: ") +
                Describe(w));
            continue;
        }
        ++result.Named;
        // The name may say more than the caption ("1. Vorname Name" under the column's
        // "Vorname Name"), not something else.
        const QStringList captions = CaptionsOf(w, window);
        if (captions.size() > 1) {
            result.Problems.push_back(
                "named by " + std::to_string(captions.size()) + " labels (\"" +
                captions.join(QStringLiteral("\", \"")).toStdString() + "\"): " + Describe(w));
            continue;
        }
        if (!captions.isEmpty() &&
            !Comparable(name).contains(Comparable(captions.front()), Qt::CaseInsensitive)) {
            result.Problems.push_back("named \"" + name.toStdString() + "\" but its label says \"" +
                                      Comparable(captions.front()).toStdString() +
                                      "\": " + Describe(w));
            continue;
        }
        ++result.RightlyNamed;
    }
}

// The Alt letters the window shows at once: its own shortcuts, its shown buttons and labels.
void CheckMnemonics(QWidget& window, TWindowResult& result)
{
    std::map<QChar, std::vector<std::string>> letters;
    for (QShortcut* shortcut : window.findChildren<QShortcut*>()) {
        const QKeySequence key = shortcut->key();
        if (key.count() == 1 && key[0].keyboardModifiers() == Qt::AltModifier) {
            auto* owner = qobject_cast<QWidget*>(shortcut->parent());
            if (owner && owner->window() == &window && owner->isVisibleTo(&window))
                letters[QChar(key[0].key()).toLower()].push_back("the window's shortcut");
        }
    }
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (w->window() != &window || !w->isVisibleTo(&window))
            continue;
        QString text;
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text();
        else if (auto* label = qobject_cast<QLabel*>(w))
            text = label->buddy() ? label->text() : QString();
        const QChar letter = MnemonicOf(text);
        if (!letter.isNull())
            letters[letter].push_back(Describe(w));
    }
    for (const auto& [letter, owners] : letters) {
        if (owners.size() < 2)
            continue;
        std::ostringstream line;
        line << "Alt+" << QString(letter).toStdString() << " twice:";
        for (const std::string& o : owners)
            line << " " << o << ";";
        result.Problems.push_back(line.str());
    }
}

// The Alt letters of the window's buttons and tied labels, by control.
std::map<QWidget*, QChar> Letters(QWidget& window)
{
    std::map<QWidget*, QChar> letters;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        QString text;
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text();
        else if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy())
            text = label->text();
        if (!MnemonicOf(text).isNull())
            letters[w] = MnemonicOf(text);
    }
    return letters;
}

// A form that puts its state on its widgets again (as the SMS page does after each event)
// keeps the letters of the texts that did not change.
void CheckLettersKept(QWidget& window, const std::map<QWidget*, QChar>& before,
                      TWindowResult& result)
{
    const std::map<QWidget*, QChar> after = Letters(window);
    for (const auto& [w, letter] : before)
        if (!after.count(w))
            result.Problems.push_back("lost its Alt letter while the window was used: " +
                                      Describe(w));
}

void CheckRadioGroups(QWidget& window, TWindowResult& result)
{
    for (QButtonGroup* group : window.findChildren<QButtonGroup*>()) {
        if (!group->exclusive())
            continue;
        for (QAbstractButton* b : group->buttons()) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(b);
            if (iface && iface->role() != QAccessible::RadioButton)
                result.Problems.push_back("not a radio button in its group: " + Describe(b));
        }
    }
}

// What Tab stops at once: a control, or a group of radio buttons (an exclusive button group,
// or the auto-exclusive buttons of one parent), which Tab enters at one of its buttons and the
// arrow keys move inside.
const QObject* TabUnit(QWidget* w)
{
    auto* button = qobject_cast<QAbstractButton*>(w);
    if (button && button->isCheckable()) {
        if (button->group() && button->group()->exclusive())
            return button->group();
        if (button->autoExclusive())
            return button->parentWidget();
    }
    return w;
}

void CheckTabWalk(QWidget& window, TWindowResult& result)
{
    std::vector<QWidget*> stops = FocusStops(window);
    // Radio buttons other than the one Tab enters a group by lose their Tab focus to it: the
    // group's buttons count whatever their policy.
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>())
        if (TabUnit(b) != b && b->window() == &window && b->isVisibleTo(&window) &&
            b->isEnabled() && std::find(stops.begin(), stops.end(), b) == stops.end())
            stops.push_back(b);
    std::map<const QObject*, QWidget*> expected; // unit -> a control of it
    for (QWidget* w : stops)
        expected.emplace(TabUnit(w), w);
    if (expected.empty())
        return;
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window, 2000)) {
        result.Problems.push_back("the window cannot be activated for the Tab walk");
        return;
    }
    // The first control of the chain that Tab stops at.
    QWidget* first = nullptr;
    for (QWidget* w = window.nextInFocusChain(); w != &window; w = w->nextInFocusChain())
        if (std::find(stops.begin(), stops.end(), w) != stops.end() &&
            (w->focusPolicy() & Qt::TabFocus)) {
            first = w;
            break;
        }
    if (!first) {
        result.Problems.push_back("no control of the focus chain takes Tab");
        return;
    }
    first->setFocus(Qt::TabFocusReason);
    if (qEnvironmentVariableIsSet("RIZ_A11Y_TRACE"))
        std::printf("[ tab      ]     first: %s\n", Describe(first).c_str());
    std::set<const QObject*> reached{TabUnit(first)};
    bool back = false;
    QWidget* focus = first;
    int sections = 0;
    for (int step = 0; step < 4 * static_cast<int>(stops.size()) + 10; ++step) {
        // The offscreen platform may have handed the activation to another window meanwhile.
        if (QApplication::activeWindow() != &window) {
            window.activateWindow();
            QTest::qWaitForWindowActive(&window, 1000);
        }
        QTest::keyClick(focus, Qt::Key_Tab);
        // The window's focus widget, which Tab moves inside the window (the offscreen platform
        // may meanwhile have handed the activation to another window).
        QWidget* now = window.focusWidget();
        if (!now) {
            result.Problems.push_back("Tab from " + Describe(focus) + " leaves no focus");
            return;
        }
        if (now == focus && qobject_cast<QAbstractSpinBox*>(focus) && ++sections < 6)
            continue; // a date or time field takes Tab from one section to the next
        sections = 0;
        if (now == first) {
            back = true;
            break;
        }
        if (now == focus) {
            result.Problems.push_back("Tab stays in " + Describe(focus));
            return;
        }
        if (qEnvironmentVariableIsSet("RIZ_A11Y_TRACE"))
            std::printf("[ tab      ]     %s\n", Describe(now).c_str());
        reached.insert(TabUnit(now));
        focus = now;
    }
    if (!back)
        result.Problems.push_back("Tab does not come back to " + Describe(first));
    for (const auto& [unit, control] : expected)
        if (!reached.count(unit)) {
            result.Problems.push_back("Tab never reaches " + Describe(control));
            if (qEnvironmentVariableIsSet("RIZ_A11Y_TRACE"))
                for (const QWidget* p = control; p && p != &window; p = p->parentWidget())
                    std::printf("[ tab      ]       %s visible %d hidden %d policy %d\n",
                                Describe(p).c_str(), p->isVisible(), p->isHidden(),
                                int(p->focusPolicy()));
        }
}

class Accessibility : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        GuiApp();
        // As riz-avivaze does at its start. RIZ_A11Y_WITHOUT_PREPARATION=1 leaves it out, to
        // see what the forms give by themselves.
        if (qEnvironmentVariableIntValue("RIZ_A11Y_WITHOUT_PREPARATION") != 1)
            InstallWindowAccessibility(*qApp);
    }
};

TEST_F(Accessibility, EveryWindowNamesItsControlsAndIsWalkedByTab)
{
    TWindowWorld world;
    int opened = 0;
    int named = 0;
    int rightly = 0;
    int all = 0;
    std::vector<std::string> problems;
    for (const TWindowEntry& entry : AllWindows()) {
        bool visited = false;
        try {
            entry.Open(world, [&](QWidget& window) {
                visited = true;
                ++opened;
                TWindowResult r;
                CheckNames(window, r);
                CheckMnemonics(window, r);
                CheckRadioGroups(window, r);
                const std::map<QWidget*, QChar> letters = Letters(window);
                CheckTabWalk(window, r);
                CheckLettersKept(window, letters, r);
                named += r.Named;
                rightly += r.RightlyNamed;
                all += r.All;
                std::printf("[ window   ] %-52s named %3d, rightly %3d / %3d %s\n",
                            entry.Name.c_str(), r.Named, r.RightlyNamed, r.All,
                            r.Problems.empty() ? "ok" : "PROBLEMS");
                for (const std::string& p : r.Problems) {
                    std::printf("[ problem  ]     %s\n", p.c_str());
                    problems.push_back(entry.Name + ": " + p);
                }
            });
        } catch (const std::exception& e) {
            ADD_FAILURE() << entry.Name << ": " << e.what();
        }
        EXPECT_TRUE(visited) << entry.Name << " was not opened";
    }
    std::printf("[ windows  ] %d opened, of %d interactive controls %d named, %d rightly named\n",
                opened, all, named, rightly);
    EXPECT_GT(opened, 0);
    EXPECT_EQ(problems, std::vector<std::string>{});
}

// What a screen reader says comes from the string table, like every text the user meets: a
// name or description written into a form as a literal cannot be changed with the table.
TEST(AccessibleTexts, ComeFromTheStringTable)
{
    static const QRegularExpression literal(
        QStringLiteral(R"(setAccessible(?:Name|Description)\(\s*(?:QStringLiteral\(|)"
                       R"(QString::fromUtf8\(|QLatin1String\(|QString\(|tr\()?\s*"[^"]*\p{L})"));
    std::vector<std::string> found;
    for (const char* folder : {"account", "connection", "media", "organizer", "outlook", "shell",
                               "sms", "tasks", "widgets", "platform"}) {
        QDirIterator it(QStringLiteral(RIZ_SOURCE_DIR "/") + QLatin1String(folder),
                        {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            const QString text = QString::fromUtf8(file.readAll());
            auto m = literal.globalMatch(text);
            while (m.hasNext()) {
                const QRegularExpressionMatch match = m.next();
                found.push_back(
                    QDir(QStringLiteral(RIZ_SOURCE_DIR)).relativeFilePath(path).toStdString() +
                    ":" + std::to_string(text.left(match.capturedStart()).count('\n') + 1) + ": " +
                    match.captured().toStdString());
            }
        }
    }
    EXPECT_EQ(found, std::vector<std::string>{});
}

} // namespace
} // namespace riz::test
