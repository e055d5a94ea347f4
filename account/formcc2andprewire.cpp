/*
 * A three-page dialog, with amount selection, bank-transfer form and card details, stacked in one
 * widget and driven by a TCC2AndPreWire logic object. Each user action goes to the logic first and
 * then to UpdateView, which copies the logic's state back into the widgets: page, amount text,
 * figures, hint, transfer fields and card amount. The amount field feeds AmountChange. Next, Back
 * and card OK call the matching logic methods, and Cancel and Close reject. Execute sets the mode
 * in the logic before the dialog runs, so the first view already matches it.
 */
#include "account/formcc2andprewire.h"

#include "account/accountui.h"
#include "account/creditcardlist.h"
#include "account/yaforms.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "widgets/datefields.h"
#include "widgets/dialogfont.h"
#include "widgets/themecolours.h"
#include "widgets/valuefield.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace riz {
namespace {

// The given horizontal alignment is always combined with vertical centring, so a label stays
// centred in the height of its grid row.
QLabel* Label(QWidget* parent, const QString& text, Qt::Alignment align = Qt::AlignLeft)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(align | Qt::AlignVCenter);
    return label;
}

// The stretch goes in first, so both buttons sit at the right edge in the order given.
QHBoxLayout* ButtonRow(QPushButton* first, QPushButton* second)
{
    auto* row = new QHBoxLayout();
    row->addStretch();
    row->addWidget(first);
    row->addWidget(second);
    return row;
}

// A field of the transfer form: the text in a fixed-width face inside a white box, as the
// form's printed boxes hold one character each.
TValueField* TransferBox(QWidget* parent)
{
    auto* box = new TValueField(parent);
    box->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Paper of its own on every desktop palette: black on white, in boxes dark enough to see.
    box->setStyleSheet(QStringLiteral("QLineEdit { background: white; color: black; border: 1px "
                                      "solid #b06020; padding: 2px 4px; }"));
    return box;
}

// A figure of the amount page: a number standing right-aligned in its line.
TValueField* Figure(QWidget* parent)
{
    auto* figure = new TValueField(parent, false);
    // Right alignment lines up the digits of all figures in a column of the grid.
    figure->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return figure;
}

// The first control of the page that Tab stops at.
void FocusFirstOf(QWidget* page)
{
    // Walks the window's focus chain from the control after the page until it comes back round to
    // the page or ends. Controls outside the page are skipped rather than ending the walk, since
    // the chain runs through the whole dialog. If none qualifies, the focus stays where it is.
    for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (!page->isAncestorOf(w))
            continue;
        // isVisibleTo(page) judges visibility relative to the page, so the test does not depend on
        // whether the page itself is shown yet.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(page) && w->isEnabled()) {
            // Hiding the old page may have moved the focus there already, before the page's
            // texts were put in: it is selected as Tab selects it.
            w->setFocus(Qt::TabFocusReason);
            // qobject_cast gives null for any other widget type, so only value fields get their
            // text selected.
            if (auto* value = qobject_cast<TValueField*>(w))
                value->SelectValue();
            return;
        }
    }
}

// Only one trailing colon goes; "Mengenrabatt:" becomes "Mengenrabatt", and text without a colon
// passes unchanged.
QString WithoutColon(QString text)
{
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text;
}

} // namespace

TFormCC2AndPreWire::TFormCC2AndPreWire(QWidget* parent) : QDialog(parent)
{
    QVBoxLayout* layout =
        SetUpAccountDialog(this, QString::fromUtf8("RIZ Avivaze - Wählen Sie einen Betrag aus!"));
    LHeader = MakeHeading(this, QString());
    LHeader->setContentsMargins(12, 4, 12, 4);
    layout->addWidget(LHeader);
    Notebook = new QStackedWidget(this);
    // UpdateView picks the page by casting l.Page to an index, so these three pages must stay in
    // this order.
    Notebook->addWidget(BuildSelectAmount());
    Notebook->addWidget(BuildPreWire());
    Notebook->addWidget(BuildCC2());
    layout->addWidget(Notebook);

    // UpdateView rewrites EAmount only when the logic's text differs. Once field and logic agree,
    // this handler stops re-triggering itself, and the cursor is not reset while typing.
    connect(EAmount, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_logic.AmountChange(FromQString(text));
        UpdateView();
    });
    connect(BtnNext, &QPushButton::clicked, this, &TFormCC2AndPreWire::BtnNextClick);
    // Cancel here and Close on the transfer page both just reject; only card OK can accept.
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnPreWireBack, &QPushButton::clicked, this, &TFormCC2AndPreWire::BtnBackClick);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnCardBack, &QPushButton::clicked, this, &TFormCC2AndPreWire::BtnBackClick);
    connect(BtnCardOK, &QPushButton::clicked, this, &TFormCC2AndPreWire::BtnCardOKClick);
}

