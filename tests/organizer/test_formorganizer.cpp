// The organizer window driven as a user would: the tree with nested folders, dragging messages
// and folders with the mouse, the popup menus, the Delete key and the toolbar by focus, the
// name dialog, the list's sorting, and closing with a message to send again.
#include "organizer/formchoosefolder.h"
#include "organizer/formorganizer.h"
#include "organizer/formrenamefolder.h"
#include "organizer/organizericons.h"
#include "tests/organizer/organizertest.h"
#include "tests/support/guiapp.h"
#include "widgets/accessiblewindows.h"
#include "widgets/sortedlistview.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gmock/gmock.h>

using namespace riz;
using namespace riz::test;
using ::testing::ElementsAre;

namespace {

constexpr const char* kSent = "Gesendete SMS;";

// The item with that text among the children of parent (top level when parent is null).
QTreeWidgetItem* Child(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& text)
{
    const int n = parent ? parent->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem* item = parent ? parent->child(i) : tree->topLevelItem(i);
        if (item->text(0) == text)
            return item;
    }
    return nullptr;
}

QStringList Texts(QTreeWidget* tree, QTreeWidgetItem* parent, int column = 0)
{
    QStringList texts;
    const int n = parent ? parent->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < n; ++i)
        texts << (parent ? parent->child(i) : tree->topLevelItem(i))->text(column);
    return texts;
}

QPoint Center(QTreeWidget* tree, QTreeWidgetItem* item)
{
    tree->scrollToItem(item);
    return tree->visualItemRect(item).center();
}

// Drags data over an item of the tree and lets it go there, as the platform's drag delivers
// it; true when the tree took it.
bool DropOn(TFormOrganizer& form, const QMimeData* data, QTreeWidgetItem* target)
{
    QWidget* viewport = form.TVHistory->viewport();
    const QPoint at = Center(form.TVHistory, target);
    QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    if (!move.isAccepted()) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(viewport, &leave);
        return false;
    }
    QDropEvent drop(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    return drop.isAccepted();
}

// Right-clicks a point of a widget's viewport: the context menu event the click turns into.
void RightClick(QWidget* viewport, const QPoint& at)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
}

// Clicks an entry of an open popup menu.
void ClickMenu(QMenu* menu, const QString& text)
{
    ASSERT_TRUE(menu->isVisible()) << text.toStdString();
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return;
        }
    }
    ADD_FAILURE() << "no menu entry " << text.toStdString();
}

