/*
 * Wraps TConnectionDetection in a modal dialog. The detection appends its log lines to MemoLog and
 * calls Found or NothingFound. Found accepts the dialog; NothingFound leaves it open with the
 * result text and "Wiederholen". m_closeAllowed is false while a search runs and after
 * NothingFound; only Found and "Abbruch" set it, and closeEvent and reject check it. showEvent
 * starts the first search, and TimerAnim moves the bar until a result comes.
 * AutoConfigureConnection hands copies of AppParam's proxy and port to the search and stores them
 * only when the dialog was accepted.
 */
#include "connection/formautodetectinternetconnection.h"

#include "account/accountui.h"
#include "connection/connectiondetection.h"
#include "data/appparam.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"
#include "widgets/themecolours.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace riz {

TFormAutoDetectInternetConnection::TFormAutoDetectInternetConnection(
    const std::string& url, const std::string& expected, TProxyInfo& proxy, int& port,
    const TProxySourceEnvironment& sources, QWidget* parent)
    : QDialog(parent),
      m_detection(std::make_unique<TConnectionDetection>(url, expected, proxy, port, sources))
{
    QVBoxLayout* layout = SetUpAccountDialog(
        this, QStringLiteral("Automatische Konfiguration der Internetverbindung"));
    // No buttons in the frame: the search ends by itself or with "Abbruch".
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* body = new QVBoxLayout();
    body->setContentsMargins(8, 0, 8, 0);
    MemoLog = new QPlainTextEdit(this);
    MemoLog->setAccessibleName(LoadQStr(53041));
    MemoLog->setReadOnly(true);
    MemoLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoLog->setMinimumHeight(150);
    body->addWidget(MemoLog);
    LResult = new QLabel(this);
    LResult->setWordWrap(true);
    QFont bold = LResult->font();
    bold.setBold(true);
    LResult->setFont(bold);
    SetTextTone(LResult, TTextTone::Warning);
    body->addWidget(LResult);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    BtnRetry = new QPushButton(QStringLiteral("Wiederholen"), this);
    BtnAbort = new QPushButton(QStringLiteral("Abbruch"), this);
    buttons->addWidget(BtnRetry);
    buttons->addWidget(BtnAbort);
    body->addLayout(buttons);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setRange(0, 100);
    ProgressBar->setTextVisible(false);
    body->addWidget(ProgressBar);
    layout->addLayout(body);
    // As wide as the logo strip.
    setFixedWidth(640);

    // The bar moves 2 per tick every 150 ms, so a pass from 0 to 100 takes 50 ticks, about 7.5 s.
    TimerAnim.setInterval(kAnimMs);
    connect(&TimerAnim, &QTimer::timeout, this, [this] { TimerAnimTimer(); });
    connect(BtnRetry, &QPushButton::clicked, this, [this] { BtnRetryClick(); });
    connect(BtnAbort, &QPushButton::clicked, this, [this] { BtnAbortClick(); });
    // One line is appended per log call, in the order the steps write them.
    m_detection->OnLog = [this](const std::string& line) {
        MemoLog->appendPlainText(ToQString(line));
    };
    m_detection->OnFound = [this] { Found(); };
    m_detection->OnNothingFound = [this] { NothingFound(); };
}

TFormAutoDetectInternetConnection::~TFormAutoDetectInternetConnection() = default;

bool TFormAutoDetectInternetConnection::Detect(const std::string& url, const std::string& expected,
                                               TProxyInfo& proxy, int& port)
{
    // The proxy and port references go down to the detection, which writes them during the steps.
    // So after a false result they may hold the last way tried, which is why callers pass copies.
    TFormAutoDetectInternetConnection form(url, expected, proxy, port, CurrentProxySources());
    return form.Execute() == QDialog::Accepted;
}

int TFormAutoDetectInternetConnection::Execute()
{
    return DialogDriver::Exec(*this, "TFormAutoDetectInternetConnection");
}

void TFormAutoDetectInternetConnection::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only a show the program itself causes starts a search. A show from the window system, such
    // as restoring a minimised window, would otherwise restart a search in progress.
    if (!event->spontaneous())
        Restart();
}

void TFormAutoDetectInternetConnection::Restart()
{
    ProgressBar->setValue(0);
    MemoLog->clear();
    TimerAnim.start();
    BtnRetry->hide();
    LResult->clear();
    m_closeAllowed = false;
    // Start cancels any earlier run itself, so retrying while a probe is open cannot mix two runs.
    m_detection->Start();
}

void TFormAutoDetectInternetConnection::BtnRetryClick()
{
    Restart();
}

void TFormAutoDetectInternetConnection::BtnAbortClick()
{
    // The detection is stopped before the dialog ends, so a probe answering later cannot call
    // Found on a finished dialog.
    TimerAnim.stop();
    m_detection->Cancel();
    m_closeAllowed = true;
    QDialog::reject();
}

void TFormAutoDetectInternetConnection::TimerAnimTimer()
{
    // Steps round: past the end the bar starts again from empty.
    const int next = ProgressBar->value() + 2;
    // For example, at value 100 the next value, 102, is past the maximum, so the bar goes back to
    // 0.
    ProgressBar->setValue(next > ProgressBar->maximum() ? ProgressBar->minimum() : next);
}

void TFormAutoDetectInternetConnection::Found()
{
    // This is called from inside the detection's probe callback, and accept ends the modal loop
    // with Accepted.
    TimerAnim.stop();
    m_closeAllowed = true;
    accept();
}

void TFormAutoDetectInternetConnection::NothingFound()
{
    TimerAnim.stop();
    // The detection has already stopped at its last step, so nothing needs cancelling. The full
    // bar marks the end, and m_closeAllowed stays false, leaving "Abbruch" and "Wiederholen" as
    // the ways on.
    LResult->setText(LoadQStr(50541));
    BtnRetry->show();
    ProgressBar->setValue(ProgressBar->maximum());
}

void TFormAutoDetectInternetConnection::closeEvent(QCloseEvent* event)
{
    // While a search runs or after it failed, the close request is dropped and the dialog stays
    // open.
    if (!m_closeAllowed) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape and the window manager's close end up here, so while m_closeAllowed is false they do
// nothing.
void TFormAutoDetectInternetConnection::reject()
{
    // Escape and the window manager's close end the dialog only when it may close.
    if (m_closeAllowed)
        QDialog::reject();
}

std::string EchoUrl()
{
    // The address is the current server name with text 50302 appended, so it follows whichever
    // server AppParam currently prefers.
    return "http://" + AppParam->ServerNames.CurrentServer() + LoadStr(50302);
}

bool AutoConfigureConnection()
{
    // These are copies, so a cancelled or failed search never touches AppParam.
    TProxyInfo proxy = AppParam->ProxyInfo;
    int port = AppParam->iHttpPort;
    if (!TFormAutoDetectInternetConnection::Detect(EchoUrl(), LoadStr(50303), proxy, port))
        return false;
    // Port and proxy are stored only after the dialog was accepted, and the information message
    // follows the storing.
    AppParam->SetHttpPort(port);
    AppParam->SetProxyInfo(proxy);
    MsgBox().Info(30101);
    return true;
}

} // namespace riz
