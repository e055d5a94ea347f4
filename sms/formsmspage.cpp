#include "sms/formsmspage.h"

#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/textfit.h"
#include "widgets/accessiblewindows.h"
#include "widgets/dateedit.h"
#include "widgets/linklabel.h"
#include "widgets/themecolours.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTimeEdit>
#include <algorithm>

namespace riz {
namespace {

TFormSMSPage* g_page = nullptr;

// The page holds line breaks as CR LF, as the service counts them; the field as "\n". The
// field's text with its line breaks as the page holds them (still before the code page).
QString MessageLines(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

QString MessageToField(const std::string& text)
{
    QString field = ToQString(text);
    field.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return field;
}

template <typename W> W* Place(W* widget, int x, int y, int width, int height)
{
    widget->setGeometry(x, y, width, height);
    return widget;
}

QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y, int width)
{
    return Place(new QLabel(text, parent), x, y, width, 16);
}

// A "?" or "Was nun?" link that shows a text of the page.
QLabel* MakeLink(QWidget* parent, const QString& text, int x, int y, int width)
{
    return Place(new TLinkLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(text), parent), x, y,
                 width, 16);
}

void Show(QWidget* widget, const TControlState& state)
{
    widget->setEnabled(state.Enabled);
    // A widget of a page not on show yet must not be shown on its own.
    if (widget->isVisibleTo(widget->parentWidget()) != state.Visible)
        widget->setVisible(state.Visible);
}

void ShowText(QLabel* label, const TControlState& state)
{
    Show(label, state);
    const QString text = ToQString(state.Text);
    // The same text keeps the Alt letter the window gave it.
    if (WithoutMnemonic(label->text()) != text) {
        label->setText(text);
        if (label->buddy())
            RefreshMnemonics(label);
    }
}

void ShowText(QAbstractButton* button, const TControlState& state)
{
    Show(button, state);
    const QString text = ToQString(state.Text);
    if (WithoutMnemonic(button->text()) != text) {
        button->setText(text);
        RefreshMnemonics(button);
    }
}

void ShowCheck(QAbstractButton* button, const TControlState& state)
{
    Show(button, state);
    if (button->isChecked() != state.Checked)
        button->setChecked(state.Checked);
}

void ShowLineEdit(QLineEdit* edit, const TControlState& state)
{
    Show(edit, state);
    // Only what changed: setting the limit sets the text again, which loses the selection.
    // The limit first: a text longer than the old limit would be cut.
    const int limit = state.MaxLength > 0 ? state.MaxLength : 32767;
    if (edit->maxLength() != limit)
        edit->setMaxLength(limit);
    if (FromQString(edit->text()) != state.Text)
        edit->setText(ToQString(state.Text)); // the cursor goes to the end
    if (edit->isReadOnly() != state.ReadOnly)
        edit->setReadOnly(state.ReadOnly);
    SetFieldLooksInactive(edit, !state.WindowColour);
}

} // namespace

TFormSMSPage* FormSMSPage()
{
    return g_page;
}

