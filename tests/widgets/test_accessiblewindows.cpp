// Labels tied to their fields from the layouts, and Alt+letter keys without clashes, as every
// window of the program gets them when it is shown.
#include "tests/support/guiapp.h"
#include "widgets/accessiblewindows.h"
#include "widgets/linklabel.h"

#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <map>

namespace riz {
namespace {

class AccessibleWindows : public ::testing::Test
{
protected:
    void SetUp() override { test::GuiApp(); }
};

QString AccessibleName(QWidget* w)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name) : QString();
}

TEST(Mnemonics, MarksAreReadAndTakenOff)
{
    const struct
    {
        const char* text;
        char16_t letter; // 0: none
        const char* plain;
    } cases[] = {
        {"&Senden", u's', "Senden"},
        {"Lager s&enden", u'e', "Lager senden"},
        {"A && B", 0, "A & B"},
        {"A && &B", u'b', "A & B"},
        {"Senden", 0, "Senden"},
        {"Ende&", 0, "Ende&"},
        {"&Übernehmen", u'ü', "Übernehmen"},
    };
    for (const auto& c : cases) {
        const QChar got = MnemonicOf(QString::fromUtf8(c.text));
        EXPECT_EQ(got, QChar(c.letter)) << c.text;
        EXPECT_EQ(WithoutMnemonic(QString::fromUtf8(c.text)), QString::fromUtf8(c.plain)) << c.text;
    }
}

// The layouts the forms use: a grid of labels and fields (with a date of three fields in one
// cell, the "." labels between them), a form layout, a caption above a list, a long
// explanation above a field (names nothing), a link, and a label that has a buddy already.
TEST_F(AccessibleWindows, LabelsNameTheFieldsBesideAndBelowThem)
{
    QDialog dialog;
    auto* body = new QVBoxLayout(&dialog);
    auto* grid = new QGridLayout();
    auto* nameLabel = new QLabel(QStringLiteral("Name:"), &dialog);
    auto* name = new QLineEdit(&dialog);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(name, 0, 1);
    auto* birthdayLabel = new QLabel(QStringLiteral("Geburtstag:"), &dialog);
    auto* date = new QHBoxLayout();
    auto* day = new QLineEdit(&dialog);
    auto* dot = new QLabel(QStringLiteral("."), &dialog);
    auto* month = new QLineEdit(&dialog);
    date->addWidget(day);
    date->addWidget(dot);
    date->addWidget(month);
    grid->addWidget(birthdayLabel, 1, 0);
    grid->addLayout(date, 1, 1);
    body->addLayout(grid);

    auto* form = new QFormLayout();
    auto* cityLabel = new QLabel(QStringLiteral("Ort"), &dialog);
    auto* city = new QLineEdit(&dialog);
    form->addRow(cityLabel, city);
    body->addLayout(form);

    auto* listCaption =
        new QLabel(QStringLiteral("Namen eingeben oder aus Liste auswählen:"), &dialog);
    listCaption->setWordWrap(true);
    auto* list = new QListWidget(&dialog);
    body->addWidget(listCaption);
    body->addWidget(list);

    auto* explanation = new QLabel(
        QStringLiteral("Bitte geben Sie hier den Code ein, den Sie am Telefon gehört haben"),
        &dialog);
    explanation->setWordWrap(true);
    auto* code = new QLineEdit(&dialog);
    body->addWidget(explanation);
    body->addWidget(code);

    auto* link = new TLinkLabel(QStringLiteral("<a href=\"x\">Info</a>"), &dialog);
    auto* linkField = new QLineEdit(&dialog);
    auto* row = new QHBoxLayout();
    row->addWidget(link);
    row->addWidget(linkField);
    body->addLayout(row);

    auto* other = new QLineEdit(&dialog);
    auto* ownLabel = new QLabel(QStringLiteral("Betrag:"), &dialog);
    ownLabel->setBuddy(other);
    auto* amount = new QLineEdit(&dialog);
    auto* amountRow = new QHBoxLayout();
    amountRow->addWidget(ownLabel);
    amountRow->addWidget(amount);
    body->addLayout(amountRow);
    body->addWidget(other);

    EXPECT_EQ(TieLabelsToFields(&dialog), 4);
    EXPECT_EQ(nameLabel->buddy(), name);
    EXPECT_EQ(birthdayLabel->buddy(), day);
    EXPECT_EQ(dot->buddy(), nullptr);
    EXPECT_EQ(cityLabel->buddy(), city);
    EXPECT_EQ(listCaption->buddy(), list);
    EXPECT_EQ(explanation->buddy(), nullptr);
    EXPECT_EQ(link->buddy(), nullptr);
    EXPECT_EQ(ownLabel->buddy(), other);

    // What a screen reader hears.
    EXPECT_EQ(AccessibleName(name), QStringLiteral("Name:"));
    EXPECT_EQ(AccessibleName(day), QStringLiteral("Geburtstag:"));
    EXPECT_EQ(AccessibleName(city), QStringLiteral("Ort"));
    EXPECT_EQ(AccessibleName(list), QStringLiteral("Namen eingeben oder aus Liste auswählen"));
    EXPECT_EQ(AccessibleName(month), QString());
    EXPECT_EQ(AccessibleName(code), QString());

    EXPECT_EQ(TieLabelsToFields(&dialog), 0) << "tied once";
}

