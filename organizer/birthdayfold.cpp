/*
 * Drives the fold: Start sets the direction and starts the timer, each Tick calls Grow for one
 * 2-pixel step and stops the timer once Grow has nothing left to do, and Settle jumps straight to
 * the end height.
 */
#include "organizer/birthdayfold.h"

namespace riz {

bool TBirthdayFold::Grow()
{
    if (m_unfold && m_height < kUnfoldedHeight)
        m_height += kStep;
    else if (!m_unfold && m_height > kFoldedHeight)
        m_height -= kStep;
    else
        return false;
    if (OnChange)
        OnChange();
    return true;
}

void TBirthdayFold::Start(bool unfold)
{
    m_unfold = unfold;
    if (!m_timer) {
        Settle(unfold);
        return;
    }
    // A timer that is already running keeps running, so turning back half way only flips the
    // direction of the next step.
    if (!m_timer->Active())
        m_timer->Start(kIntervalMs, [this] { Tick(); });
}

bool TBirthdayFold::Tick()
{
    if (Grow())
        return true;
    if (m_timer)
        m_timer->Stop();
    return false;
}

void TBirthdayFold::Settle(bool unfold)
{
    m_unfold = unfold;
    if (m_timer)
        m_timer->Stop();
    const int height = unfold ? kUnfoldedHeight : kFoldedHeight;
    if (height == m_height)
        return;
    m_height = height;
    if (OnChange)
        OnChange();
}

} // namespace riz