QWidget* TFormCC2AndPreWire::BuildSelectAmount()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("SelectAmount"));
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(12, 4, 12, 4);
    auto* amountRow = new QHBoxLayout();
    amountRow->addWidget(Label(page, QStringLiteral("Betrag:")));
    EAmount = new QLineEdit(page);
    // Five characters at most, right-aligned like the figures below.
    EAmount->setMaxLength(5);
    EAmount->setFixedWidth(60);
    EAmount->setAlignment(Qt::AlignRight);
    amountRow->addWidget(EAmount);
    amountRow->addWidget(Label(page, QStringLiteral("Euro")));
    // Shown only in card mode; UpdateView toggles it.
    LMinimum = Label(page, QStringLiteral("(mind. 5 Euro)"));
    amountRow->addWidget(LMinimum);
    amountRow->addStretch();
    v->addLayout(amountRow);
    LAmountHint = Label(page, QString());
    LAmountHint->setWordWrap(true);
    // Hidden until the logic supplies a hint; UpdateView shows it exactly when that text is
    // non-empty.
    LAmountHint->setVisible(false);
    v->addWidget(LAmountHint);

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(10);
    // All eight figures must exist before line() places them, since it takes the pointers as
    // arguments.
    for (TValueField*& figure : LFigures)
        figure = Figure(page);
    // Each line's caption names its value; the percentage beside it is named "<caption> in
    // Prozent", and both are described by the unit.
    const auto line = [&](int row, const QString& caption, TValueField* percentage,
                          TValueField* value) {
        QLabel* label = Label(page, caption);
        QLabel* unit = Label(page, QStringLiteral("Credits"));
        grid->addWidget(label, row, 0);
        if (percentage) {
            grid->addWidget(percentage, row, 1);
            percentage->setAccessibleName(
                ToQString(Format(LoadStr(53000), FromQString(WithoutColon(caption)))));
        }
        grid->addWidget(value, row, 2);
        grid->addWidget(unit, row, 3);
        // The caption is the buddy of the value, not of the percentage, so its mnemonic leads to
        // the amount of credits.
        label->setBuddy(value);
        value->setAccessibleDescription(unit->text());
        return std::array<QWidget*, 4>{label, percentage, value, unit};
    };
    line(0, QStringLiteral("Credits (20 Credits pro Euro):"), nullptr, LFigures[0]);
    line(1, QStringLiteral("Euro-Rabatt (2 DM statt 1,95583 DM pro Euro):"), nullptr, LFigures[1]);
    // Kept so that UpdateView can strike this line through in card mode.
    LTransferLine = line(2, QString::fromUtf8("Überweisungsrabatt:"), LFigures[2], LFigures[3]);
    line(3, QStringLiteral("Mengenrabatt:"), LFigures[4], LFigures[5]);
    auto* rule = new QFrame(page);
    rule->setFrameShape(QFrame::HLine);
    // The rule spans all four columns, between the discount lines and the totals.
    grid->addWidget(rule, 4, 0, 1, 4);
    // The total as a percentage too: the figure the credits page promises ("ab ...% mehr!").
    LExtraPercentage = Figure(page);
    line(5, QStringLiteral("Rabatt gesamt:"), LExtraPercentage, LFigures[6]);
    line(6, QStringLiteral("Credits gesamt:"), nullptr, LFigures[7]);
    // Only the total credits are bold, the figure the user ends up with.
    QFont bold = LFigures[7]->font();
    bold.setBold(true);
    LFigures[7]->setFont(bold);
    // Spare width goes to the captions' column, so the figure and unit columns stay narrow.
    grid->setColumnStretch(0, 1);
    v->addLayout(grid);
    v->addStretch();
    BtnNext = new QPushButton(QStringLiteral("Weiter..."), page);
    // Default button, so Enter in the amount field moves to the next page when the logic has
    // enabled it.
    BtnNext->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Abbrechen"), page);
    v->addLayout(ButtonRow(BtnNext, BtnCancel));
    return page;
}

