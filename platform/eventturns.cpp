/*
 * Lets long work keep the window answering. TEventTurns runs the Qt event loop once a step has
 * passed on its timer. WaitOffThread runs work on a detached thread and waits in steps of that
 * length, turning the event loop between steps when it is called on the application's thread. Both
 * threads share a TOffThread through shared_ptr, so whichever finishes last frees it.
 */
#include "platform/eventturns.h"

#include "platform/busywork.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace riz {

void TEventTurns::Run(QEventLoop::ProcessEventsFlags flags)
{
    QCoreApplication::processEvents(flags);
    // The step counts from the end of the turn, so a long turn does not make the next one due at
    // once.
    m_since.restart();
}

bool TEventTurns::RunWhenDue(QEventLoop::ProcessEventsFlags flags)
{
    if (!Due())
        return false;
    Run(flags);
    return true;
}

namespace {

// What the working thread and the waiting caller share; the last of the two frees it.
struct TOffThread
{
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    std::exception_ptr failure;
};

} // namespace

bool WaitOffThread(std::function<void()> work, const std::function<bool()>& keepGoing)
{
    auto state = std::make_shared<TOffThread>();
    // The thread is detached and nobody joins it, so it holds its own copies of state and work.
    std::thread([state, work = std::move(work)] {
        std::exception_ptr failure;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // finished is set under the lock so that the waiting predicate cannot miss the
        // notification.
        const std::lock_guard<std::mutex> hold(state->lock);
        state->failure = failure;
        state->finished = true;
        state->done.notify_all();
    }).detach();

    const QCoreApplication* app = QCoreApplication::instance();
    const bool eventThread = app && QThread::currentThread() == app->thread();
    // Held until the return, including the early false return and a rethrow.
    const TBusyWork busy;
    std::unique_lock<std::mutex> hold(state->lock);
    for (;;) {
        if (state->done.wait_for(hold, std::chrono::milliseconds(TEventTurns::kEveryMs),
                                 [&] { return state->finished; }))
            break;
        if (!eventThread)
            continue;
        // The lock is released while events run so that the worker can set finished meanwhile.
        hold.unlock();
        bool goOn = true;
        if (keepGoing)
            goOn = keepGoing();
        else
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        hold.lock();
        // Work that finished during the turn still counts as done, even when keepGoing said stop.
        if (!goOn && !state->finished)
            return false;
    }
    if (state->failure)
        std::rethrow_exception(state->failure);
    return true;
}

} // namespace riz
