/*
 * Builds the Credits tab as a page of widgets at fixed positions over a TCreditsPage object, and
 * keeps a file-wide pointer to the page for FormCreditsPage. Every button click, radio click and
 * Info link goes through Handle, which runs the matching page handler and then UpdateView. As a
 * result, the widgets show the page's state after each input. UpdateView copies from the page the
 * balance text and its warning tone, and each payment choice's position and its enabled, visible
 * and checked state. It also copies the positions of the discount labels and of the next button.
 * UpdateCreditLabel and UpdatePaymentChoices take the same Handle route from outside.
 */
#include "account/formcreditspage.h"

#include "account/creditfigures.h"
#include "account/yaforms.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "widgets/linklabel.h"
#include "widgets/themecolours.h"

#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace riz {
namespace {

// Set at the end of the constructor and cleared by the destructor only while it still points to
// that page; with two pages, the one built later is returned.
TFormCreditsPage* g_page = nullptr;

// Sets absolute geometry and returns the widget, so creating and placing it fit into one
// expression.
template <typename W> W* Place(W* widget, int x, int y, int width, int height)
{
    widget->setGeometry(x, y, width, height);
    return widget;
}

QLabel* Heading(QWidget* parent, const QString& text, int x, int y, int width)
{
    // Every heading is 16 pixels high; only x, y and width vary.
    return Place(MakeHeading(parent, text), x, y, width, 16);
}

void Rule(QWidget* parent, int y)
{
    // The rule spans x 8 to 541, inside the page's minimum width of 549.
    auto* line = Place(new QFrame(parent), 8, y, 533, 2);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
}

} // namespace

TFormCreditsPage* FormCreditsPage()
{
    return g_page;
}

TFormCreditsPage::TFormCreditsPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FormCreditsPage"));
    setMinimumSize(549, 322);

    Heading(this, QStringLiteral("Ihr Kontostand:"), 16, 14, 110);
    // Left empty here; UpdateView, called at the end of the constructor, puts the balance text on
    // it.
    LCredits = Heading(this, QString(), 130, 14, 190);
    LCredits->setObjectName(QStringLiteral("LCredits"));
    BtnRefreshAccount =
        Place(new QPushButton(QStringLiteral("Aktualisieren"), this), 330, 10, 100, 24);
    BtnAccountStatement =
        Place(new QPushButton(QStringLiteral("Kontoauszug"), this), 436, 10, 100, 24);
    Rule(this, 44);

    Heading(this, QStringLiteral("Credits kaufen"), 16, 56, 300);
    auto* intro = Place(new QLabel(QString::fromUtf8("Wählen Sie aus, wie Sie Ihr Konto aufladen "
                                                     "möchten, und klicken Sie auf \"Weiter...\"."),
                                   this),
                        16, 74, 400, 32);
    intro->setWordWrap(true);
    BtnPriceList = Place(new QPushButton(QStringLiteral("Preisliste"), this), 436, 56, 100, 24);
    BtnMassDiscount =
        Place(new QPushButton(QStringLiteral("Mengenrabatt"), this), 436, 86, 100, 24);

    // The captions are indexed by TChoice, so captions[c], RBPayBy[c] and LInfoPayBy[c] all belong
    // to the same payment method.
    const QString captions[TCreditsPage::pcCount] = {
        QStringLiteral("Kostenlose Credits (50 Credits)"),
        QStringLiteral("0190-Servicenummer (5 DM = 50 Credits)"),
        QStringLiteral("0190-Servicenummer (20 DM = 200 Credits)"),
        QString::fromUtf8("Überweisung (Betrag Ihrer Wahl)"),
        QStringLiteral("Kreditkarte (Betrag Ihrer Wahl)")};
    // The payment methods are one group of radio buttons (also to a screen reader, and for
    // the arrow keys); the page decides which one is checked (UpdateView).
    m_payByGroup = new QButtonGroup(this);
    for (int c = 0; c < TCreditsPage::pcCount; ++c) {
        // Every button is first placed at y 113; UpdateView moves each one to its choice's Top and
        // its Info link one pixel below that.
        RBPayBy[c] = Place(new QRadioButton(captions[c], this), 24, 113, 270, 17);
        // The group id of each button is its choice index.
        m_payByGroup->addButton(RBPayBy[c], c);
        LInfoPayBy[c] =
            Place(new TLinkLabel(QStringLiteral("<a href=\"#\">Info</a>"), this), 300, 114, 30, 16);
        // Five "Info" links on one page: each names the payment method it explains.
        LInfoPayBy[c]->setAccessibleName(
            ToQString(Format(LoadStr(53027), FromQString(captions[c]))));
        RBPayBy[c]->setAccessibleDescription(
            ToQString(TCreditsPage::InfoText(static_cast<TCreditsPage::TChoice>(c))));
        // choice is captured by value, so each lambda keeps its own index after the loop moves on.
        const auto choice = static_cast<TCreditsPage::TChoice>(c);
        connect(RBPayBy[c], &QRadioButton::clicked, this,
                [this, choice] { Handle([this, choice] { m_page.ChoiceClick(choice); }); });
        connect(LInfoPayBy[c], &QLabel::linkActivated, this,
                [this, choice] { Handle([this, choice] { m_page.LInfoClick(choice); }); });
    }
    // The figures of the amount dialog, so that the page promises what the dialog shows.
    LDiscountPreWire =
        Place(new QLabel(ToQString(PromisedExtraText(true)), this), 340, 165, 110, 16);
    LDiscountCC = Place(new QLabel(ToQString(PromisedExtraText(false)), this), 340, 182, 110, 16);
    // Both discount labels are bold and in the warning tone; only their vertical position changes
    // later.
    for (QLabel* label : {LDiscountPreWire, LDiscountCC}) {
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        SetTextTone(label, TTextTone::Warning);
    }
    BtnSelectPaymentNext =
        Place(new QPushButton(QStringLiteral("Weiter..."), this), 24, 202, 90, 24);
    Rule(this, 238);

    Heading(this, QStringLiteral("Parvion RIZ Avivaze weiterempfehlen"), 16, 248, 400);
    auto* recommend = Place(
        new QLabel(QString::fromUtf8("Empfehlen Sie den RIZ Avivaze Ihren Freunden!  Für jeden "
                                     "geworbenen Kunden, der Credits kauft, schreiben wir Ihnen "
                                     "Credits gut."),
                   this),
        16, 266, 400, 32);
    recommend->setWordWrap(true);
    BtnEarnSMS = Place(new QPushButton(QStringLiteral("Weiter..."), this), 436, 270, 100, 24);
    // Two "Weiter..." on one page: a screen reader says where each one leads.
    BtnSelectPaymentNext->setAccessibleName(LoadQStr(53028));
    BtnEarnSMS->setAccessibleName(LoadQStr(53029));

    // Binds a button to a TCreditsPage member function through Handle, so each click runs the
    // handler and then refreshes the widgets.
    const auto click = [this](QPushButton* button, void (TCreditsPage::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { Handle([this, handler] { (m_page.*handler)(); }); });
    };
    click(BtnRefreshAccount, &TCreditsPage::BtnRefreshAccountClick);
    click(BtnAccountStatement, &TCreditsPage::BtnAccountStatementClick);
    click(BtnPriceList, &TCreditsPage::BtnPriceListClick);
    click(BtnMassDiscount, &TCreditsPage::BtnMassDiscountClick);
    click(BtnSelectPaymentNext, &TCreditsPage::BtnSelectPaymentNextClick);
    click(BtnEarnSMS, &TCreditsPage::BtnEarnSMSClick);

    // g_page is set last, after the widgets already show the page's state.
    UpdateView();
    g_page = this;
}