QWidget* TFormCC2AndPreWire::BuildPreWire()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("PreWire"));
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(12, 4, 12, 4);
    v->addWidget(MakeNote(
        page, QString::fromUtf8(
                  "Überweisen Sie den Betrag mit diesen Angaben.  Die Credits werden Ihrem Konto "
                  "gutgeschrieben, sobald Ihre Zahlung bei uns eingegangen ist.")));
    auto* form = new QGridLayout();
    form->setVerticalSpacing(2);
    // All eight boxes must exist before field() places them under their captions.
    for (TValueField*& box : LTransfer)
        box = TransferBox(page);
    // Each box under its caption, which names it.
    const auto field = [&](int row, int column, const QString& caption, TValueField* box,
                           int span = 1) {
        QLabel* label = Label(page, caption);
        form->addWidget(label, row, column, 1, span);
        // The box goes in the row below its caption, with the same span, which is why the callers
        // step rows by two.
        form->addWidget(box, row + 1, column, 1, span);
        label->setBuddy(box);
    };
    field(0, 0, QString::fromUtf8("Empfänger:"), LTransfer[0], 3);
    field(2, 0, QString::fromUtf8("Konto-Nr. des Empfängers:"), LTransfer[1]);
    field(2, 1, QStringLiteral("Bankleitzahl:"), LTransfer[2], 2);
    field(4, 0, QStringLiteral("bei (Kreditinstitut):"), LTransfer[3], 3);
    field(6, 1, QString::fromUtf8("Währung:"), LTransfer[4]);
    field(6, 2, QStringLiteral("Betrag:"), LTransfer[5]);
    field(8, 0, QStringLiteral("Verwendungszweck:"), LTransfer[6], 3);
    // The purpose's second line sits at row 10, straight under the first purpose box, with no
    // label above it.
    form->addWidget(LTransfer[7], 10, 0, 1, 3);
    // The purpose's second line has no caption of its own.
    LTransfer[7]->setAccessibleName(LoadQStr(53001));
    v->addLayout(form);
    v->addStretch();
    BtnPreWireBack = new QPushButton(QString::fromUtf8("Zurück"), page);
    // Close rejects like Cancel: the transfer page ends the dialog without accepting it.
    BtnClose = new QPushButton(QString::fromUtf8("Schließen"), page);
    v->addLayout(ButtonRow(BtnPreWireBack, BtnClose));
    return page;
}

QWidget* TFormCC2AndPreWire::BuildCC2()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("CC2"));
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(12, 4, 12, 4);
    auto* grid = new QGridLayout();
    // Amount and credits are only displayed here; UpdateView fills them from CardAmount and
    // CardCredits.
    LCardAmount = new TValueField(page, false);
    LCardCredits = new TValueField(page, false);
    CBCardType = new QComboBox(page);
    // The purchase takes VISA and MasterCard; the first is chosen.
    FillCardTypes(*CBCardType, "<VISA><MC>");
    CBCardType->setCurrentIndex(0);
    ECardNumber = new QLineEdit(page);
    ECardNumber->setMaxLength(20);
    ECardOwner = new QLineEdit(page);
    ECardOwner->setMaxLength(200);
    EExpMonth = new QLineEdit(page);
    EExpMonth->setMaxLength(2);
    EExpMonth->setFixedWidth(32);
    FitFieldWidth(EExpMonth, 2);
    EExpYear = new QLineEdit(page);
    EExpYear->setMaxLength(4);
    EExpYear->setFixedWidth(48);
    FitFieldWidth(EExpYear, 4);
    new TExpiryFields(EExpMonth, EExpYear);
    auto* expiry = new QHBoxLayout();
    expiry->addWidget(EExpMonth);
    expiry->addWidget(Label(page, QStringLiteral("/")));
    expiry->addWidget(EExpYear);
    expiry->addWidget(Label(page, QStringLiteral("(MM / JJJJ)")));
    EExpYear->setAccessibleName(LoadQStr(53020));
    expiry->addStretch();
    QLabel* amount = Label(page, QStringLiteral("Betrag:"));
    // Only amount and credits get buddies; the other captions point at no control.
    amount->setBuddy(LCardAmount);
    grid->addWidget(amount, 0, 0);
    grid->addWidget(LCardAmount, 0, 1);
    QLabel* credits = Label(page, QStringLiteral("Credits:"));
    credits->setBuddy(LCardCredits);
    grid->addWidget(credits, 1, 0);
    grid->addWidget(LCardCredits, 1, 1);
    grid->addWidget(Label(page, QStringLiteral("Kartentyp:")), 2, 0);
    grid->addWidget(CBCardType, 2, 1);
    grid->addWidget(Label(page, QStringLiteral("Kreditkartennummer:")), 3, 0);
    grid->addWidget(ECardNumber, 3, 1);
    grid->addWidget(Label(page, QStringLiteral("Name auf der Karte:")), 4, 0);
    grid->addWidget(ECardOwner, 4, 1);
    grid->addWidget(Label(page, QStringLiteral("Ablaufdatum:")), 5, 0);
    grid->addLayout(expiry, 5, 1);
    grid->setColumnStretch(1, 1);
    v->addLayout(grid);
    v->addStretch();
    BtnCardBack = new QPushButton(QString::fromUtf8("Zurück"), page);
    BtnCardOK = new QPushButton(QStringLiteral("OK"), page);
    v->addLayout(ButtonRow(BtnCardBack, BtnCardOK));
    return page;
}