TFormSMSPage::TFormSMSPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FormSMSPage"));

    // Receiver, sender and the stack on the left; the buttons, options and send time on the
    // right.
    BtnTo = Place(new QPushButton(QStringLiteral(" An...   "), this), 8, 8, 72, 24);
    EReceiver = Place(new QLineEdit(this), 86, 9, 272, 22);
    MakeLabel(this, QStringLiteral("Von:"), 8, 42, 34);
    RBMySelf = Place(new QRadioButton(this), 44, 40, m_page.RBMySelf.Width, 20);
    LWhatNow = MakeLink(this, QStringLiteral("Was nun?"), 264, 42, 70);
    RBOtherSender = Place(new QRadioButton(QStringLiteral("Text:"), this), 44, 62, 56, 20);
    EOtherSender = Place(new QLineEdit(this), 102, 61, 150, 22);

    Notebook = Place(new QStackedWidget(this), 8, 88, 350, 226);
    for (const char* name : {"sms", "logo", "ringtone"}) {
        auto* page = new QWidget(Notebook);
        page->setObjectName(QLatin1String(name));
        Notebook->addWidget(page);
    }
    BuildPageSMS(StackPage("sms"));

    BtnSend = Place(new QPushButton(this), 370, 8, 83, 24);
    BtnReset = Place(new QPushButton(QStringLiteral("Felder leeren"), this), 458, 8, 83, 24);
    CBDontCutLastWord =
        Place(new QCheckBox(QStringLiteral("SMS formatieren"), this), 370, 42, 140, 20);
    LHelpDontCutLastWord = MakeLink(this, QStringLiteral("?"), 526, 44, 14);
    CBFree = Place(new QCheckBox(this), 370, 64, 18, 20);
    LFree = MakeLabel(this, QString(), 390, 66, 130);
    LHelpFree = MakeLink(this, QStringLiteral("?"), 526, 66, 14);
    CBQueue = Place(new QCheckBox(QStringLiteral("Offline schreiben"), this), 370, 86, 150, 20);
    LHelpQueue = MakeLink(this, QStringLiteral("?"), 526, 88, 14);
    MakeLabel(this, QStringLiteral("Versand:"), 370, 116, 100);
    RBNow = Place(new QRadioButton(QStringLiteral("jetzt"), this), 370, 134, 80, 20);
    RBLater = Place(new QRadioButton(QStringLiteral("später:"), this), 370, 157, 66, 20);
    DSendDate =
        Place(new TDateEdit(TYearRule::Future, QStringLiteral("später:"), this), 438, 156, 103, 22);
    TSendTime = Place(new QTimeEdit(this), 438, 182, 103, 22);
    TSendTime->setDisplayFormat(QStringLiteral("HH:mm"));
    BtnSendQueue = Place(new QPushButton(QStringLiteral("Lager senden"), this), 370, 220, 96, 24);
    MakeLabel(this, QStringLiteral("Lager:"), 472, 224, 40);
    LQueueCount = MakeLabel(this, QString(), 512, 224, 29);
    BtnOrganizer = Place(new QPushButton(QStringLiteral("Organizer"), this), 370, 252, 83, 24);
    BtnSMSStatement = Place(new QPushButton(QStringLiteral("Kontostand"), this), 458, 252, 83, 24);

    // Each pair of radio buttons is a group of its own: the sender, and the send time. As
    // groups (not as four buttons of one parent) they are radio buttons to a screen reader,
    // and the arrow keys move within a pair.
    for (const auto& [first, second] : {std::pair{RBMySelf, RBOtherSender}, {RBNow, RBLater}}) {
        auto* group = new QButtonGroup(this);
        group->addButton(first);
        group->addButton(second);
    }

    NameControls();
    Connect();
    g_page = this;
    UpdateView();
}

TFormSMSPage::~TFormSMSPage()
{
    if (g_page == this)
        g_page = nullptr;
}

void TFormSMSPage::BuildPageSMS(QWidget* page)
{
    QLabel* message = MakeLabel(page, QStringLiteral("Nachricht:"), 0, 0, 100);
    MMessage = Place(new QPlainTextEdit(page), 0, 16, 350, 128);
    message->setBuddy(MMessage);
    MMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MMessage->setTabChangesFocus(true);
    MakeLabel(page, QStringLiteral("Noch übrig:"), 0, 150, 72);
    LLeft = MakeLabel(page, QString(), 74, 150, 34);
    MakeLabel(page, QStringLiteral("Anzahl SMS:"), 116, 150, 76);
    LSMSCount = MakeLabel(page, QString(), 194, 150, 34);
    LCost = MakeLabel(page, QString(), 0, 170, 350);
    BtnLogos = Place(new QPushButton(QStringLiteral("Logos"), page), 0, 196, 80, 24);
    BtnSounds = Place(new QPushButton(QStringLiteral("Töne"), page), 86, 196, 80, 24);
    BtnTexts = Place(new QPushButton(QStringLiteral("Texte"), page), 172, 196, 80, 24);
}

QWidget* TFormSMSPage::StackPage(const std::string& name) const
{
    return Notebook->findChild<QWidget*>(QString::fromStdString(name), Qt::FindDirectChildrenOnly);
}

void TFormSMSPage::NameControls()
{
    // Fields without a label of their own beside them, named as a screen reader should say
    // them; the "?" links by what they explain, and the options by their help texts.
    EReceiver->setAccessibleName(LoadQStr(53004));
    EOtherSender->setAccessibleName(LoadQStr(53005));
    CBFree->setAccessibleName(LoadQStr(53006));
    DSendDate->setAccessibleName(LoadQStr(53007));
    TSendTime->setAccessibleName(LoadQStr(53008));
    LWhatNow->setAccessibleName(LoadQStr(53009));
    LHelpDontCutLastWord->setAccessibleName(LoadQStr(53010));
    LHelpFree->setAccessibleName(LoadQStr(53011));
    LHelpQueue->setAccessibleName(LoadQStr(53012));
    CBDontCutLastWord->setAccessibleDescription(LoadQStr(30902));
    CBFree->setAccessibleDescription(LoadQStr(30903));
    CBQueue->setAccessibleDescription(LoadQStr(30904));
    // Alt+S and Ctrl+Enter send from anywhere on the page; the button says so.
    BtnSend->setToolTip(QStringLiteral("Alt+S oder Strg+Eingabe"));
    KeepWithoutMnemonic(BtnSend); // Alt+S is the window's
}