// Buttons and tied labels get letters: a word's first where free, kept where the text has
// one, never one of the window's own Alt shortcuts, and unique in what the window shows at
// once; the pages of a tab widget only among themselves and the controls around them.
TEST_F(AccessibleWindows, MnemonicsDoNotClashInWhatAWindowShowsAtOnce)
{
    QWidget window;
    auto* body = new QVBoxLayout(&window);
    auto* send = new QPushButton(QStringLiteral("Senden"), &window);
    auto* store = new QPushButton(QStringLiteral("Lagern"), &window);
    auto* queue = new QPushButton(QStringLiteral("Lager senden"), &window);
    auto* own = new QPushButton(QStringLiteral("&Abbrechen"), &window);
    auto* clash = new QPushButton(QStringLiteral("&Ansehen"), &window);
    auto* check = new QCheckBox(QStringLiteral("Kostenlose SMS"), &window);
    auto* plain = new QLabel(QStringLiteral("Name:"), &window); // no field: no letter
    auto* fieldLabel = new QLabel(QStringLiteral("Nachricht:"), &window);
    auto* field = new QLineEdit(&window);
    fieldLabel->setBuddy(field);
    auto* keepsNone = new QPushButton(QStringLiteral("Kaufen"), &window);
    KeepWithoutMnemonic(keepsNone);
    for (QWidget* w : std::initializer_list<QWidget*>{send, store, queue, own, clash, check, plain,
                                                      fieldLabel, field, keepsNone})
        body->addWidget(w);
    new QShortcut(QKeySequence(Qt::ALT | Qt::Key_S), &window); // the window's own Alt+S

    auto* tabs = new QTabWidget(&window);
    body->addWidget(tabs);
    auto* page1 = new QWidget;
    auto* page1Layout = new QVBoxLayout(page1);
    auto* p1 = new QPushButton(QStringLiteral("Neu"), page1);
    auto* p1b = new QPushButton(QStringLiteral("Nochmal"), page1);
    page1Layout->addWidget(p1);
    page1Layout->addWidget(p1b);
    auto* page2 = new QWidget;
    auto* page2Layout = new QVBoxLayout(page2);
    auto* p2 = new QPushButton(QStringLiteral("Neu"), page2);
    page2Layout->addWidget(p2);
    tabs->addTab(page1, QStringLiteral("Eins"));
    tabs->addTab(page2, QStringLiteral("Zwei"));

    AssignMnemonics(&window);

    EXPECT_EQ(MnemonicOf(own->text()), QLatin1Char('a')) << "a text's own letter is kept";
    EXPECT_FALSE(MnemonicOf(clash->text()).isNull());
    EXPECT_NE(MnemonicOf(clash->text()), QLatin1Char('a')) << clash->text().toStdString();
    EXPECT_EQ(MnemonicOf(send->text()), QLatin1Char('e')) << "S is the window's Alt+S";
    EXPECT_EQ(MnemonicOf(store->text()), QLatin1Char('l'));
    EXPECT_EQ(MnemonicOf(fieldLabel->text()), QLatin1Char('n'));
    // No word's first letter is free: the first free letter ("L", "a" are taken).
    EXPECT_EQ(MnemonicOf(queue->text()), QLatin1Char('g')) << queue->text().toStdString();
    EXPECT_EQ(MnemonicOf(check->text()), QLatin1Char('k'));
    EXPECT_EQ(plain->text(), QStringLiteral("Name:"));
    EXPECT_EQ(keepsNone->text(), QStringLiteral("Kaufen"));
    EXPECT_EQ(WithoutMnemonic(queue->text()), QStringLiteral("Lager senden")) << "text unchanged";

    // Unique around the pages; each page unique with them; the pages may share letters.
    std::map<QChar, int> outer;
    for (QPushButton* b : {send, store, queue, own, clash})
        ++outer[MnemonicOf(b->text())];
    ++outer[MnemonicOf(check->text())];
    ++outer[MnemonicOf(fieldLabel->text())];
    for (QPushButton* w : {p1, p1b}) {
        EXPECT_FALSE(MnemonicOf(w->text()).isNull()) << w->text().toStdString();
        EXPECT_EQ(outer.count(MnemonicOf(w->text())), 0u) << w->text().toStdString();
    }
    EXPECT_NE(MnemonicOf(p1->text()), MnemonicOf(p1b->text()));
    EXPECT_EQ(MnemonicOf(p1->text()), MnemonicOf(p2->text())) << "one page at a time";
    for (const auto& [letter, count] : outer)
        EXPECT_EQ(count, 1) << QString(letter).toStdString();

    // Once more (the window shown again): nothing moves.
    const QString before = queue->text();
    AssignMnemonics(&window);
    EXPECT_EQ(queue->text(), before);
}

