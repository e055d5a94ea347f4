/*
 * Developer aid, active only when RIZ_AVIVAZE_SCREENSHOT_DIR is set: it waits until a profile is
 * logged in and no modal dialog is open, shows the main window, and waits a settle time. It then
 * saves the window image, opens the tray menu above the menu button, saves the whole screen and
 * the menu alone, and ends the program. RunWhenLoggedInAndIdle provides the wait, polling with a
 * timer owned by the context object.
 */
#include "shell/screenshot.h"

#include "data/datamodulecust.h"

#include <QApplication>

#include "shell/formrizavivaze.h"
#include "widgets/menubutton.h"
#include "widgets/orvotrayicon.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTimer>

namespace riz {

void RunWhenLoggedInAndIdle(QObject* context, std::function<void()> action)
{
    // The timer is a child of the context, so it goes away with it if the condition never holds.
    auto* wait = new QTimer(context);
    wait->setInterval(500);
    QObject::connect(wait, &QTimer::timeout, context, [wait, action = std::move(action)] {
        if (!DataModuleCust || DataModuleCust->LoggedInEmail.empty() ||
            QApplication::activeModalWidget())
            return;
        // Stopped and deleted later before the action runs, so the action runs once; deleteLater
        // because this runs inside the timer's own signal.
        wait->stop();
        wait->deleteLater();
        action();
    });
    wait->start();
}

void ArmScreenshots(TFormRIZAvivaze& form)
{
    const QString dir = qEnvironmentVariable("RIZ_AVIVAZE_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    // An unset, non-numeric or non-positive value reads as 0 and gives 4000 ms; "2500" gives 2500.
    const int settleMs = qEnvironmentVariableIntValue("RIZ_AVIVAZE_SCREENSHOT_WAIT_MS") > 0
                             ? qEnvironmentVariableIntValue("RIZ_AVIVAZE_SCREENSHOT_WAIT_MS")
                             : 4000;
    TFormRIZAvivaze* f = &form;
    // Once the start-up sequence has logged a profile in and no dialog is open: show the
    // window and let the home page load.
    RunWhenLoggedInAndIdle(f, [f, dir, settleMs] {
        f->ShowMainWindow();
        QTimer::singleShot(settleMs, f, [f, dir] {
            f->grab().save(dir + QStringLiteral("/main-window.png"));
            // The tray menu opened from the "Menü" label, as a user would open it.
            const QPoint at = f->MenuButton()->mapToGlobal(QPoint(4, 4));
            // The y position is lowered by the menu's height so the menu ends at the button: a
            // point (100, 500) and a 300-pixel menu give (100, 200).
            f->TrayIcon()->ShowMenu(at - QPoint(0, f->PopupMenu()->sizeHint().height()));
            QTimer::singleShot(700, f, [f, dir] {
                if (QScreen* screen = QGuiApplication::primaryScreen())
                    screen->grabWindow(0).save(dir + QStringLiteral("/tray-menu.png"));
                f->PopupMenu()->grab().save(dir + QStringLiteral("/tray-menu-only.png"));
                f->PopupMenu()->close();
                f->MenuItemExitClick();
            });
        });
    });
}

} // namespace riz
