// Another program's window that covers the client's on the desktop of tests/shell/
// test_desktop.cpp, and the launcher a user starts the client from: it asks the compositor for
// an activation token, as a dock or a menu does before it starts a program. Lines on its
// standard input: "token" prints "token <value>" (Wayland; empty elsewhere), "front" brings
// the window to the front; it prints "ready" once its window is on the screen.
#include "widgets/windowactivation.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("riz-test-cover"));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Ein anderes Programm"));
    window.setStyleSheet(QStringLiteral("background: #6b6b6b;"));
    // The whole screen on X11; under sway a tab beside the client's window, in front of it.
    window.resize(1024, 768);
    window.move(0, 0);
    window.show();
    QTimer ready;
    ready.setInterval(20);
    QObject::connect(&ready, &QTimer::timeout, [&] {
        if (window.windowHandle() && window.windowHandle()->isExposed()) {
            ready.stop();
            std::cout << "ready" << std::endl;
        }
    });
    ready.start();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, static_cast<size_t>(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line == "token")
                std::cout << "token " << riz::RequestActivationToken(&window) << std::endl;
            else if (line == "front")
                riz::ActivateWindow(&window);
        }
    });
    return app.exec();
}
