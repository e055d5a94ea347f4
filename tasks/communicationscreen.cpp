#include "tasks/communicationscreen.h"

#include "platform/strings.h"
#include "platform/trace.h"
#include "platform/widgets/msgbox.h"
#include "tasks/taskfactory.h"
#include "widgets/dialogstyle.h"
#include "widgets/windowactivation.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace riz {
namespace {
TCommunicationScreen* g_screen = nullptr;
} // namespace

TCommunicationScreen& CommunicationScreen()
{
    if (!g_screen)
        g_screen = new TCommunicationScreen();
    return *g_screen;
}

void SetCommunicationScreen(TCommunicationScreen* screen)
{
    g_screen = screen;
}

void TCommunicationScreen::SetLog(const QString& text)
{
    // The dialog keeps its size while the text fits; a text that needs more lines (a larger
    // font) makes it higher rather than being cut.
    LabelLog->setText(text);
    const int height = std::max(kLogHeight, LabelLog->heightForWidth(LabelLog->width()));
    LabelLog->setFixedHeight(height);
    setFixedSize(kWidth, kHeight + height - kLogHeight);
}

TCommunicationScreen::TCommunicationScreen(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8("Datenübertragung"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(kWidth, kHeight);
    setModal(true);
    ApplyDialogStyle(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    LabelLog = new QLabel(this);
    LabelLog->setAlignment(Qt::AlignCenter);
    LabelLog->setWordWrap(true);
    LabelLog->setFixedSize(289, kLogHeight);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 22);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setFixedSize(289, 21);
    BtnCancel = new QPushButton(QStringLiteral("A&bbrechen"), this);
    layout->addWidget(LabelLog, 0, Qt::AlignHCenter);
    layout->addWidget(ProgressBar1, 0, Qt::AlignHCenter);
    layout->addWidget(BtnCancel, 0, Qt::AlignHCenter);
    connect(BtnCancel, &QPushButton::clicked, this, &TCommunicationScreen::reject);

    m_timerAnim.setInterval(500);
    connect(&m_timerAnim, &QTimer::timeout, this, &TCommunicationScreen::TimerAnimTimer);
    m_timerStart.setInterval(1);
    m_timerStart.setSingleShot(true);
    connect(&m_timerStart, &QTimer::timeout, this, &TCommunicationScreen::TimerStartTimer);
}

TCommunicationScreen::~TCommunicationScreen()
{
    if (g_screen == this)
        g_screen = nullptr;
}

int TCommunicationScreen::Execute(int taskId)
{
    m_taskId = taskId;
    // Where the program's windows must stay where they are (a command of the command line
    // without a token, the window covered or in the tray), the runner works without showing
    // itself: a modal dialog comes in front of its parent window, and desktops give it the
    // focus, which would take it from the user's work. It is modal all the same (the window
    // takes no input meanwhile); the command's caller learns the outcome.
    const bool unseen = !WindowsMayComeForward();
    setAttribute(Qt::WA_DontShowOnScreen, unseen);
    if (unseen)
        Trace("the runner works without showing itself: the windows stay where they are");
    CenterOnScreen();
    const int result = exec() == 1 ? 1 : 2;
    setAttribute(Qt::WA_DontShowOnScreen, false);
    return result;
}

void TCommunicationScreen::CenterOnScreen()
{
    // Centred on the screen: Qt would centre it over its parent, the main window, which is
    // usually hidden in the tray or sits in a corner of the screen. A Wayland compositor
    // places the dialog itself (over its parent, or where it sees fit).
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || !CanPlaceTopLevelWindows())
        return;
    // The frame's size is known once the dialog was shown; before that it is the dialog's.
    const QRect frame = frameGeometry();
    const QSize size = frame.size().expandedTo(this->size());
    move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, screen->availableGeometry())
             .topLeft());
}

void TCommunicationScreen::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CenterOnScreen(); // again with the frame, now that the window has one
    MayClose = false;
    m_closing = false;
    SetLog(LoadQStr(50401));
    ProgressBar1->setValue(1);
    m_timerAnim.start();
    m_timerStart.start();
}

void TCommunicationScreen::hideEvent(QHideEvent* event)
{
    m_timerAnim.stop();
    m_timerStart.stop();
    MayClose = true;
    QDialog::hideEvent(event);
}

void TCommunicationScreen::TimerStartTimer()
{
    m_timerStart.stop();
    m_task.reset();
    try {
        m_task = CreateTask(m_taskId);
        SetLog(LoadQStr(m_taskId));
        m_task->OnComTaskDone = [this](int id, int code, int user) { ComTaskDone(id, code, user); };
        if (OnTaskStarted)
            OnTaskStarted(*this);
        m_task->Start();
    } catch (const std::exception& e) {
        // An unknown id or a task that cannot start: the dialog stays until it is cancelled.
        ShowTaskFault(e);
    }
}

void TCommunicationScreen::TimerAnimTimer()
{
    const int next = ProgressBar1->value() + 1;
    ProgressBar1->setValue(next > ProgressBar1->maximum() ? ProgressBar1->minimum() : next);
}

void TCommunicationScreen::ComTaskDone(int, int resultCode, int)
{
    m_timerAnim.stop();
    if (resultCode == 3 || resultCode == 4) {
        MayClose = true;
        done(2);
        return;
    }
    SetLog(LoadQStr(50402));
    ResultCode = resultCode;
    MayClose = true;
    done(1);
}

bool TCommunicationScreen::FormCloseQuery()
{
    if (!MayClose && !MsgBox().Question(20001))
        return false;
    if (m_task)
        m_task->Cancel();
    return true;
}

void TCommunicationScreen::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (m_closing)
        event->accept();
    else
        reject();
}

void TCommunicationScreen::reject()
{
    if (FormCloseQuery())
        done(2);
}

void TCommunicationScreen::done(int r)
{
    m_closing = true;
    if (m_task)
        m_task->Cancel();
    QDialog::done(r);
}

} // namespace riz