void ClickTool(QToolBar* bar, QAction* action)
{
    QWidget* button = bar->widgetForAction(action);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

class FormOrganizer : public OrganizerTest
{
protected:
    void SetUp() override
    {
        OrganizerTest::SetUp();
        AddContact("Peter", "0171 1234567");
        AddFolder("Gesendete SMS;Kunden;");
        AddFolder("Gesendete SMS;Kunden;Berlin;");
        AddFolder("Gesendete SMS;Privat;");
        AddFolder("Event Reminder;Arbeit;");
        // All gone out before now (scheduled messages have a test of their own).
        m1 = AddHistory("Gesendete SMS;Kunden;Berlin;", "491711234567", "1,", "Angebot", kNow - 2);
        m2 = AddHistory("Gesendete SMS;Kunden;Berlin;", "4930123456", "2,", "Termin", kNow - 1);
        m3 = AddHistory("Gesendete SMS;Kunden;Berlin;", "491609998887", "3,", "Rechnung", kNow);
        AddHistory("Event Reminder;Arbeit;", "491725555555", "4,", "Meeting");
        AppParam->SetLastSelectedNode("Gesendete SMS;Kunden;Berlin;");
        Commit();
    }
    void TearDown() override
    {
        form.reset();
        OrganizerTest::TearDown();
    }
    // Opens the window as Run does, without its own event loop.
    void Open()
    {
        form = std::make_unique<TFormOrganizer>();
        form->Organizer().Open();
        form->UpdateView();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    QTreeWidgetItem* Item(const std::string& path) const
    {
        return form->ItemOf(form->Organizer().FindFolder(W(path)));
    }
    QPoint RowCenter(int row) const
    {
        return form->LVHistory->visualItemRect(form->LVHistory->topLevelItem(row)).center();
    }
    // The button's release ends a drag; the drag takes it, the list or tree never sees it.
    void EndDrag()
    {
        QTest::mouseRelease(form.get(), Qt::LeftButton, {}, QPoint(1, 1));
        QCoreApplication::processEvents();
    }
    QStringList ListColumn(int column) const
    {
        QStringList texts;
        for (int i = 0; i < form->LVHistory->topLevelItemCount(); ++i)
            texts << form->LVHistory->topLevelItem(i)->text(column);
        return texts;
    }

    std::unique_ptr<TFormOrganizer> form;
    std::int64_t m1 = 0, m2 = 0, m3 = 0;
};

TEST_F(FormOrganizer, TreeListAndMemoShowTheNestedFolders)
{
    Open();
    QTreeWidget* tv = form->TVHistory;
    EXPECT_EQ(Texts(tv, nullptr),
              QStringList({"Empfangene SMS", "Event Reminder", "Geburtstag Reminder",
                           "Gelagerte SMS", "Gesendete SMS"}));
    QTreeWidgetItem* sent = Child(tv, nullptr, QStringLiteral("Gesendete SMS"));
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(Texts(tv, sent), QStringList({"Kunden", "Privat"}));
    QTreeWidgetItem* berlin = Child(tv, Child(tv, sent, QStringLiteral("Kunden")), "Berlin");
    ASSERT_NE(berlin, nullptr);
    // The folder last selected is current and shown, the way to it open.
    EXPECT_EQ(tv->currentItem(), berlin);
    EXPECT_TRUE(sent->isExpanded());
    const auto& icons = OrganizerIcons();
    EXPECT_EQ(sent->icon(0).cacheKey(), icons[kImageSent].cacheKey());
    EXPECT_EQ(Child(tv, sent, "Privat")->icon(0).cacheKey(), icons[kImageEmptyFolder].cacheKey());
    EXPECT_EQ(berlin->icon(0).cacheKey(), icons[kImageFolder].cacheKey());

    EXPECT_EQ(ListColumn(0), QStringList({"Ich", "Ich", "Ich"}));
    EXPECT_EQ(ListColumn(1), QStringList({"Peter", "4930123456", "491609998887"}));
    EXPECT_EQ(ListColumn(4), QStringList({"1,", "2,", "3,"}));
    // "Nachricht" and "QUEUE_IDS" only carry data: the rows keep them, the list shows three.
    EXPECT_EQ(form->LVHistory->columnCount(), 3);
    EXPECT_EQ(form->LStatus->text(), QStringLiteral("3 versendete SMS"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Parvion RIZ Avivaze - Organizer"));

    QTest::mouseClick(form->LVHistory->viewport(), Qt::LeftButton, {}, RowCenter(1));
    EXPECT_EQ(form->MMessage->toPlainText(), QStringLiteral("Termin"));

    // A click on another folder shows its content.
    QTest::mouseClick(tv->viewport(), Qt::LeftButton, {},
                      Center(tv, Child(tv, nullptr, "Empfangene SMS")));
    EXPECT_EQ(form->LVHistory->topLevelItemCount(), 0);
    EXPECT_EQ(form->MMessage->toPlainText(),
              QString::fromUtf8("Das Empfangen von SMS ist in dieser Version noch nicht möglich."));
}

TEST_F(FormOrganizer, DraggingTheSelectedMessagesOntoAFolderMovesThem)
{
    Open();
    QWidget* list = form->LVHistory->viewport();
    QTest::mouseClick(list, Qt::LeftButton, {}, RowCenter(0));
    QTest::mouseClick(list, Qt::LeftButton, Qt::ControlModifier, RowCenter(2));
    ASSERT_EQ(form->LVHistory->selectedItems().size(), 2);

    bool refused = true;
    bool dropped = false;
    form->ExecDrag = [&](QDrag& drag) {
        // Over a folder of another program folder and over the folder they are in: no.
        refused = !DropOn(*form, drag.mimeData(), Item("Event Reminder;Arbeit;")) &&
                  !DropOn(*form, drag.mimeData(), Item("Gesendete SMS;Kunden;Berlin;"));
        dropped = DropOn(*form, drag.mimeData(), Item("Gesendete SMS;Privat;"));
        return Qt::MoveAction;
    };
    // Pressing on a row of the selection and moving drags the whole selection.
    QTest::mousePress(list, Qt::LeftButton, {}, RowCenter(2));
    QTest::mouseMove(list, RowCenter(2) + QPoint(0, 30));
    EndDrag();
    QCoreApplication::processEvents();
    EXPECT_TRUE(refused);
    EXPECT_TRUE(dropped);

    EXPECT_EQ(TreeOf(m1), "Gesendete SMS;Privat;");
    EXPECT_EQ(TreeOf(m2), "Gesendete SMS;Kunden;Berlin;");
    EXPECT_EQ(TreeOf(m3), "Gesendete SMS;Privat;");
    EXPECT_EQ(ListColumn(3), QStringList({"Termin"}));
    EXPECT_EQ(Item("Gesendete SMS;Privat;")->icon(0).cacheKey(),
              OrganizerIcons()[kImageFolder].cacheKey());
    EXPECT_EQ(form->TVHistory->currentItem(), Item("Gesendete SMS;Kunden;Berlin;"));
}

TEST_F(FormOrganizer, DraggingAFolderMovesItWithItsSubfoldersAndMessages)
{
    Open();
    QTreeWidget* tv = form->TVHistory;
    QTreeWidgetItem* kunden = Item("Gesendete SMS;Kunden;");
    tv->expandAll();
    bool refused = true;
    bool dropped = false;
    form->ExecDrag = [&](QDrag& drag) {
        refused = !DropOn(*form, drag.mimeData(), Item("Gesendete SMS;Kunden;Berlin;")) &&
                  !DropOn(*form, drag.mimeData(), Item("Event Reminder;")) &&
                  !DropOn(*form, drag.mimeData(), Item(kSent));
        dropped = DropOn(*form, drag.mimeData(), Item("Gesendete SMS;Privat;"));
        return Qt::MoveAction;
    };
    const QPoint at = Center(tv, kunden);
    QTest::mousePress(tv->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseMove(tv->viewport(), at + QPoint(0, 25));
    EndDrag();
    QCoreApplication::processEvents();
    EXPECT_TRUE(refused);
    EXPECT_TRUE(dropped);

    EXPECT_EQ(Texts(tv, Item(kSent)), QStringList({"Privat"}));
    QTreeWidgetItem* moved = Item("Gesendete SMS;Privat;Kunden;");
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(Texts(tv, moved), QStringList({"Berlin"}));
    EXPECT_EQ(TreeOf(m1), "Gesendete SMS;Privat;Kunden;Berlin;");
    EXPECT_THAT(FolderRows(),
                ElementsAre("Gesendete SMS;Privat;Kunden;", "Gesendete SMS;Privat;Kunden;Berlin;",
                            "Gesendete SMS;Privat;", "Event Reminder;Arbeit;"));
    // Pressing on it made it the current folder; it still is, at its new place.
    EXPECT_EQ(tv->currentItem(), moved);
    EXPECT_EQ(form->Organizer().Current()->Path, "Gesendete SMS;Privat;Kunden;");
    QTest::mouseClick(tv->viewport(), Qt::LeftButton, {},
                      Center(tv, Item("Gesendete SMS;Privat;Kunden;Berlin;")));
    EXPECT_EQ(form->LVHistory->topLevelItemCount(), 3);
}

TEST_F(FormOrganizer, PopupMenusOfTreeListAndMemo)
{
    Open();
    QTreeWidget* tv = form->TVHistory;
    // "Neuer Ordner" on "Privat", right-clicked: the name typed into the dialog.
    DialogDriver::Push("TFormRenameFolder", [](QDialog& d) {
        auto& dialog = static_cast<TFormRenameFolder&>(d);
        EXPECT_EQ(dialog.EName->text(), QStringLiteral("NeuerOrdner"));
        EXPECT_EQ(dialog.EName->selectedText(), QStringLiteral("NeuerOrdner"));
        QTest::keyClicks(dialog.EName, QStringLiteral("Reisen"));
        QTest::mouseClick(dialog.BtnOK, Qt::LeftButton);
    });
    RightClick(tv->viewport(), Center(tv, Item("Gesendete SMS;Privat;")));
    ClickMenu(form->PMTree, QStringLiteral("Neuer Ordner"));
    QTreeWidgetItem* reisen = Item("Gesendete SMS;Privat;Reisen;");
    ASSERT_NE(reisen, nullptr);
    EXPECT_EQ(tv->currentItem(), reisen);
    EXPECT_TRUE(Item("Gesendete SMS;Privat;")->isExpanded());

    // "Löschen" of the list on the selected messages, after the question.
    QTest::mouseClick(tv->viewport(), Qt::LeftButton, {},
                      Center(tv, Item("Gesendete SMS;Kunden;Berlin;")));
    QTest::mouseClick(form->LVHistory->viewport(), Qt::LeftButton, {}, RowCenter(0));
    Yes();
    RightClick(form->LVHistory->viewport(), RowCenter(0));
    ClickMenu(form->PMList, QString::fromUtf8("Löschen"));
    EXPECT_THAT(Tasks, ElementsAre(50446));
    EXPECT_THAT(DeletedIds.back(), ElementsAre("1"));
    EXPECT_EQ(ListColumn(3), QStringList({"Termin", "Rechnung"}));

    // "Senden" of the memo on a reminder.
    QTest::mouseClick(tv->viewport(), Qt::LeftButton, {}, Center(tv, Item("Event Reminder;")));
    Err();
    RightClick(form->MMessage->viewport(), QPoint(5, 5));
    ClickMenu(form->PMMemo, QStringLiteral("Senden"));
    EXPECT_EQ(Prompts().back(),
              "error: Sie können keine Reminder SMS versenden. Diese SMS werden vom Server aus "
              "zu den eingegebenen Events versendet.");
}

TEST_F(FormOrganizer, DeleteKeyAndToolbarFollowTheFocus)
{
    Open();
    QTreeWidget* tv = form->TVHistory;
    QTest::mouseClick(tv->viewport(), Qt::LeftButton, {},
                      Center(tv, Item("Gesendete SMS;Kunden;Berlin;")));
    EXPECT_EQ(form->TBRename->text(), QStringLiteral("Umbenennen"));
    EXPECT_TRUE(form->TBRename->isEnabled());

    QTest::mouseClick(form->LVHistory->viewport(), Qt::LeftButton, {}, RowCenter(1));
    ASSERT_EQ(QApplication::focusWidget(), form->LVHistory);
    EXPECT_EQ(form->TBRename->text(), QString::fromUtf8("Ändern"));
    EXPECT_FALSE(form->TBRename->isEnabled());
    No();
    QTest::keyClick(form->LVHistory, Qt::Key_Delete);
    EXPECT_EQ(Prompts().back(), "question: Wollen Sie die gewählten Einträge wirklich löschen??");

    QTest::mouseClick(form->MMessage->viewport(), Qt::LeftButton);
    EXPECT_EQ(form->TBRename->text(), QStringLiteral("Umbenennen"));
    EXPECT_FALSE(form->TBRename->isEnabled());
    Yes();
    QTest::keyClick(form->MMessage, Qt::Key_Delete);
    EXPECT_THAT(DeletedIds.back(), ElementsAre("2"));
    EXPECT_EQ(ListColumn(3), QStringList({"Angebot", "Rechnung"}));

    // Toolbar "Löschen" with the tree focused deletes the folder.
    QTest::mouseClick(tv->viewport(), Qt::LeftButton, {},
                      Center(tv, Item("Gesendete SMS;Privat;")));
    Yes();
    ClickTool(form->ToolBar, form->TBDelete);
    EXPECT_EQ(Item("Gesendete SMS;Privat;"), nullptr);
    EXPECT_EQ(tv->currentItem(), Item(kSent));
    // ... and the Delete key in the tree too.
    QTest::mouseClick(tv->viewport(), Qt::LeftButton, {},
                      Center(tv, Item("Gesendete SMS;Kunden;")));
    No();
    QTest::keyClick(tv, Qt::Key_Delete);
    EXPECT_EQ(Prompts().back(),
              "question: Soll der Ordner \"Kunden\" und sein gesamter Inhalt wirklich gelöscht "
              "werden?");
}

// Moving messages with the keyboard alone, as a user without a mouse does: Tab to the list,
// the arrow keys choose a message, Shift+F10 opens its menu, "Verschieben nach..." asks for the
// folder, chosen with the arrow keys and Return; then Ctrl+X in the list, a folder chosen in the
// tree and Ctrl+V there. The tool bar is reached by Shift+Tab from the tree.
TEST_F(FormOrganizer, MovingMessagesByKeyboardAlone)
{
    InstallKeyboardKeys(*qApp); // as riz-avivaze does with its window preparation
    Open();
    ReachToolBars(form.get());
    QTreeWidget* tv = form->TVHistory;
    QTreeWidget* list = form->LVHistory;
    const auto focus = [] { return QApplication::focusWidget(); };
    tv->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(focus(), tv);
    EXPECT_EQ(tv->currentItem(), Item("Gesendete SMS;Kunden;Berlin;"));

    // The tool bar is a Tab stop before the tree.
    QTest::keyClick(tv, Qt::Key_Backtab);
    ASSERT_NE(qobject_cast<QToolButton*>(focus()), nullptr);
    EXPECT_EQ(focus()->parentWidget(), form->ToolBar);
    QTest::keyClick(focus(), Qt::Key_Tab);
    ASSERT_EQ(focus(), tv);

    // Shift+F10 opens the tree's menu on the current folder; Escape closes it.
    QTest::keyClick(tv, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(form->PMTree->isVisible());
    EXPECT_FALSE(form->ActPaste->isEnabled()); // nothing cut yet
    QTest::keyClick(form->PMTree, Qt::Key_Escape);
    EXPECT_FALSE(form->PMTree->isVisible());

    // Tab into the list; Home and Down choose "Termin".
    QTest::keyClick(tv, Qt::Key_Tab);
    ASSERT_EQ(focus(), list);
    QTest::keyClick(list, Qt::Key_Home);
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(form->MMessage->toPlainText(), QStringLiteral("Termin"));

    // Shift+F10, "Verschieben nach..." by the arrow keys, the folder by the arrow keys.
    bool asked = false;
    DialogDriver::Push("TFormChooseFolder", [&asked](QDialog& d) {
        asked = true;
        auto& dialog = static_cast<TFormChooseFolder&>(d);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        QTreeWidget* folders = dialog.TVFolders;
        // The folders have the focus once the dialog is active.
        for (int i = 0; i < 100 && QApplication::focusWidget() != folders; ++i)
            QTest::qWait(10);
        EXPECT_EQ(QApplication::focusWidget(), folders);
        // The folders of "Gesendete SMS", the first that takes the message current.
        EXPECT_EQ(folders->currentItem()->text(0), QStringLiteral("Gesendete SMS"));
        QTest::keyClick(folders, Qt::Key_Down);
        EXPECT_EQ(folders->currentItem()->text(0), QStringLiteral("Kunden"));
        QTest::keyClick(folders, Qt::Key_Down);
        // The folder the message is in cannot take it.
        EXPECT_EQ(folders->currentItem()->text(0), QStringLiteral("Berlin"));
        EXPECT_FALSE(dialog.BtnOK->isEnabled());
        QTest::keyClick(folders, Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible());
        QTest::keyClick(folders, Qt::Key_Down);
        EXPECT_EQ(folders->currentItem()->text(0), QStringLiteral("Privat"));
        EXPECT_TRUE(dialog.BtnOK->isEnabled());
        QTest::keyClick(folders, Qt::Key_Return);
    });
    QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    QMenu* menu = form->PMList;
    ASSERT_TRUE(menu->isVisible());
    while (menu->activeAction() != form->ActMoveMessages) {
        QTest::keyClick(menu, Qt::Key_Down);
        ASSERT_NE(menu->activeAction(), menu->actions().constLast());
    }
    QTest::keyClick(menu, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(asked);
    // The offscreen platform leaves the activation where it was; a desktop gives it back.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_EQ(TreeOf(m2), "Gesendete SMS;Privat;");
    EXPECT_EQ(ListColumn(3), QStringList({"Angebot", "Rechnung"}));

    // Ctrl+X on "Angebot", Shift+Tab to the tree, Up to "Kunden", Ctrl+V.
    ASSERT_EQ(focus(), list);
    QTest::keyClick(list, Qt::Key_Home);
    ASSERT_EQ(form->MMessage->toPlainText(), QStringLiteral("Angebot"));
    QTest::keyClick(list, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(list, Qt::Key_Backtab);
    ASSERT_EQ(focus(), tv);
    QTest::keyClick(tv, Qt::Key_Up);
    ASSERT_EQ(tv->currentItem(), Item("Gesendete SMS;Kunden;"));
    QTest::keyClick(tv, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(TreeOf(m1), "Gesendete SMS;Kunden;");
    EXPECT_EQ(TreeOf(m3), "Gesendete SMS;Kunden;Berlin;");
    // The folder pasted into is shown, the message selected in it.
    EXPECT_EQ(tv->currentItem(), Item("Gesendete SMS;Kunden;"));
    EXPECT_EQ(ListColumn(3), QStringList({"Angebot"}));
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().front()->text(3), QStringLiteral("Angebot"));
    EXPECT_EQ(form->MMessage->toPlainText(), QStringLiteral("Angebot"));
    // What was pasted is no longer cut: a second Ctrl+V moves nothing.
    QTest::keyClick(tv, Qt::Key_Down);
    QTest::keyClick(tv, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(TreeOf(m1), "Gesendete SMS;Kunden;");
}

// A folder goes by keyboard too: Ctrl+X on it in the tree and Ctrl+V on another, or
// "Verschieben nach..." in the tree's menu; a folder that cannot take it refuses.
TEST_F(FormOrganizer, MovingAFolderByKeyboard)
{
    InstallKeyboardKeys(*qApp);
    Open();
    QTreeWidget* tv = form->TVHistory;
    tv->setFocus(Qt::TabFocusReason);
    tv->setCurrentItem(Item("Gesendete SMS;Kunden;Berlin;"));
    QTest::keyClick(tv, Qt::Key_X, Qt::ControlModifier);
    // Into itself: refused, and it stays cut.
    QTest::keyClick(tv, Qt::Key_V, Qt::ControlModifier);
    EXPECT_NE(Item("Gesendete SMS;Kunden;Berlin;"), nullptr);
    tv->setCurrentItem(Item("Gesendete SMS;Privat;"));
    QTest::keyClick(tv, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Item("Gesendete SMS;Kunden;Berlin;"), nullptr);
    ASSERT_NE(Item("Gesendete SMS;Privat;Berlin;"), nullptr);
    EXPECT_EQ(TreeOf(m1), "Gesendete SMS;Privat;Berlin;");

    // "Verschieben nach..." of the tree's menu offers only the folders that can take it.
    tv->setCurrentItem(Item("Gesendete SMS;Privat;Berlin;"));
    DialogDriver::Push("TFormChooseFolder", [](QDialog& d) {
        auto& dialog = static_cast<TFormChooseFolder&>(d);
        QStringList takes;
        for (QTreeWidgetItemIterator it(dialog.TVFolders); *it; ++it) {
            dialog.TVFolders->setCurrentItem(*it);
            if (dialog.BtnOK->isEnabled())
                takes << (*it)->text(0);
        }
        // Not its own parent, not itself.
        EXPECT_EQ(takes, QStringList({"Gesendete SMS", "Kunden"}));
        dialog.TVFolders->setCurrentItem(dialog.TVFolders->topLevelItem(0));
        QTest::keyClick(dialog.TVFolders, Qt::Key_Return);
    });
    QTest::keyClick(tv, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(form->PMTree->isVisible());
    form->PMTree->setActiveAction(form->ActMoveFolder);
    QTest::keyClick(form->PMTree, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_NE(Item("Gesendete SMS;Berlin;"), nullptr);
    EXPECT_EQ(TreeOf(m1), "Gesendete SMS;Berlin;");
}

// The toolbar's buttons stay where they are when "Umbenennen" reads "Ändern": a click aimed at
// "Senden" or "Löschen" does not land on another button.
TEST_F(FormOrganizer, ToolbarButtonsStayInPlaceWhenRenameBecomesChange)
{
    Open();
    QTreeWidget* tv = form->TVHistory;
    QTest::mouseClick(tv->viewport(), Qt::LeftButton, {},
                      Center(tv, Item("Gesendete SMS;Kunden;Berlin;")));
    ASSERT_EQ(form->TBRename->text(), QStringLiteral("Umbenennen"));
    const auto place = [this](QAction* action) {
        return form->ToolBar->widgetForAction(action)->geometry();
    };
    const QRect send = place(form->TBSend), del = place(form->TBDelete),
                rename = place(form->TBRename);
    QTest::mouseClick(form->LVHistory->viewport(), Qt::LeftButton, {}, RowCenter(1));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ASSERT_EQ(form->TBRename->text(), QString::fromUtf8("Ändern"));
    EXPECT_EQ(place(form->TBSend), send);
    EXPECT_EQ(place(form->TBDelete), del);
    EXPECT_EQ(place(form->TBRename), rename);
}

TEST_F(FormOrganizer, ListSortsByDateAndNotInTheReceivedFolder)
{
    Open();
    EXPECT_EQ(ListColumn(3), QStringList({"Angebot", "Termin", "Rechnung"}));
    QHeaderView* header = form->LVHistory->header();
    const auto clickHeader = [header](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, 5));
    };
    clickHeader(2);
    EXPECT_EQ(ListColumn(3), QStringList({"Rechnung", "Termin", "Angebot"}));
    // Shown again (after a move): still newest first.
    QTest::mouseClick(form->LVHistory->viewport(), Qt::LeftButton, {}, RowCenter(0));
    form->Organizer().MoveMessages(form->Organizer().FindFolder("Gesendete SMS;Privat;"));
    form->UpdateView();
    EXPECT_EQ(ListColumn(3), QStringList({"Termin", "Angebot"}));
    clickHeader(1);
    EXPECT_EQ(ListColumn(1), QStringList({"4930123456", "Peter"}));

    QTest::mouseClick(form->TVHistory->viewport(), Qt::LeftButton, {},
                      Center(form->TVHistory, Item("Empfangene SMS;")));
    EXPECT_FALSE(form->LVHistory->SortOnColumnClick());
}

// A message sent for later shows its time with the picture of a waiting message, slanted, and
// a tip that it has not gone out; the status counts it. At its time the window takes the mark
// off by itself, keeping the selection.
TEST_F(FormOrganizer, AScheduledMessageLooksScheduledUntilItsTime)
{
    const double minute = 1.0 / 1440;
    const auto later = AddHistory("Gesendete SMS;Kunden;Berlin;", "491711234567", "5,", "Gleich",
                                  kNow + 3 * minute);
    Commit();
    Open();
    EXPECT_EQ(ListColumn(3), QStringList({"Angebot", "Termin", "Rechnung", "Gleich"}));
    const auto& icons = OrganizerIcons();
    QTreeWidgetItem* row = form->LVHistory->topLevelItem(3);
    EXPECT_EQ(row->icon(0).cacheKey(), icons[kImageScheduled].cacheKey());
    EXPECT_EQ(row->text(2), QStringLiteral("09.12.2025 12:03:00"));
    EXPECT_EQ(row->toolTip(1), QString::fromUtf8("Geplant für 09.12.2025 12:03:00, noch nicht "
                                                 "versendet"));
    EXPECT_TRUE(row->font(0).italic());
    QTreeWidgetItem* sent = form->LVHistory->topLevelItem(2);
    EXPECT_EQ(sent->icon(0).cacheKey(), icons[kImageMessage].cacheKey());
    EXPECT_TRUE(sent->toolTip(1).isEmpty());
    EXPECT_FALSE(sent->font(0).italic());
    EXPECT_EQ(form->LStatus->text(),
              QStringLiteral("4 SMS, davon 1 geplant und noch nicht versendet"));
    EXPECT_TRUE(form->ScheduleTimer->isActive());

    QTest::mouseClick(form->LVHistory->viewport(), Qt::LeftButton, {}, RowCenter(3));
    Clock::Advance(3 * minute + 1.0 / 86400);
    form->CheckScheduled();
    row = form->LVHistory->topLevelItem(3);
    EXPECT_EQ(row->icon(0).cacheKey(), icons[kImageMessage].cacheKey());
    EXPECT_TRUE(row->toolTip(1).isEmpty());
    EXPECT_EQ(form->LStatus->text(), QStringLiteral("4 versendete SMS"));
    EXPECT_TRUE(row->isSelected());
    EXPECT_THAT(form->Organizer().Selection(), ElementsAre(later));
    EXPECT_EQ(form->MMessage->toPlainText(), QStringLiteral("Gleich"));
    EXPECT_FALSE(form->ScheduleTimer->isActive());
}

TEST_F(FormOrganizer, NameDialogEscapeClearsTheFieldAndCancels)
{
    DialogDriver::Push("TFormRenameFolder", [](QDialog& d) {
        auto& dialog = static_cast<TFormRenameFolder&>(d);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog.EName->text().isEmpty());
    });
    std::string name = "Kunden";
    EXPECT_FALSE(AskFolderName(name));
    EXPECT_EQ(name, "Kunden");
}

TEST_F(FormOrganizer, SendingAgainClosesTheWindowWithTheMessage)
{
    DialogDriver::Push("TFormOrganizer", [](QDialog& d) {
        auto& f = static_cast<TFormOrganizer&>(d);
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        QTest::mouseClick(f.LVHistory->viewport(), Qt::LeftButton, {},
                          f.LVHistory->visualItemRect(f.LVHistory->topLevelItem(2)).center());
        ClickTool(f.ToolBar, f.TBSend);
        if (d.isVisible())
            d.reject();
    });
    TFormOrganizer organizer;
    EXPECT_EQ(organizer.Run(), TOrganizerResult::SendAgain);
    EXPECT_EQ(organizer.MessageText(), "Rechnung");
    EXPECT_EQ(AppParam->sLastSelectedNode, "Gesendete SMS;Kunden;Berlin;");
}

} // namespace