// The tray menu's items, as the "Menü" button opens it: one letter each, the e-mail address in
// the log-off item's text included.
TEST_F(AccessibleWindows, MenuItemsGetLettersOfTheirOwn)
{
    QMenu menu;
    const QStringList texts{QStringLiteral("RIZ Avivaze öffnen"),
                            QStringLiteral("Hilfe"),
                            QStringLiteral("Ihr Konto..."),
                            QStringLiteral("Einstellungen..."),
                            QStringLiteral("Benutzer anna@example.de abmelden"),
                            QStringLiteral("Beenden"),
                            QStringLiteral("A && O")};
    for (const QString& t : texts)
        menu.addAction(t);
    menu.addSeparator();
    AssignMenuMnemonics(&menu);
    std::map<QChar, int> letters;
    int i = 0;
    for (QAction* a : menu.actions()) {
        if (a->isSeparator())
            continue;
        EXPECT_EQ(WithoutMnemonic(a->text()), WithoutMnemonic(texts.at(i++)));
        const QChar letter = MnemonicOf(a->text());
        EXPECT_FALSE(letter.isNull()) << a->text().toStdString();
        ++letters[letter];
    }
    for (const auto& [letter, count] : letters)
        EXPECT_EQ(count, 1) << QString(letter).toStdString();
    EXPECT_EQ(MnemonicOf(menu.actions().at(0)->text()), QLatin1Char('r'));
    EXPECT_EQ(MnemonicOf(menu.actions().at(4)->text()), QLatin1Char('b')) << "a word's first";
}

// Two sets of choices, one inside the other's parent (the payment form: "Kreditkarte" /
// "Bankeinzug", and in a box "Vorschlag:" / "Anderer:"): once grouped, Tab from the first set
// still reaches the second.
TEST_F(AccessibleWindows, RadioButtonsOfOneParentAreOneGroupAndTabReachesTheNextGroup)
{
    QDialog dialog;
    auto* body = new QVBoxLayout(&dialog);
    auto* card = new QRadioButton(QStringLiteral("Kreditkarte"), &dialog);
    auto* debit = new QRadioButton(QStringLiteral("Bankeinzug"), &dialog);
    auto* box = new QGroupBox(QStringLiteral("Name"), &dialog);
    auto* boxLayout = new QVBoxLayout(box);
    auto* proposal = new QRadioButton(QStringLiteral("Vorschlag:"), box);
    auto* other = new QRadioButton(QStringLiteral("Anderer:"), box);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    for (QWidget* w : std::initializer_list<QWidget*>{card, debit, box, ok})
        body->addWidget(w);
    boxLayout->addWidget(proposal);
    boxLayout->addWidget(other);
    card->setChecked(true);
    proposal->setChecked(true);

    EXPECT_EQ(GroupRadioButtons(&dialog), 4);
    ASSERT_NE(card->group(), nullptr);
    EXPECT_EQ(card->group(), debit->group());
    ASSERT_NE(proposal->group(), nullptr);
    EXPECT_EQ(proposal->group(), other->group());
    EXPECT_NE(card->group(), proposal->group());
    EXPECT_TRUE(card->group()->exclusive());
    EXPECT_EQ(GroupRadioButtons(&dialog), 0) << "grouped once";

    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    card->setFocus(Qt::TabFocusReason);
    QTest::keyClick(card, Qt::Key_Tab);
    EXPECT_TRUE(proposal->hasFocus() || other->hasFocus())
        << "Tab reaches the box's choices; focus on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                        : "nothing");
}