int TFormCC2AndPreWire::Execute(TCC2AndPreWire::TMode mode)
{
    // The mode must reach the logic and the view before Exec. isVisible() is still false at this
    // point, so this first update moves no focus.
    m_logic.Show(mode);
    UpdateView();
    return DialogDriver::Exec(*this, "TFormCC2AndPreWire");
}

QString TFormCC2AndPreWire::PageName() const
{
    // One of the object names set in the three Build methods.
    return Notebook->currentWidget()->objectName();
}

void TFormCC2AndPreWire::UpdateView()
{
    const TCC2AndPreWire& l = m_logic;
    LHeader->setText(ToQString(l.HeaderText()));
    // Worked out before the index is set, so it tells whether this update turns the page; only
    // then does the focus move at the end.
    const bool turned = Notebook->currentIndex() != static_cast<int>(l.Page);
    Notebook->setCurrentIndex(static_cast<int>(l.Page));
    // Comparing first keeps the cursor and avoids a needless textChanged while the user types.
    if (FromQString(EAmount->text()) != l.AmountText)
        EAmount->setText(ToQString(l.AmountText));
    // An empty style sheet removes the red border once the amount is valid again.
    EAmount->setStyleSheet(l.AmountInvalid ? QStringLiteral("QLineEdit { border: 2px solid red; }")
                                           : QString());
    // Filled by position: FigureTexts[i] goes to LFigures[i].
    for (std::size_t i = 0; i < LFigures.size(); ++i)
        LFigures[i]->setText(ToQString(l.FigureTexts[i]));
    LExtraPercentage->setText(ToQString(ExtraPercentageText(l.Figures)));
    BtnNext->setEnabled(l.BtnNextEnabled);
    LAmountHint->setText(ToQString(l.AmountHint));
    LAmountHint->setVisible(!l.AmountHint.empty());
    // A card payment has no transfer discount: its line is struck through in gray.
    const bool card = l.Mode == TCC2AndPreWire::mdCC2;
    // All four pointers are set, since the transfer line was built with a percentage.
    for (QWidget* label : LTransferLine) {
        QFont font = label->font();
        font.setStrikeOut(card);
        label->setFont(font);
        SetTextTone(label, card ? TTextTone::Muted : TTextTone::Plain);
    }
    LMinimum->setVisible(card);

    const TTransferForm& t = l.Transfer;
    // Same order as LTransfer, from recipient to second purpose line, so index i of one fills box
    // i of the other.
    const std::string transfer[] = {t.Recipient, t.AccountNumber, t.BankCode, t.Bank,
                                    t.Currency,  t.Amount,        t.Purpose1, t.Purpose2};
    for (std::size_t i = 0; i < LTransfer.size(); ++i)
        LTransfer[i]->setText(ToQString(transfer[i]));
    LCardAmount->setText(ToQString(l.CardAmount));
    LCardCredits->setText(ToQString(l.CardCredits));
    // The button that turned the page is hidden with its page: the focus goes to the new page's
    // first control, where a keyboard user goes on (step 2's recipient), not to the window.
    if (turned && isVisible())
        FocusFirstOf(Notebook->currentWidget());
}

void TFormCC2AndPreWire::BtnNextClick()
{
    m_logic.BtnNextClick();
    UpdateView();
}

void TFormCC2AndPreWire::BtnBackClick()
{
    m_logic.BtnBackClick();
    UpdateView();
}

void TFormCC2AndPreWire::BtnCardOKClick()
{
    // The combo box's visible text goes in as the card type. accept() happens only when the
    // logic's CardOK returns true; otherwise the page stays open for corrections.
    if (m_logic.CardOK(FromQString(CBCardType->currentText()), FromQString(ECardNumber->text()),
                       FromQString(ECardOwner->text()), FromQString(EExpMonth->text()),
                       FromQString(EExpYear->text())))
        accept();
}

} // namespace riz
