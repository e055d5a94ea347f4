// Photographs windows of the shared window list on a real display (Xvfb with a window manager,
// tools/desktop.sh): each window as the user sees it, with its frame, as a PNG.
//   layout_shots OUT_DIR [NAME_PART...]   (all windows when no name part is given)
// QT_SCALE_FACTOR=2 gives the pictures at 200 %.
#include "platform/modalhook.h"
#include "platform/strings.h"
#include "tests/support/allwindows.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace {

void Wait(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

QString FileName(const std::string& entry)
{
    QString name = QString::fromStdString(entry).toLower();
    name.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
    return name + QStringLiteral(".png");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR [NAME_PART...]\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    riz::ModalHook::SetUnattended(true, [](const riz::ModalHook::Record& r) {
        std::fprintf(stderr, "unanswered %s: %s\n", r.kind.c_str(), r.text.c_str());
    });
    riz::test::TWindowWorld world;
    int shots = 0;
    for (const riz::test::TWindowEntry& entry : riz::test::AllWindows()) {
        bool wanted = argc == 2;
        for (int i = 2; i < argc; ++i)
            wanted = wanted || entry.Name.find(argv[i]) != std::string::npos;
        if (!wanted)
            continue;
        entry.Open(world, [&](QWidget& window) {
            window.raise();
            window.activateWindow();
            // Mapped and framed by the window manager, then painted.
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 5000 &&
                   !(window.windowHandle() && window.windowHandle()->isExposed() &&
                     window.frameGeometry().height() > window.height()))
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            Wait(500);
            const QRect frame = window.frameGeometry();
            const QPixmap shot =
                window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
            const QString file = out + QLatin1Char('/') + FileName(entry.Name);
            shot.save(file);
            std::printf("%s %dx%d at %d,%d -> %s\n", entry.Name.c_str(), frame.width(),
                        frame.height(), frame.x(), frame.y(), qPrintable(file));
            ++shots;
        });
    }
    return shots > 0 ? 0 : 1;
}