// Installed for the application, a window gets both when it is shown, and its label's letter
// moves the focus to the field.
TEST_F(AccessibleWindows, AShownWindowGetsThemAndTheLabelsLetterReachesItsField)
{
    InstallWindowAccessibility(*qApp);
    QDialog dialog;
    auto* grid = new QGridLayout(&dialog);
    auto* label = new QLabel(QStringLiteral("Empfänger:"), &dialog);
    auto* field = new QLineEdit(&dialog);
    auto* other = new QLineEdit(&dialog);
    grid->addWidget(label, 0, 0);
    grid->addWidget(field, 0, 1);
    grid->addWidget(other, 1, 1);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_EQ(label->buddy(), field);
    EXPECT_EQ(MnemonicOf(label->text()), QLatin1Char('e'));
    other->setFocus();
    QTest::keyClick(&dialog, Qt::Key_E, Qt::AltModifier);
    EXPECT_TRUE(field->hasFocus());
}

// Shift+F10 opens the focused control's context menu, as the Menu key does, wherever the
// control has one: a list with its own menu, a line edit with Qt's.
TEST_F(AccessibleWindows, ShiftF10OpensTheFocusedControlsContextMenu)
{
    InstallKeyboardKeys(*qApp);
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->addItems({QStringLiteral("Anna"), QStringLiteral("Bernd")});
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* edit = new QLineEdit(&dialog);
    layout->addWidget(list);
    layout->addWidget(edit);
    int requests = 0;
    QPoint at;
    QObject::connect(list, &QWidget::customContextMenuRequested, &dialog, [&](const QPoint& pos) {
        at = pos;
        ++requests;
    });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(requests, 1);
    // At the current entry, where a keyboard user is.
    EXPECT_TRUE(list->visualItemRect(list->item(1)).contains(at)) << at.x() << "," << at.y();
    // F10 alone and Shift+F9 are not it.
    QTest::keyClick(list, Qt::Key_F10);
    QTest::keyClick(list, Qt::Key_F9, Qt::ShiftModifier);
    EXPECT_EQ(requests, 1);

    edit->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
    QTest::keyClick(edit, Qt::Key_F10, Qt::ShiftModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "the line edit's own menu";
    menu->close();
}

// Return on a focused push button presses it in a main window as it does in a dialog.
TEST_F(AccessibleWindows, ReturnPressesTheFocusedButtonOutsideDialogsToo)
{
    InstallKeyboardKeys(*qApp);
    QMainWindow window;
    auto* central = new QWidget(&window);
    auto* layout = new QHBoxLayout(central);
    auto* first = new QPushButton(QStringLiteral("Senden"), central);
    auto* second = new QPushButton(QStringLiteral("Adressbuch"), central);
    layout->addWidget(first);
    layout->addWidget(second);
    window.setCentralWidget(central);
    int firstClicks = 0;
    int secondClicks = 0;
    QObject::connect(first, &QPushButton::clicked, [&] { ++firstClicks; });
    QObject::connect(second, &QPushButton::clicked, [&] { ++secondClicks; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    second->setFocus(Qt::TabFocusReason);
    QTest::keyClick(second, Qt::Key_Return);
    QTest::keyClick(second, Qt::Key_Enter, Qt::KeypadModifier);
    QTRY_COMPARE(secondClicks, 2);
    EXPECT_EQ(firstClicks, 0);
    // With Ctrl it is no press.
    QTest::keyClick(second, Qt::Key_Return, Qt::ControlModifier);
    QTest::qWait(300);
    EXPECT_EQ(secondClicks, 2);
}

// A list that takes the focus by keyboard with nothing selected selects the entry that shows
// the focus: the only entry of a list that has one, the current one of another. A click does not.
TEST_F(AccessibleWindows, AListTakingTheKeyboardFocusSelectsTheEntryItShows)
{
    InstallKeyboardKeys(*qApp);
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* edit = new QLineEdit(&dialog);
    auto* only = new QListWidget(&dialog);
    only->addItem(QStringLiteral("Hauptstr. 1, 10115 Berlin"));
    auto* tree = new QTreeWidget(&dialog);
    tree->setColumnCount(2);
    for (const char* name : {"Anna", "Bernd", "Clara"})
        new QTreeWidgetItem(tree, {QString::fromLatin1(name), QStringLiteral("x")});
    auto* clicked = new QListWidget(&dialog);
    clicked->addItem(QStringLiteral("Eins"));
    auto* empty = new QListWidget(&dialog);
    for (QWidget* w : std::initializer_list<QWidget*>{edit, only, tree, clicked, empty})
        layout->addWidget(w);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    edit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(edit, Qt::Key_Tab);
    ASSERT_TRUE(only->hasFocus());
    ASSERT_EQ(only->selectedItems().size(), 1);
    EXPECT_EQ(only->currentRow(), 0);

    tree->setCurrentItem(tree->topLevelItem(1), 0, QItemSelectionModel::NoUpdate);
    QTest::keyClick(only, Qt::Key_Tab);
    ASSERT_TRUE(tree->hasFocus());
    ASSERT_EQ(tree->selectedItems().size(), 1);
    EXPECT_EQ(tree->selectedItems().front(), tree->topLevelItem(1));
    // A selection there already stays as it is.
    tree->setCurrentItem(tree->topLevelItem(2));
    QTest::keyClick(tree, Qt::Key_Backtab);
    QTest::keyClick(only, Qt::Key_Tab);
    EXPECT_EQ(tree->selectedItems().front(), tree->topLevelItem(2));

    // A click into the list's empty part leaves it unselected; an empty list has nothing.
    QTest::mouseClick(clicked->viewport(), Qt::LeftButton, {}, QPoint(5, 60));
    ASSERT_TRUE(clicked->hasFocus());
    EXPECT_TRUE(clicked->selectedItems().isEmpty());
    QTest::keyClick(clicked, Qt::Key_Tab);
    ASSERT_TRUE(empty->hasFocus());
    EXPECT_FALSE(SelectFocusedEntry(empty));
}

// A row of a field with its unit ("Wann erinnern?" [box] "vorher") above a wide field with its
// caption at the left ("Erinnern an:" [text over the whole width]): the wide field is named by
// the caption beside it, not by the unit above its middle. The text field inside the editable
// box is called as the box is.
TEST_F(AccessibleWindows, AWideFieldIsNamedByTheCaptionBesideItNotByTheLabelAboveIt)
{
    QDialog dialog;
    auto* grid = new QGridLayout(&dialog);
    auto* when = new QLabel(QStringLiteral("Wann erinnern?"), &dialog);
    auto* box = new QComboBox(&dialog);
    box->setEditable(true);
    box->addItems({QStringLiteral("1 Tag"), QStringLiteral("2 Tage")});
    auto* unit = new QLabel(QStringLiteral("vorher"), &dialog);
    auto* caption = new QLabel(QStringLiteral("Erinnern an:"), &dialog);
    auto* text = new QPlainTextEdit(&dialog);
    grid->addWidget(when, 0, 0);
    grid->addWidget(box, 0, 1);
    grid->addWidget(unit, 0, 2);
    grid->addWidget(caption, 1, 0);
    grid->addWidget(text, 1, 1, 1, 3);
    TieLabelsToFields(&dialog);
    EXPECT_EQ(when->buddy(), box);
    EXPECT_EQ(caption->buddy(), text);
    EXPECT_EQ(unit->buddy(), nullptr);
    EXPECT_EQ(AccessibleName(text), QStringLiteral("Erinnern an:"));
    EXPECT_EQ(AccessibleName(box->lineEdit()), QStringLiteral("Wann erinnern?"));
}

// The buttons of a tool bar are Tab stops.
TEST_F(AccessibleWindows, ToolBarButtonsAreReachedByTab)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* bar = new QToolBar(&dialog);
    QAction* save = bar->addAction(QStringLiteral("Speichern"));
    bar->addAction(QStringLiteral("Löschen"));
    auto* edit = new QLineEdit(&dialog);
    layout->addWidget(bar);
    layout->addWidget(edit);
    EXPECT_FALSE(bar->widgetForAction(save)->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(ReachToolBars(&dialog), 2);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    edit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), bar->widgetForAction(save));
}

} // namespace
} // namespace riz
