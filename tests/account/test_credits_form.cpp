// The credits page and its dialogs as the user sees them (offscreen), alone and in the main
// window with the shell's seams: positions, the red balance, the amount field's frame, the
// struck-through transfer line, the welcome dialog's cancel question, the tray.
#include "account/formcc2andprewire.h"
#include "account/formcreditspage.h"
#include "account/formgetwelcomecredits.h"
#include "connection/formsettings.h"
#include "data/datacollection.h"
#include "data/datamodules.h"
#include "platform/strings.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"
#include "shell/formrizavivaze.h"
#include "shell/programparts.h"
#include "shell/webpage.h"
#include "sms/formsmspage.h"
#include "tests/account/credittest.h"
#include "tests/support/guiapp.h"
#include "tests/support/nobrowser.h"
#include "widgets/orvotrayicon.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

using namespace riz;

namespace {

class CreditsForm : public test::CreditsFixture
{
protected:
    void SetUp() override
    {
        test::GuiApp();
        CreditsFixture::SetUp();
        DialogDriver::Clear();
    }
};

TEST_F(CreditsForm, ChoicesWhereThePageSaysAndTheBalanceInRed)
{
    AppParam->SetValidPaymentOptions("<0190-50><cc2>");
    TFormCreditsPage form;
    form.resize(549, 322);
    form.show();
    form.UpdatePaymentChoices();
    form.UpdateCreditLabel();
    using C = TCreditsPage;
    EXPECT_FALSE(form.RBPayBy[C::pcFree]->isVisible());
    EXPECT_FALSE(form.LInfoPayBy[C::pcFree]->isVisible());
    EXPECT_TRUE(form.RBPayBy[C::pc0190DM5]->isChecked());
    EXPECT_FALSE(form.RBPayBy[C::pc0190DM20]->isEnabled());
    const int tops[] = {114, 132, 150, 168};
    for (int c = C::pc0190DM5; c < C::pcCount; ++c) {
        EXPECT_EQ(form.RBPayBy[c]->y(), tops[c - 1]) << c;
        EXPECT_EQ(form.LInfoPayBy[c]->y(), tops[c - 1] + 1) << c;
    }
    EXPECT_EQ(form.LDiscountPreWire->y(), 151);
    EXPECT_EQ(form.LDiscountCC->y(), 169);
    EXPECT_EQ(form.BtnSelectPaymentNext->y(), 190);
    EXPECT_EQ(form.LCredits->text(), QStringLiteral("50 Credits"));

    // A click on another choice unchecks the first; a disabled one cannot be chosen.
    QTest::mouseClick(form.RBPayBy[C::pcCreditCard], Qt::LeftButton);
    EXPECT_TRUE(form.RBPayBy[C::pcCreditCard]->isChecked());
    EXPECT_FALSE(form.RBPayBy[C::pc0190DM5]->isChecked());
    // The "Info" link of the card choice.
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    emit form.LInfoPayBy[C::pcCreditCard]->linkActivated(QStringLiteral("#"));
    EXPECT_EQ(Prompts(), std::vector<std::string>{"info: " + Cp1252ToUtf8(LoadStr(30814)) +
                                                  "\n\n\n" + Cp1252ToUtf8(LoadStr(30816)) +
                                                  "\n\n\n" + Cp1252ToUtf8(LoadStr(30818))});
    // A screen reader hears what each "Info" link says with its choice, and each link's name
    // tells the five apart.
    for (int c = 0; c < C::pcCount; ++c) {
        const auto choice = static_cast<C::TChoice>(c);
        EXPECT_EQ(FromQString(form.RBPayBy[c]->accessibleDescription()), C::InfoText(choice)) << c;
        EXPECT_FALSE(C::InfoText(choice).empty()) << c;
        EXPECT_TRUE(form.LInfoPayBy[c]->accessibleName().endsWith(form.RBPayBy[c]->text())) << c;
    }

    // With the free choice the others move down.
    AppParam->SetValidPaymentOptions("<free-50><0190-50><0190-200><pre-wire><cc2>");
    form.UpdatePaymentChoices();
    EXPECT_TRUE(form.RBPayBy[C::pcFree]->isChecked());
    EXPECT_EQ(form.RBPayBy[C::pcFree]->y(), 113);
    EXPECT_EQ(form.RBPayBy[C::pcCreditCard]->y(), 181);
    EXPECT_EQ(form.BtnSelectPaymentNext->y(), 202);

    SetProfile("CREDITS", TValue(std::int32_t(100)));
    form.UpdateCreditLabel();
    EXPECT_EQ(form.LCredits->text(), QStringLiteral("10 Credits - Guthaben niedrig"));
    const QColor low = form.LCredits->palette().color(QPalette::WindowText);
    EXPECT_GT(low.red(), 2 * std::max(low.green(), low.blue())) << low.name().toStdString();
}

TEST_F(CreditsForm, AmountDialogMarksWhatCannotBeAnAmount)
{
    TFormCC2AndPreWire form;
    DialogDriver::Push("TFormCC2AndPreWire", [this](QDialog& d) {
        auto& f = static_cast<TFormCC2AndPreWire&>(d);
        // Card mode: the transfer discount is struck through in gray, the minimum shown.
        EXPECT_TRUE(f.LMinimum->isVisible());
        for (QWidget* l : f.LTransferLine) {
            EXPECT_TRUE(l->font().strikeOut());
            const QColor gray = l->palette().color(QPalette::WindowText);
            EXPECT_TRUE(gray.red() == gray.green() && gray.green() == gray.blue() &&
                        gray.red() > 0x40)
                << gray.name().toStdString();
        }
        f.EAmount->clear();
        QTest::keyClicks(f.EAmount, QStringLiteral("1a"));
        EXPECT_TRUE(f.EAmount->styleSheet().contains(QStringLiteral("red")));
        EXPECT_FALSE(f.BtnNext->isEnabled());
        for (QLineEdit* l : f.LFigures)
            EXPECT_EQ(l->text(), QStringLiteral("---"));
        f.EAmount->setText(QStringLiteral("4"));
        EXPECT_TRUE(f.EAmount->styleSheet().isEmpty());
        EXPECT_EQ(f.LFigures[7]->text(), QStringLiteral("80,0"));
        f.BtnNext->click();
        EXPECT_EQ(Prompts(), std::vector<std::string>{
                                 "error: Für Kreditkarten gilt ein Mindestbetrag von 5 Euro!"});
        f.EAmount->setText(QStringLiteral("5"));
        f.BtnNext->click();
        EXPECT_EQ(f.PageName(), QStringLiteral("CC2"));
        EXPECT_EQ(f.LCardAmount->text(), QStringLiteral("5,00 EURO"));
        EXPECT_EQ(f.LCardCredits->text(), QStringLiteral("100,0"));
        f.BtnCardBack->click();
        EXPECT_EQ(f.PageName(), QStringLiteral("SelectAmount"));
        f.reject();
    });
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    EXPECT_EQ(form.Execute(TCC2AndPreWire::mdCC2), QDialog::Rejected);

    // Shown again in transfer mode: plain black line, no minimum, the amount back at 100.
    ModalHook::PushAnswer("TFormCC2AndPreWire", QDialog::Rejected);
    form.Execute(TCC2AndPreWire::mdPreWire);
    EXPECT_EQ(form.EAmount->text(), QStringLiteral("100"));
    EXPECT_FALSE(form.LMinimum->isVisibleTo(&form));
    EXPECT_FALSE(form.LTransferLine[0]->font().strikeOut());
    EXPECT_EQ(form.LFigures[7]->text(), QStringLiteral("2060,0"));
}

// Copying the transfer's account number with the keyboard alone. Step 1's figures and step 2's
// values are read-only fields that Tab reaches, each named by the caption beside or above it;
// "Weiter..." by Return puts the focus on step 2's first value, Tab walks the values in the
// order of the form, selects each whole, and Ctrl+C copies the account number.
TEST_F(CreditsForm, TransferValuesAreReachedByTabAndCopied)
{
    AppParam->sPreWireAccountOwner = "Parvion GmbH";
    AppParam->sPreWireAccountNumber = "4711815";
    AppParam->sPreWireRoutingNumber = "10070000";
    AppParam->sPreWireBankName = "Deutsche Bank Berlin";
    bool walked = false;
    DialogDriver::Push("TFormCC2AndPreWire", [&walked](QDialog& d) {
        walked = true;
        auto& f = static_cast<TFormCC2AndPreWire&>(d);
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        const auto name = [](QWidget* w) {
            return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
        };
        // Step 1: the total is a Tab stop named by its line.
        EXPECT_TRUE(f.LFigures[7]->focusPolicy() & Qt::TabFocus);
        EXPECT_EQ(name(f.LFigures[7]), QStringLiteral("Credits gesamt:"));
        EXPECT_EQ(name(f.LFigures[2]), QString::fromUtf8("Überweisungsrabatt in Prozent"));
        EXPECT_EQ(name(f.LFigures[3]), QString::fromUtf8("Überweisungsrabatt:"));
        f.EAmount->setFocus(Qt::TabFocusReason);
        QTest::keyClick(f.EAmount, Qt::Key_Return);
        ASSERT_EQ(f.PageName(), QStringLiteral("PreWire"));

        const QStringList captions = {
            QString::fromUtf8("Empfänger:"),     QString::fromUtf8("Konto-Nr. des Empfängers:"),
            QStringLiteral("Bankleitzahl:"),     QStringLiteral("bei (Kreditinstitut):"),
            QString::fromUtf8("Währung:"),       QStringLiteral("Betrag:"),
            QStringLiteral("Verwendungszweck:"), LoadQStr(53001)};
        QWidget* focus = QApplication::focusWidget();
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(focus, f.LTransfer[i]);
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(focus);
            EXPECT_EQ(iface->role(), QAccessible::EditableText);
            EXPECT_TRUE(iface->state().readOnly);
            EXPECT_EQ(name(focus), captions[i]);
            // The value is selected without the blanks that pad it to its box.
            EXPECT_EQ(f.LTransfer[i]->selectedText(), f.LTransfer[i]->text().trimmed());
            if (i == 1) {
                ASSERT_EQ(f.LTransfer[1]->text(), QStringLiteral("4711815   "));
                QGuiApplication::clipboard()->clear();
                QTest::keyClick(focus, Qt::Key_C, Qt::ControlModifier);
                EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("4711815"));
                // Typing changes nothing.
                const QString number = f.LTransfer[1]->text();
                QTest::keyClicks(focus, QStringLiteral("12"));
                EXPECT_EQ(f.LTransfer[1]->text(), number);
            }
            QTest::keyClick(focus, Qt::Key_Tab);
            focus = QApplication::focusWidget();
        }
        EXPECT_EQ(focus, f.BtnPreWireBack);
        QTest::keyClick(focus, Qt::Key_Escape);
    });
    TFormCC2AndPreWire form;
    form.Execute(TCC2AndPreWire::mdPreWire);
    EXPECT_TRUE(walked);
}

