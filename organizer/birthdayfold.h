#pragma once

#include <functional>

namespace riz {

// A repeating timer as the fold needs it. The form gives it a Qt timer; tests give it one they
// tick by hand.
class IFoldTimer
{
public:
    virtual ~IFoldTimer() = default;
    // Calls onTick every intervalMs milliseconds until Stop.
    virtual void Start(int intervalMs, std::function<void()> onTick) = 0;
    virtual void Stop() = 0;
    virtual bool Active() const = 0;
};

// The birthday list of the reminder page folding in and out: while birthdays are to be reminded
// the list grows by 2 pixels per tick of a 10 ms timer up to 66 pixels, otherwise it shrinks to
// 8; the events below it follow by 2 pixels on every second tick, their list giving up or
// taking the same height. The birthday list and its options show only above 8 pixels.
class TBirthdayFold final
{
public:
    static constexpr int kIntervalMs = 10;
    static constexpr int kStep = 2;
    static constexpr int kFoldedHeight = 8;
    static constexpr int kUnfoldedHeight = 66;

    // Told after every change of the height.
    std::function<void()> OnChange;

    // Without a timer a fold completes at once.
    void SetTimer(IFoldTimer* timer) { m_timer = timer; }

    // Starts folding out (true) or in (false), from wherever the list is.
    void Start(bool unfold);
    // One step of the timer; false (and the timer stopped) once the list is where it goes.
    bool Tick();
    // Puts the list where it goes without the animation.
    void Settle(bool unfold);
    bool Running() const { return m_timer && m_timer->Active(); }

    int Height() const { return m_height; }
    bool BirthdaysVisible() const { return m_height > kFoldedHeight; }
    // How far the events are moved down from their place under the folded list: 2 pixels for
    // every second step the list is away from folded, so a fold in and a fold out move them by
    // the same pixels, also when the user turns back half way.
    int EventsOffset() const { return (m_height - kFoldedHeight) / (2 * kStep) * kStep; }

private:
    bool Grow();

    IFoldTimer* m_timer = nullptr;
    bool m_unfold = true;
    int m_height = kUnfoldedHeight;
};

} // namespace riz