void TFormSMSPage::Connect()
{
    const auto click = [this](QAbstractButton* button, void (TSMSPage::*handler)()) {
        connect(button, &QAbstractButton::clicked, this,
                [this, handler] { Handle([this, handler] { (m_page.*handler)(); }); });
    };
    click(BtnTo, &TSMSPage::BtnToClick);
    click(BtnSend, &TSMSPage::BtnSendClick);
    click(BtnReset, &TSMSPage::BtnResetClick);
    click(BtnSendQueue, &TSMSPage::BtnSendQueueClick);
    click(BtnOrganizer, &TSMSPage::BtnOrganizerClick);
    click(BtnSMSStatement, &TSMSPage::BtnSMSStatementClick);
    click(BtnLogos, &TSMSPage::BtnLogosClick);
    click(BtnSounds, &TSMSPage::BtnSoundsClick);
    click(BtnTexts, &TSMSPage::BtnTextsClick);

    const auto link = [this](QLabel* label, void (TSMSPage::*handler)()) {
        connect(label, &QLabel::linkActivated, this,
                [this, handler] { Handle([this, handler] { (m_page.*handler)(); }); });
    };
    link(LHelpDontCutLastWord, &TSMSPage::LHelpDontCutLastWordClick);
    link(LHelpFree, &TSMSPage::LHelpFreeClick);
    link(LHelpQueue, &TSMSPage::LHelpQueueClick);
    link(LWhatNow, &TSMSPage::LWhatNowClick);

    // Radio buttons: the one clicked is checked, its partner not, then the pair's handler.
    const auto radio = [this](QRadioButton* button, TControlState TSMSPage::*checked,
                              TControlState TSMSPage::*partner, void (TSMSPage::*handler)()) {
        connect(button, &QAbstractButton::clicked, this, [this, checked, partner, handler] {
            Handle([this, checked, partner, handler] {
                (m_page.*checked).Checked = true;
                (m_page.*partner).Checked = false;
                (m_page.*handler)();
            });
        });
    };
    radio(RBMySelf, &TSMSPage::RBMySelf, &TSMSPage::RBOtherSender, &TSMSPage::RBOtherSenderClick);
    radio(RBOtherSender, &TSMSPage::RBOtherSender, &TSMSPage::RBMySelf,
          &TSMSPage::RBOtherSenderClick);
    radio(RBNow, &TSMSPage::RBNow, &TSMSPage::RBLater, &TSMSPage::RBSendTimeClick);
    radio(RBLater, &TSMSPage::RBLater, &TSMSPage::RBNow, &TSMSPage::RBSendTimeClick);

    // Check boxes: the new state, then the box's handler.
    const auto check = [this](QCheckBox* box, TControlState TSMSPage::*state,
                              void (TSMSPage::*handler)()) {
        connect(box, &QAbstractButton::clicked, this, [this, state, handler](bool checked) {
            Handle([this, state, handler, checked] {
                (m_page.*state).Checked = checked;
                (m_page.*handler)();
            });
        });
    };
    check(CBDontCutLastWord, &TSMSPage::CBDontCutLastWord, &TSMSPage::MMessageChange);
    check(CBFree, &TSMSPage::CBFree, &TSMSPage::CBFreeClick);
    check(CBQueue, &TSMSPage::CBQueue, &TSMSPage::CBQueueClick);

    connect(MMessage, &QPlainTextEdit::textChanged, this, &TFormSMSPage::MessageTyped);
    connect(EReceiver, &QLineEdit::textEdited, this, [this](const QString& text) {
        Handle([this, &text] { m_page.SetReceiverText(FromQString(text)); });
    });
    connect(EOtherSender, &QLineEdit::textEdited, this, [this](const QString& text) {
        Handle([this, &text] { m_page.SetSenderText(FromQString(text)); });
    });
    connect(DSendDate, &TDateEdit::dateChanged, this, &TFormSMSPage::SendTimeEdited);
    // The send refuses a date field that holds no date, naming it.
    connect(DSendDate, &QLineEdit::textEdited, this, [this] {
        m_page.SendDateUnread =
            DSendDate->IsRead() ? std::string() : FromQString(DSendDate->text());
    });
    connect(TSendTime, &QTimeEdit::timeChanged, this, &TFormSMSPage::SendTimeEdited);

    EReceiver->installEventFilter(this);
    EOtherSender->installEventFilter(this);
    LFree->installEventFilter(this);
    // Receivers, sender and message show at once what will be sent (and counted); letters of
    // the message that go as "?" stay until the send asks about them.
    FitTypedMessage(MMessage);
    FitTypedText(this);
}

