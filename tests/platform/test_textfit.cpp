// Text fields show at once what the program keeps of what is typed: the closest forms of the
// characters Windows-1252 lacks, and a tool tip naming what was dropped.
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/textfit.h"
#include "tests/support/guiapp.h"
#include "tests/support/typetext.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

namespace riz {
namespace {

using test::TypeText;

class TextFit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::GuiApp();
        form.resize(300, 200);
        auto* layout = new QVBoxLayout(&form);
        line = new QLineEdit(&form);
        password = new QLineEdit(&form);
        password->setEchoMode(QLineEdit::Password);
        memo = new QPlainTextEdit(&form);
        date = new QDateEdit(&form);
        for (QWidget* w : std::initializer_list<QWidget*>{line, password, memo, date})
            layout->addWidget(w);
        FitTypedText(&form);
        FitTypedText(&form); // a second call takes nothing twice
        form.show();
        QToolTip::hideText();
    }
    void TearDown() override { QToolTip::hideText(); }

    static QString Notice(int id, const QString& names)
    {
        return ToQString(LoadStr(id)).replace(QStringLiteral("%s"), names);
    }

    QWidget form;
    QLineEdit* line = nullptr;
    QLineEdit* password = nullptr;
    QPlainTextEdit* memo = nullptr;
    QDateEdit* date = nullptr;
};

TEST_F(TextFit, LineEditShowsTheClosestFormsAsTheyAreTyped)
{
    line->setFocus();
    TypeText(line, QString::fromUtf8("Łódź"));
    EXPECT_EQ(line->text(), QString::fromUtf8("Lódz"));
    EXPECT_EQ(line->cursorPosition(), 4);
    // Replacing a letter says nothing: the field shows what became of it.
    EXPECT_FALSE(QToolTip::isVisible());

    TypeText(line, QString::fromUtf8(" 😀"));
    EXPECT_EQ(line->text(), QString::fromUtf8("Lódz "));
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), Notice(30930, QString::fromUtf8("😀")));

    // Typed in the middle: the cursor stays behind what was typed.
    line->setCursorPosition(1);
    TypeText(line, QString::fromUtf8("ł"));
    EXPECT_EQ(line->text(), QString::fromUtf8("Llódz "));
    EXPECT_EQ(line->cursorPosition(), 2);
}

// The field keeps what was typed behind what it shows, through typing, deleting and typing in
// the middle, so that a message can name the name as typed ("王芳" where the field shows "??").
TEST_F(TextFit, LineEditKeepsTheTextAsTyped)
{
    const struct
    {
        const char* What;
        std::function<void(QLineEdit*)> Edit;
        QString Shown, Typed;
    } cases[] = {
        {"typed", [](QLineEdit* l) { TypeText(l, QStringLiteral("王芳")); }, QStringLiteral("??"),
         QStringLiteral("王芳")},
        {"a closest form", [](QLineEdit* l) { TypeText(l, QStringLiteral("Ayşe")); },
         QStringLiteral("Ayse"), QStringLiteral("Ayşe")},
        {"a letter taken back",
         [](QLineEdit* l) {
             TypeText(l, QStringLiteral("王芳x"));
             QTest::keyClick(l, Qt::Key_Backspace);
         },
         QStringLiteral("??"), QStringLiteral("王芳")},
        {"typed in the middle",
         [](QLineEdit* l) {
             TypeText(l, QStringLiteral("王芳"));
             l->setCursorPosition(1);
             TypeText(l, QStringLiteral(" "));
         },
         QStringLiteral("? ?"), QStringLiteral("王 芳")},
        {"an emoji dropped", [](QLineEdit* l) { TypeText(l, QStringLiteral("Anna 😀 B")); },
         QStringLiteral("Anna  B"), QStringLiteral("Anna 😀 B")},
        {"plain", [](QLineEdit* l) { TypeText(l, QStringLiteral("Anna")); }, QStringLiteral("Anna"),
         QStringLiteral("Anna")},
        {"set by the program after typing",
         [](QLineEdit* l) {
             TypeText(l, QStringLiteral("王芳"));
             l->setText(QStringLiteral("Bernd"));
         },
         QStringLiteral("Bernd"), QStringLiteral("Bernd")},
    };
    for (const auto& c : cases) {
        line->clear();
        line->setFocus();
        TypeText(line, QStringLiteral("x"));
        QTest::keyClick(line, Qt::Key_Backspace);
        c.Edit(line);
        EXPECT_EQ(line->text().toStdString(), c.Shown.toStdString()) << c.What;
        EXPECT_EQ(TypedText(line).toStdString(), c.Typed.toStdString()) << c.What;
    }
}