TFormCreditsPage::~TFormCreditsPage()
{
    // The check keeps a newer page registered when an older page is destroyed after it was built.
    if (g_page == this)
        g_page = nullptr;
}

void TFormCreditsPage::UpdateCreditLabel()
{
    Handle([this] { m_page.UpdateCreditLabel(); });
}

void TFormCreditsPage::UpdatePaymentChoices()
{
    // The options are loaded before the choices are updated, and UpdateView runs once after both
    // steps.
    Handle([this] {
        m_page.LoadPaymentOptions();
        m_page.UpdatePaymentChoices();
    });
}

void TFormCreditsPage::UpdateView()
{
    const TCreditsPage& p = m_page;
    LCredits->setText(ToQString(p.LCredits));
    SetTextTone(LCredits, p.CreditsLow ? TTextTone::Warning : TTextTone::Plain);
    // An exclusive group keeps one button checked; the page may have none (no payment
    // method offered), which the group takes only while it is not exclusive.
    m_payByGroup->setExclusive(false);
    for (int c = 0; c < TCreditsPage::pcCount; ++c) {
        const TPaymentChoice& choice = p.Choices[c];
        // Only y changes; x stays where the constructor placed the button.
        RBPayBy[c]->move(RBPayBy[c]->x(), choice.Top);
        RBPayBy[c]->setEnabled(choice.Enabled);
        RBPayBy[c]->setVisible(choice.Visible);
        RBPayBy[c]->setChecked(choice.Checked);
        LInfoPayBy[c]->move(LInfoPayBy[c]->x(), choice.Top + 1);
        LInfoPayBy[c]->setVisible(choice.Visible);
    }
    // Exclusivity is turned back on, so the user's clicks and arrow keys keep at most one choice
    // checked.
    m_payByGroup->setExclusive(true);
    LDiscountPreWire->move(LDiscountPreWire->x(), p.LDiscountPreWireTop);
    LDiscountCC->move(LDiscountCC->x(), p.LDiscountCCTop);
    BtnSelectPaymentNext->move(BtnSelectPaymentNext->x(), p.BtnSelectPaymentNextTop);
    BtnSelectPaymentNext->setEnabled(p.BtnSelectPaymentNextEnabled);
}

} // namespace riz
