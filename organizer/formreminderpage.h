#pragma once

#include "organizer/reminderpage.h"

#include <QWidget>
#include <array>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;

namespace riz {

class TSortedListView;

// The "Reminder" tab's contents: the widgets over TReminderPage. User input goes to the page's
// handlers; after each, UpdateView puts the page's state on the widgets. The birthday list folds
// with a 10 ms Qt timer (tests may give the page's fold a timer of their own).
class TFormReminderPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormReminderPage)

public:
    explicit TFormReminderPage(QWidget* parent = nullptr);
    ~TFormReminderPage() override;

    TReminderPage& Page() { return m_page; }
    void UpdateView();

    // The entry points other parts call: the SMS page's refresh steps and its sender choice,
    // the login, the address book after its changes and the calendar import.
    void RefreshEventList();
    void FillBirthdayList();
    void AllowSMSReminders(bool allowed);

    // The ids of the event list's selected rows.
    std::vector<int> SelectedEventIds() const;

    QCheckBox* CBRemindBirthdays = nullptr;
    QLabel* LBirthdayNote = nullptr;
    TSortedListView* LVBirthDay = nullptr;
    QLabel* LEvents = nullptr;
    TSortedListView* LVRemindList = nullptr;
    // "Erinnern mit:", the two check boxes and the "*" of the birthdays and of the events, in
    // the order of TReminderPage::TOption.
    std::array<QCheckBox*, TReminderPage::opCount> CBOptions{};
    QLabel* LBirthdayRemindWith = nullptr;
    QLabel* LBirthdayStar = nullptr;
    QLabel* LEventRemindWith = nullptr;
    QLabel* LEventStar = nullptr;
    QPushButton* BtnNew = nullptr;
    QPushButton* BtnChange = nullptr;
    QPushButton* BtnDelete = nullptr;
    QPushButton* BtnOutlook = nullptr;
    QPushButton* BtnSave = nullptr;
    QLabel* LCreditNote = nullptr;
    QLabel* LSaveNote = nullptr;
    QLabel* LWhy = nullptr;
    // "Neues Event", "Event ändern", "Event löschen".
    QMenu* PopupMenu = nullptr;

    // Places of the controls that move with the fold: the events' row under a folded list, and
    // the event list's top and height there.
    static constexpr int kEventsRowTop = 72;
    static constexpr int kEventListTop = 92;
    static constexpr int kEventListHeight = 178;

private:
    class TFoldTimer;
    void Build();
    void Connect();
    void PlaceFold();
    void FillLists();
    template <typename F> void Handle(F&& handler)
    {
        handler();
        UpdateView();
    }

    TReminderPage m_page;
    std::unique_ptr<TFoldTimer> m_foldTimer;
    std::vector<TEventRow> m_shownEvents;
    std::vector<TBirthdayRow> m_shownBirthdays;
    bool m_listsShown = false;
};

// The reminder page while it exists.
TFormReminderPage* FormReminderPage();
// Refreshes the event list of the page while it exists (after events were added elsewhere, as
// by the calendar import); without the page, removes the expired events as its refresh does.
void RefreshReminderList();

} // namespace riz
