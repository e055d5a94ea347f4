#pragma once

#include "connection/proxysources.h"

#include <QDialog>
#include <QTimer>

#include <memory>
#include <string>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace riz {

class TConnectionDetection;

// The dialog of the connection search: the log of the steps, the result text when nothing
// worked, "Wiederholen" and "Abbruch", and a progress bar that moves while the search runs. It
// ends with OK as soon as a way works; it cannot be closed otherwise than by "Abbruch".
class TFormAutoDetectInternetConnection final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormAutoDetectInternetConnection)

public:
    static constexpr int kAnimMs = 150;

    TFormAutoDetectInternetConnection(const std::string& url, const std::string& expected,
                                      TProxyInfo& proxy, int& port,
                                      const TProxySourceEnvironment& sources,
                                      QWidget* parent = nullptr);
    ~TFormAutoDetectInternetConnection() override;

    // Shows the dialog; true when a way to url answered the expected text, with proxy and port
    // describing it; false when the user cancelled. Reads the sources of CurrentProxySources.
    static bool Detect(const std::string& url, const std::string& expected, TProxyInfo& proxy,
                       int& port);

    // The dialog's modal result (tests drive it through DialogDriver, kind
    // "TFormAutoDetectInternetConnection").
    int Execute();

    bool CloseAllowed() const { return m_closeAllowed; }
    TConnectionDetection& Detection() { return *m_detection; }

    QPlainTextEdit* MemoLog = nullptr;
    QLabel* LResult = nullptr;
    QPushButton* BtnRetry = nullptr;
    QPushButton* BtnAbort = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QTimer TimerAnim;

    void BtnRetryClick();
    void BtnAbortClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void Restart();
    void TimerAnimTimer();
    void Found();
    void NothingFound();

    std::unique_ptr<TConnectionDetection> m_detection;
    bool m_closeAllowed = false;
};

// The echo address of the preferred server of AppParam.
std::string EchoUrl();

// "Automatisch konfigurieren" and "Automatische Erkennung...": the search against the echo of
// the preferred server; when a way works, its port and proxy are stored in AppParam and the
// information 30101 is shown. True then.
bool AutoConfigureConnection();

} // namespace riz