TEST_F(TextFit, PastedTextIsFittedAsOneEditWithOneNotice)
{
    line->setFocus();
    line->insert(QString::fromUtf8("Ayşe 👋🏽 Yılmaz 你"));
    EXPECT_EQ(line->text(), QStringLiteral("Ayse  Yilmaz ?"));
    EXPECT_EQ(QToolTip::text(), Notice(30930, QString::fromUtf8("👋🏽")) + QLatin1Char('\n') +
                                    Notice(30931, QString::fromUtf8("你")));
}

// A value pasted with a line break or blanks around it is the value: the line break goes as it
// arrives, the blanks when Enter is pressed or the field is left.
TEST_F(TextFit, PastedSingleLineValueIsTrimmed)
{
    const struct
    {
        const char* Pasted;
        const char* Kept;
    } cases[] = {
        {"1234567890\n", "1234567890"},        {"1234567890\r\n", "1234567890"},
        {"  1234567890  ", "1234567890"},      {"\t0172 5555555 \n", "0172 5555555"},
        {"Max\nMustermann", "Max Mustermann"}, {"Max Mustermann", "Max Mustermann"},
    };
    for (const bool byEnter : {true, false}) {
        for (const auto& c : cases) {
            line->clear();
            line->setFocus();
            line->insert(QString::fromUtf8(c.Pasted));
            if (byEnter) {
                QTest::keyClick(line, Qt::Key_Return);
            } else {
                memo->setFocus();
                QCoreApplication::processEvents();
            }
            EXPECT_EQ(line->text().toStdString(), c.Kept) << c.Pasted << (byEnter ? " Enter" : "");
        }
    }
    // Blanks typed between words stay while the field is being typed in.
    line->clear();
    line->setFocus();
    TypeText(line, QStringLiteral("Max "));
    EXPECT_EQ(line->text(), QStringLiteral("Max "));
}

// What is pasted is trimmed before it goes in, by the keys and by the field's menu: a field
// whose length fits the value cuts no digit for a blank pasted with it.
TEST_F(TextFit, PasteIsTrimmedBeforeTheLengthLimitCutsIt)
{
    line->setMaxLength(5);
    line->setFocus();
    for (const char* pasted : {" 12345\n", "\t12345 ", "12345\r\n"}) {
        line->clear();
        QApplication::clipboard()->setText(QString::fromUtf8(pasted));
        QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(line->text(), QStringLiteral("12345")) << pasted << " by Ctrl+V";

        line->clear();
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5),
                                    line->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(line, &menuEvent);
        QMenu* menu = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible())
                menu = m;
        ASSERT_NE(menu, nullptr);
        QAction* paste = nullptr;
        for (QAction* a : menu->actions())
            if (a->text().startsWith(QCoreApplication::translate("QLineEdit", "&Paste")))
                paste = a;
        ASSERT_NE(paste, nullptr);
        paste->trigger();
        menu->close();
        EXPECT_EQ(line->text(), QStringLiteral("12345")) << pasted << " by the menu";
    }
    line->setMaxLength(32767);
}

TEST_F(TextFit, MemoIsFittedWhereItChangedAndUndoTakesTheFitWithTheEdit)
{
    memo->setFocus();
    TypeText(memo, QString::fromUtf8("Hallo\n„Łukasz“ – "));
    EXPECT_EQ(memo->toPlainText(), QString::fromUtf8("Hallo\n„Lukasz“ – "));
    EXPECT_EQ(memo->textCursor().position(), memo->toPlainText().size());
    memo->insertPlainText(QString::fromUtf8("bis ‐ gleich ❤️"));
    EXPECT_EQ(memo->toPlainText(), QString::fromUtf8("Hallo\n„Lukasz“ – bis - gleich "));
    EXPECT_EQ(memo->textCursor().position(), memo->toPlainText().size());
    EXPECT_EQ(QToolTip::text(), Notice(30930, QString::fromUtf8("❤️")));
    // The fit is one step with the edit that brought it: undo takes both back, rather than
    // bringing the emoji back for the field to drop it again.
    memo->undo();
    const QString undone = memo->toPlainText();
    EXPECT_FALSE(undone.contains(QStringLiteral("gleich"))) << undone.toStdString();
    EXPECT_EQ(ToQString(FromQString(undone)), undone) << undone.toStdString();
}

TEST_F(TextFit, PasswordsAndDateBoxesAreLeftAlone)
{
    password->setFocus();
    TypeText(password, QString::fromUtf8("Łódź"));
    EXPECT_EQ(password->text(), QString::fromUtf8("Łódź"));
    // As the program always sent it: an account made so still logs in.
    EXPECT_EQ(PasswordFromQString(password->text()), "?\xF3"
                                                     "d?");
    EXPECT_FALSE(date->findChild<QLineEdit*>()->property("rizFitsTypedText").toBool());
}

} // namespace
} // namespace riz