bool TFormSMSPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EReceiver && event->type() == QEvent::FocusOut) {
        // Leaving the field for another control of the program; not the window losing the
        // focus (another program, a message box, a menu), after which the focus comes back.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            Handle([this] { m_page.ReceiverExit(); });
    } else if (watched == EOtherSender && event->type() == QEvent::MouseButtonPress) {
        Handle([this] { m_page.EOtherSenderClick(); });
    } else if (watched == EOtherSender && event->type() == QEvent::KeyPress) {
        Handle([this] { m_page.EOtherSenderKeyPress(); });
    } else if (watched == LFree && event->type() == QEvent::MouseButtonPress &&
               CBFree->isEnabled()) {
        // The label is the check box's caption.
        CBFree->click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFormSMSPage::MessageTyped()
{
    const QString typed = MessageLines(MMessage->toPlainText());
    m_shownMessage = FromQString(typed);
    Handle([this, &typed] { m_page.MessageEdited(m_shownMessage, typed); });
}

void TFormSMSPage::SendTimeEdited()
{
    // The field shows hours and minutes: what it shows is the time chosen, without the seconds
    // of the value it was given.
    const QTime time = TSendTime->time();
    m_page.ChooseSendDateTime(
        FromQDateTime(QDateTime(DSendDate->date(), QTime(time.hour(), time.minute()))));
    m_shownSendDateTime = m_page.SendDateTime;
}

void TFormSMSPage::UpdateView()
{
    const TSMSPage& p = m_page;
    Show(BtnTo, p.BtnTo);
    ShowLineEdit(EReceiver, p.EReceiver);
    ShowText(BtnSend, p.BtnSend);
    Show(BtnReset, p.BtnReset);
    Show(BtnSendQueue, p.BtnSendQueue);
    ShowText(LQueueCount, p.LQueueCount);
    Show(BtnOrganizer, p.BtnOrganizer);
    Show(BtnSMSStatement, p.BtnSMSStatement);

    ShowText(RBMySelf, p.RBMySelf);
    RBMySelf->resize(p.RBMySelf.Width, RBMySelf->height());
    ShowCheck(RBMySelf, p.RBMySelf);
    ShowCheck(RBOtherSender, p.RBOtherSender);
    ShowLineEdit(EOtherSender, p.EOtherSender);
    Show(LWhatNow, p.LWhatNow);

    Notebook->setCurrentWidget(StackPage(p.StackPage));
    if (p.MMessage.Text != m_shownMessage) {
        // Set by the page (cut at its limit, restored, emptied): keep the cursor where it was.
        const int position = MMessage->textCursor().position();
        const QSignalBlocker block(MMessage);
        MMessage->setPlainText(MessageToField(p.MMessage.Text));
        QTextCursor cursor = MMessage->textCursor();
        cursor.setPosition(std::min(position, static_cast<int>(MMessage->toPlainText().size())));
        MMessage->setTextCursor(cursor);
        m_shownMessage = p.MMessage.Text;
    }
    Show(MMessage, p.MMessage);
    ShowText(LLeft, p.LLeft);
    ShowText(LSMSCount, p.LSMSCount);
    ShowText(LCost, p.LCost);
    Show(BtnLogos, p.BtnLogos);
    Show(BtnSounds, p.BtnSounds);
    Show(BtnTexts, p.BtnTexts);

    ShowCheck(CBDontCutLastWord, p.CBDontCutLastWord);
    ShowCheck(CBFree, p.CBFree);
    ShowText(LFree, p.LFree);
    ShowCheck(CBQueue, p.CBQueue);

    ShowCheck(RBNow, p.RBNow);
    ShowCheck(RBLater, p.RBLater);
    Show(DSendDate, p.DSendDate);
    Show(TSendTime, p.TSendTime);
    if (p.SendDateTime != m_shownSendDateTime) {
        const QDateTime when = ToQDateTime(p.SendDateTime);
        const QSignalBlocker blockDate(DSendDate);
        const QSignalBlocker blockTime(TSendTime);
        DSendDate->setDate(when.date());
        TSendTime->setTime(when.time());
        m_shownSendDateTime = p.SendDateTime;
        m_page.SendDateUnread.clear();
    }
    if (p.Hooks().PageEdited)
        p.Hooks().PageEdited();
}

void TFormSMSPage::RefreshSMSPage()
{
    Handle([this] { m_page.RefreshSMSPage(); });
}

void TFormSMSPage::ResetSMSPage()
{
    Handle([this] { m_page.ResetSMSPage(); });
}

void TFormSMSPage::BtnSendClick()
{
    Handle([this] { m_page.BtnSendClick(); });
}

} // namespace riz
