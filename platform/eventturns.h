#pragma once

#include <QElapsedTimer>
#include <QEventLoop>

#include <functional>

namespace riz {

// Long work on the window's thread lets the event loop run in bounded steps of time, not for
// every item it does: a turn of the loop costs far more than a contact or a card (100,000
// cards took 23.6 s with a turn per card, the reading alone 0.2 s), and a turn every 20 ms
// keeps the window answering well within 100 ms.
class TEventTurns final
{
public:
    static constexpr int kEveryMs = 20;

    TEventTurns() { m_since.start(); }

    // The last turn (or the start) lies a step back.
    bool Due() const { return m_since.elapsed() >= kEveryMs; }
    // Lets the event loop run now and starts the next step.
    void Run(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
    // Run(flags) when Due(); true when it ran.
    bool RunWhenDue(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

private:
    QElapsedTimer m_since;
};

// Runs work on a thread of its own while the calling thread waits for it in steps of
// TEventTurns::kEveryMs. On the application's thread the event loop runs between the steps:
// keepGoing is called there (it lets the user interface run as it sees fit and says whether to
// go on); without one, the events that are not input are processed. While it waits a TBusyWork
// is held, so no command of the command line starts inside it.
// Returns false when keepGoing said stop: the work then finishes on its own thread and what it
// made is dropped, so it must own everything it touches (capture by value or shared pointer).
// An exception of the work reaches the caller.
bool WaitOffThread(std::function<void()> work, const std::function<bool()>& keepGoing = {});

} // namespace riz
