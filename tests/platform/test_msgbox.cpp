// The program's message boxes as they are shown: which answer Return gives, and where a box
// stands over its window.
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"
#include "platform/widgets/msgboxwindow.h"
#include "tests/support/guiapp.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace riz {

// Return answers a question with the answer that loses nothing, the same on every desktop
// (without a default button it answered what the style chose: "Nein" on GNOME, "Ja" on KDE);
// Escape answers "Nein". Boxes without a question keep their one button.
TEST(MsgBox, ReturnGivesTheAnswerThatLosesNothing)
{
    test::GuiApp();
    const struct
    {
        const char* What;
        bool YesIsSafe;
        QMessageBox::StandardButton Return;
    } cases[] = {
        {"a question that gives something up (\"wirklich abbrechen?\")", false, QMessageBox::No},
        {"a question whose Ja tries again", true, QMessageBox::Yes},
    };
    for (const auto& c : cases) {
        const auto box = MakeMsgBox(2, "Wollen Sie wirklich abbrechen?", nullptr, c.YesIsSafe);
        ASSERT_NE(box->defaultButton(), nullptr) << c.What;
        EXPECT_EQ(box->standardButton(box->defaultButton()), c.Return) << c.What;
        ASSERT_NE(box->escapeButton(), nullptr) << c.What;
        EXPECT_EQ(box->standardButton(box->escapeButton()), QMessageBox::No) << c.What;
        // Return in the shown box gives that answer.
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get())) << c.What;
        QTest::keyClick(box.get(), Qt::Key_Return);
        EXPECT_EQ(box->result(), c.Return) << c.What;
    }
}

// A box stands centred over its window also when its text is long: QMessageBox widens itself as
// it is shown, and a box placed before that stood up to 330 pixels left of the centre.
TEST(MsgBox, ALongBoxStandsCentredOverItsWindow)
{
    test::GuiApp();
    QWidget window;
    window.setGeometry(120, 100, 549, 367);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "Die Datei konnte nicht gelesen werden, weil ein Fehler aufgetreten ist. ";
    for (const int caption : {1, 2, 3}) {
        const auto box = MakeMsgBox(caption, text, &window);
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
        EXPECT_LE(std::abs(box->frameGeometry().center().x() - window.frameGeometry().center().x()),
                  2)
            << "caption " << caption << ": box " << box->frameGeometry().x() << "+"
            << box->frameGeometry().width() << ", window " << window.frameGeometry().x() << "+"
            << window.frameGeometry().width();
        box->close();
    }
}

// A dialog made without a parent ("Einstellungen" and "Ihr Konto" from the tray menu, the
// recipients' choice) is the child of the window the user works in to the window system, as a
// message box is: on Wayland the compositor places a dialog without one as a window of its own
// (sway tiled it over the whole screen). Without a shown window there is none to stand over.
TEST(MsgBox, ADialogWithoutParentStandsOverTheWindow)
{
    test::GuiApp();
    QWidget window;
    window.setGeometry(120, 100, 549, 367);
    TMsgBox boxes(&window);
    SetMsgBox(&boxes);
    for (const bool shown : {true, false}) {
        window.setVisible(shown);
        if (shown)
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QDialog dialog;
        QWindow* parent = nullptr;
        DialogDriver::Push("TFormSettings", [&](QDialog& d) {
            parent = d.windowHandle() ? d.windowHandle()->transientParent() : nullptr;
            d.reject();
        });
        DialogDriver::Exec(dialog, "TFormSettings");
        EXPECT_EQ(parent, shown ? window.windowHandle() : nullptr) << "window shown: " << shown;
        EXPECT_EQ(dialog.parentWidget(), nullptr) << "its owner stays its owner";
    }
    SetMsgBox(nullptr);
}

} // namespace riz