TEST_F(CreditsForm, WelcomeDialogAsksBeforeItIsClosed)
{
    DialogDriver::Push("TFormGetWelcomeCredits", [this](QDialog& d) {
        auto& f = static_cast<TFormGetWelcomeCredits&>(d);
        f.BtnCancel->click(); // "Nein": stays open
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("question", 20901)});
        f.BtnNext->click();
        QTest::keyClick(&f, Qt::Key_Escape); // "Ja": closed
    });
    ModalHook::PushAnswer("question", TMsgBox::mrNo);
    ModalHook::PushAnswer("question", TMsgBox::mrYes);
    EXPECT_FALSE(RunWelcomeCredits());
    EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("question", 20901)});
    EXPECT_TRUE(tasks.empty());
}

// What the page promises for a transfer and for a card ("ab ...% mehr!") is the figure the
// amount dialog shows for the extra credits of the amount it starts with.
TEST_F(CreditsForm, ThePromisedExtraCreditsAreTheDialogsFigure)
{
    AppParam->SetValidPaymentOptions("<pre-wire><cc2>");
    TFormCreditsPage page;
    page.resize(549, 322);
    page.show();
    page.UpdatePaymentChoices();
    const QRegularExpression percent(QStringLiteral("(\\d+,\\d+) ?%"));
    const struct
    {
        const char* what;
        QLabel* promise;
        TCC2AndPreWire::TMode mode;
    } cases[] = {{"transfer", page.LDiscountPreWire, TCC2AndPreWire::mdPreWire},
                 {"card", page.LDiscountCC, TCC2AndPreWire::mdCC2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString promised = percent.match(c.promise->text()).captured(1);
        ASSERT_FALSE(promised.isEmpty()) << c.promise->text().toStdString();
        QStringList shown;
        DialogDriver::Push("TFormCC2AndPreWire", [&shown](QDialog& d) {
            for (const QLabel* label : d.findChildren<QLabel*>())
                if (label->isVisibleTo(&d))
                    shown << label->text();
            for (const QLineEdit* value : d.findChildren<QLineEdit*>())
                if (value->isVisibleTo(&d))
                    shown << value->text();
            d.reject();
        });
        TFormCC2AndPreWire dialog;
        dialog.Execute(c.mode);
        EXPECT_TRUE(shown.contains(promised + QStringLiteral(" %")))
            << promised.toStdString() << " % not among "
            << shown.join(QStringLiteral(" | ")).toStdString();
    }
}

// The page in the main window: the SMS page's refresh fills it, "Kontostand" shows the
// balance, the tray tells a low balance and the welcome item follows the profile.
TEST_F(CreditsForm, InTheMainWindow)
{
    env.Stop();
    test::UseNoBrowser();
    const std::string dir = test::TempDir("riz-creditsshell");
    {
        TFormRIZAvivaze window({QStringLiteral("riz-avivaze")}, dir);
        window.StartupTimer().stop();
        CreateDataModules(*DataCollection);
        OpenAllTables();
        InstallProgramParts(window);
        TFormCreditsPage* credits = FormCreditsPage();
        ASSERT_NE(credits, nullptr);
        EXPECT_TRUE(window.PageWidget(TFormRIZAvivaze::pgCredits)->isAncestorOf(credits));

        TClientDataSet& c = DataModuleCust->CDSCustomer;
        c.Append();
        c.FieldByName("CUSTOMER_ID").SetAsInteger(7);
        c.FieldByName("EMAIL_ADDRESS").SetAsString("anna@example.de");
        c.FieldByName("CREDITS").SetAsInteger(120);
        c.Post();
        DataModuleCust->LoginCustomer("anna@example.de");
        onTask = [](int taskId, int& result) {
            EXPECT_EQ(taskId, 50453);
            AppParam->SetValidPaymentOptions("<0190-50><pre-wire>");
            result = 0;
            return 1;
        };
        window.ShowMainWindow();
        EXPECT_EQ(tasks, std::vector<int>{50453});
        EXPECT_EQ(credits->LCredits->text(), QStringLiteral("12 Credits - Guthaben niedrig"));
        EXPECT_TRUE(credits->RBPayBy[TCreditsPage::pc0190DM5]->isChecked());
        EXPECT_EQ(window.TrayIcon()->Hint(),
                  QStringLiteral("Parvion RIZ Avivaze - Guthaben niedrig: 12 Credits"));

        TFormSMSPage* sms = FormSMSPage();
        ASSERT_NE(sms, nullptr);
        EXPECT_TRUE(sms->BtnSMSStatement->isEnabled());
        ModalHook::PushAnswer("info", TMsgBox::mrOk);
        sms->BtnSMSStatement->click();
        EXPECT_EQ(Prompts(),
                  std::vector<std::string>{"info: Aktueller Credit-Kontostand:  12 Credits"});

        // Enough credits again: the plain tip.
        SetProfile("CREDITS", TValue(std::int32_t(5000)));
        window.RefreshSMSPage();
        EXPECT_EQ(window.TrayIcon()->Hint(), LoadQStr(50003));
        EXPECT_EQ(credits->LCredits->text(), QStringLiteral("500 Credits"));

        // The tray item opens the dialog while the code is not redeemed, and stays; once
        // redeemed, the item is hidden and the dialog no longer opens.
        QAction* item = window.MenuItem("MenuItemGetWelcomeCredits");
        ASSERT_NE(item, nullptr);
        emit window.PopupMenu()->aboutToShow();
        EXPECT_TRUE(item->isEnabled());
        ModalHook::PushAnswer("TFormGetWelcomeCredits", QDialog::Rejected);
        item->trigger();
        EXPECT_TRUE(item->isVisible());
        SetProfile("WELCOME_CREDIT_CODE_REDEEMED", TValue(true));
        item->trigger();
        EXPECT_FALSE(item->isVisible());
        std::vector<std::string> dialogs;
        for (const ModalHook::Record& r : ModalHook::History())
            if (r.kind == "TFormGetWelcomeCredits")
                dialogs.push_back(r.kind);
        EXPECT_EQ(dialogs.size(), 1u);
        // The settings dialog's new profile gets the dialog too.
        EXPECT_TRUE(TFormSettings::RunWelcomeCredits);
        RemoveProgramParts();
        EXPECT_FALSE(TFormRIZAvivaze::SharedHooks().GetWelcomeCredits);
        EXPECT_FALSE(TFormSettings::RunWelcomeCredits);
    }
    DestroyDataModules();
    SetWebViewFactory({});
    TFormRIZAvivaze::SharedHooks() = {};
}

} // namespace
