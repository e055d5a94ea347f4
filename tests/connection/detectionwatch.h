#pragma once

#include "connection/formautodetectinternetconnection.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>

#include <functional>
#include <string>
#include <vector>

namespace riz::test {

// Lets the event loop run until the condition holds. The limit only keeps a broken test from
// hanging; nothing is measured.
inline bool WaitUntil(const std::function<bool()>& condition, int limitMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

inline std::vector<std::string> LogLines(const TFormAutoDetectInternetConnection& form)
{
    std::vector<std::string> lines;
    const QString text = form.MemoLog->toPlainText();
    if (!text.isEmpty())
        for (const QString& line : text.split(QLatin1Char('\n')))
            lines.push_back(FromQString(line));
    return lines;
}

// The next detection dialog: what it showed when it closed, and an action run once it is up
// (none: the search runs by itself).
struct DetectionWatch
{
    std::vector<std::string> log;
    std::string result;
    bool shown = false;

    void Arm(std::function<void(TFormAutoDetectInternetConnection&)> drive = {})
    {
        DialogDriver::Push("TFormAutoDetectInternetConnection", [this, drive](QDialog& d) {
            auto& form = static_cast<TFormAutoDetectInternetConnection&>(d);
            shown = true;
            QObject::connect(&form, &QDialog::finished, &form, [this, &form] {
                log = LogLines(form);
                result = FromQString(form.LResult->text());
            });
            if (drive)
                drive(form);
        });
    }
};

// The log lines of the steps.
inline std::string Line(int id)
{
    return LoadStr(id);
}
inline std::string Line(int id, int port)
{
    return Format(LoadStr(id), port);
}
inline std::string Line(int id, const std::string& host, int port)
{
    return Format(LoadStr(id), host, port);
}

} // namespace riz::test
