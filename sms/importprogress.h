#pragma once

#include "platform/eventturns.h"

namespace riz {

// The window that an import of many contacts shows while it takes them into the address book:
// the count i of n, and whether the user has confirmed "Abbruch". The import asks after every
// contact; the window lets the user interface run now and then while it is asked.
class IImportProgress
{
public:
    virtual ~IImportProgress() = default;
    virtual void ShowCount(int done, int total) = 0;
    virtual bool CancelConfirmed() = 0;
};

// The progress of an import without a window, inside the running program (a command of the
// command line): the window's event loop runs in bounded steps, without input, so the window
// paints and answers the desktop; nothing cancels it.
class TQuietImportProgress final : public IImportProgress
{
public:
    void ShowCount(int, int) override { m_turns.RunWhenDue(QEventLoop::ExcludeUserInputEvents); }
    bool CancelConfirmed() override { return false; }

private:
    TEventTurns m_turns;
};

} // namespace riz
