/*
 * Lays out the reminder tab's widgets at fixed positions and ties them to a TReminderPage. Build
 * creates the widgets and Connect routes every click, double-click and menu entry through Handle,
 * which runs the page's handler and then UpdateView. UpdateView copies the page's check and enable
 * states onto the widgets, refills a list only when its rows changed, and calls PlaceFold. The
 * birthday fold drives a QTimer-backed TFoldTimer and calls PlaceFold on each change; PlaceFold
 * moves the event controls by the fold's offset. g_page lets the free functions reach the page
 * while it exists.
 */
#include "organizer/formreminderpage.h"

#include "platform/clock.h"

#include "platform/strings.h"
#include "platform/text.h"
#include "widgets/linklabel.h"
#include "widgets/sortedlistview.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace riz {
namespace {

// Set last in the constructor and cleared in the destructor only while it still points to that
// page, so destroying an older page leaves a newer one registered.
TFormReminderPage* g_page = nullptr;

// Sets absolute geometry and returns the same pointer, so creating a widget and placing it fit in
// one assignment.
template <typename W> W* Place(W* widget, int x, int y, int width, int height)
{
    widget->setGeometry(x, y, width, height);
    return widget;
}

// The birthday list sits under the check box; its options beside it.
constexpr int kBirthdayListTop = 28;
// kOptionsLeft is 8 + 320 + 8 = 336: the option rows start 8 px to the right of the birthday list.
constexpr int kListLeft = 8;
constexpr int kBirthdayListWidth = 320;
constexpr int kEventListWidth = 420;
constexpr int kOptionsLeft = 336;

} // namespace

// Adapts a QTimer to the fold's IFoldTimer interface; each timeout calls the callback given to the
// latest Start.
class TFormReminderPage::TFoldTimer final : public IFoldTimer
{
public:
    TFoldTimer()
    {
        // Connected once here, so Start only swaps the callback; the check covers an empty
        // callback.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_onTick)
                m_onTick();
        });
    }
    void Start(int intervalMs, std::function<void()> onTick) override
    {
        m_onTick = std::move(onTick);
        // QTimer::start restarts a running timer, so a second Start resets the interval instead of
        // adding a second timer.
        m_timer.start(intervalMs);
    }
    void Stop() override { m_timer.stop(); }
    bool Active() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_onTick;
};

TFormReminderPage* FormReminderPage()
{
    return g_page;
}

// Outside callers use this instead of FormReminderPage() so that expired events are removed even
// while no page exists.
void RefreshReminderList()
{
    if (g_page)
        g_page->RefreshEventList();
    else
        RemoveExpiredEvents(Clock::Now()); // what the page's refresh would have done first
}

TFormReminderPage::TFormReminderPage(QWidget* parent)
    : QWidget(parent), m_foldTimer(std::make_unique<TFoldTimer>())
{
    setObjectName(QStringLiteral("FormReminderPage"));
    setMinimumSize(549, 322);
    // Build must come before Connect, which connects to the widget pointers Build sets.
    Build();
    Connect();
    // The fold keeps a raw pointer to the timer owned by m_foldTimer; the destructor takes it back
    // before that member is destroyed.
    m_page.Fold.SetTimer(m_foldTimer.get());
    m_page.Fold.OnChange = [this] { PlaceFold(); };
    UpdateView();
    g_page = this;
}

TFormReminderPage::~TFormReminderPage()
{
    // Runs in the destructor body, before m_foldTimer and the widgets go, so a late fold tick can
    // neither reach the freed timer nor call PlaceFold on a dying page.
    m_page.Fold.SetTimer(nullptr);
    m_page.Fold.OnChange = nullptr;
    if (g_page == this)
        g_page = nullptr;
}

void TFormReminderPage::Build()
{
    CBRemindBirthdays =
        Place(new QCheckBox(QStringLiteral("Geburtstage aus dem Adressbuch"), this), 8, 6, 216, 18);
    LBirthdayNote = Place(new QLabel(QStringLiteral("(3 Tage vorher und am Geburtstag)"), this),
                          226, 7, 240, 16);

    // Created at the unfolded height; PlaceFold resizes it to fold.Height() on the first
    // UpdateView.
    LVBirthDay = Place(new TSortedListView(this), kListLeft, kBirthdayListTop, kBirthdayListWidth,
                       TBirthdayFold::kUnfoldedHeight);
    LVBirthDay->setAccessibleName(LoadQStr(53032));
    LVBirthDay->setObjectName(QStringLiteral("LVBirthDay"));
    LVBirthDay->setHeaderLabels(
        {QStringLiteral("Datum"), QStringLiteral("Geburtstagskind"), QStringLiteral("Key")});
    LVBirthDay->setColumnWidth(0, 70);
    LVBirthDay->setColumnWidth(1, 230);
    // Sorted by the hidden key as text: today's birthdays first, then the rest of the year.
    LVBirthDay->SetDataColumn(2);
    // Header clicks must not re-sort, or the key order set by SortByColumn(2) in FillLists would
    // be lost.
    LVBirthDay->SetSortOnColumnClick(false);
    LVBirthDay->setSelectionMode(QAbstractItemView::NoSelection);

    // One row of "Erinnern mit:", E-Mail, SMS and "*". For top 30 the label sits at (336, 31) and
    // the boxes at x 412 and 478, y 30, with the star at x 530.
    const auto optionRow = [this](int top, QLabel*& remindWith, QCheckBox*& email, QCheckBox*& sms,
                                  QLabel*& star) {
        remindWith =
            Place(new QLabel(QStringLiteral("Erinnern mit:"), this), kOptionsLeft, top + 1, 74, 16);
        email =
            Place(new QCheckBox(QStringLiteral("E-Mail"), this), kOptionsLeft + 76, top, 64, 18);
        sms = Place(new QCheckBox(QStringLiteral("SMS"), this), kOptionsLeft + 142, top, 52, 18);
        star = Place(new QLabel(QStringLiteral("*"), this), kOptionsLeft + 194, top + 1, 8, 16);
    };
    optionRow(kBirthdayListTop + 2, LBirthdayRemindWith, CBOptions[TReminderPage::opBirthdayEmail],
              CBOptions[TReminderPage::opBirthdaySMS], LBirthdayStar);

    LEvents = Place(new QLabel(QStringLiteral("Andere Events:"), this), kListLeft, kEventsRowTop,
                    200, 16);
    QFont bold = LEvents->font();
    bold.setBold(true);
    LEvents->setFont(bold);
    // Boxes one pixel above the label, matching the kEventsRowTop - 1 + offset that PlaceFold uses
    // when it moves them.
    optionRow(kEventsRowTop - 1, LEventRemindWith, CBOptions[TReminderPage::opEventEmail],
              CBOptions[TReminderPage::opEventSMS], LEventStar);
    // The two rows read alike on the screen, where their lists tell them apart; a screen
    // reader says which reminders each box is for.
    CBOptions[TReminderPage::opBirthdayEmail]->setAccessibleName(LoadQStr(53033));
    CBOptions[TReminderPage::opBirthdaySMS]->setAccessibleName(LoadQStr(53034));
    CBOptions[TReminderPage::opEventEmail]->setAccessibleName(LoadQStr(53035));
    CBOptions[TReminderPage::opEventSMS]->setAccessibleName(LoadQStr(53036));

    LVRemindList = Place(new TSortedListView(this), kListLeft, kEventListTop, kEventListWidth,
                         kEventListHeight);
    LVRemindList->setAccessibleName(LoadQStr(53037));
    LVRemindList->setObjectName(QStringLiteral("LVRemindList"));
    LVRemindList->setHeaderLabels({QStringLiteral("Datum"), QStringLiteral("Zeit"),
                                   QStringLiteral("Beschreibung"), QStringLiteral("Wann erinnern"),
                                   QStringLiteral("ID")});
    LVRemindList->setColumnWidth(0, 74);
    LVRemindList->setColumnWidth(1, 60);
    LVRemindList->setColumnWidth(2, 172);
    LVRemindList->setColumnWidth(3, 100);
    LVRemindList->SetDataColumn(4);
    LVRemindList->SetDateColumn(0);
    LVRemindList->SetDateColumnType(TDateColumnType::dctDate);
    LVRemindList->SetShowInfoTips(true);
    LVRemindList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LVRemindList->setContextMenuPolicy(Qt::CustomContextMenu);

    // 8 + 420 + 8 = 436: the buttons' column starts 8 px right of the event list.
    const int buttonsLeft = kListLeft + kEventListWidth + 8;
    const auto button = [this, buttonsLeft](const QString& caption, int top) {
        return Place(new QPushButton(caption, this), buttonsLeft, top, 105, 24);
    };
    BtnNew = button(QStringLiteral("Neu"), 120);
    BtnChange = button(QString::fromUtf8("Ändern"), 148);
    BtnDelete = button(QString::fromUtf8("Löschen"), 176);
    BtnOutlook = button(LoadQStr(52106), 210);
    BtnSave = button(QStringLiteral("Daten speichern"), 246);

    LCreditNote = Place(
        new QLabel(QStringLiteral("* Pro versendeter SMS werden Ihnen 1,5 Credits berechnet."),
                   this),
        kListLeft, 274, kEventListWidth, 16);
    LSaveNote = Place(new QLabel(QString::fromUtf8("Sie müssen auf \"Daten speichern\" klicken, "
                                                   "bevor der Reminderservice starten kann."),
                                 this),
                      kListLeft, 290, kEventListWidth, 30);
    LSaveNote->setWordWrap(true);
    LWhy = Place(new TLinkLabel(QStringLiteral("<a href=\"#\">Warum?</a>"), this), buttonsLeft, 296,
                 105, 16);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
}

void TFormReminderPage::Connect()
{
    // clicked, not toggled: the setChecked calls in UpdateView emit no clicked, so putting the
    // state on the widgets does not call back into the page.
    connect(CBRemindBirthdays, &QCheckBox::clicked, this, [this](bool checked) {
        Handle([this, checked] {
            m_page.CBRemindBirthdays.Checked = checked;
            m_page.CBRemindBirthdaysClick();
        });
    });
    // The loop index doubles as the TOption, which relies on CBOptions being in TOption order.
    for (int o = 0; o < TReminderPage::opCount; ++o) {
        const auto option = static_cast<TReminderPage::TOption>(o);
        connect(CBOptions[o], &QCheckBox::clicked, this, [this, option](bool checked) {
            Handle([this, option, checked] {
                m_page.Options[option].Checked = checked;
                m_page.OptionClick(option);
            });
        });
    }
    // One lambda each for new, change and delete is shared by the buttons, the double-click and
    // the popup menu. The change and delete lambdas read the selection when they run.
    const auto newEvent = [this] { Handle([this] { m_page.BtnNewClick(); }); };
    const auto changeEvent = [this] {
        Handle([this] { m_page.BtnChangeClick(SelectedEventIds()); });
    };
    const auto deleteEvent = [this] {
        Handle([this] { m_page.BtnDeleteClick(SelectedEventIds()); });
    };
    connect(BtnNew, &QPushButton::clicked, this, newEvent);
    connect(BtnChange, &QPushButton::clicked, this, changeEvent);
    connect(BtnDelete, &QPushButton::clicked, this, deleteEvent);
    // The clicked item and column are ignored; a double-click changes the whole selection, just as
    // "Ändern" does.
    connect(LVRemindList, &QTreeWidget::itemDoubleClicked, this, changeEvent);
    PopupMenu->addAction(QStringLiteral("Neues Event"), this, newEvent)
        ->setObjectName(QStringLiteral("MenuNewEvent"));
    PopupMenu->addAction(QString::fromUtf8("Event ändern"), this, changeEvent)
        ->setObjectName(QStringLiteral("MenuChangeEvent"));
    PopupMenu->addAction(QString::fromUtf8("Event löschen"), this, deleteEvent)
        ->setObjectName(QStringLiteral("MenuDeleteEvent"));
    // For a scroll area the request's position is in viewport coordinates, so it is mapped from
    // the viewport.
    connect(LVRemindList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopupMenu->popup(LVRemindList->viewport()->mapToGlobal(pos));
    });
    connect(BtnOutlook, &QPushButton::clicked, this,
            [this] { Handle([this] { m_page.BtnOutlookClick(); }); });
    connect(BtnSave, &QPushButton::clicked, this,
            [this] { Handle([this] { m_page.BtnSaveClick(); }); });
    connect(LWhy, &QLabel::linkActivated, this, [this] { Handle([this] { m_page.LWhyClick(); }); });
}

// Run through Handle so the widgets reflect the page right after the outside call.
void TFormReminderPage::RefreshEventList()
{
    Handle([this] { m_page.RefreshEventList(); });
}

void TFormReminderPage::FillBirthdayList()
{
    Handle([this] { m_page.FillBirthdayList(); });
}

void TFormReminderPage::AllowSMSReminders(bool allowed)
{
    Handle([this, allowed] { m_page.AllowSMSReminders(allowed); });
}

// Walks the top-level rows in display order and reads the ID column. A non-numeric ID gives 0, and
// an empty selection gives an empty vector.
std::vector<int> TFormReminderPage::SelectedEventIds() const
{
    std::vector<int> ids;
    for (int i = 0; i < LVRemindList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = LVRemindList->topLevelItem(i);
        if (item->isSelected())
            ids.push_back(item->text(4).toInt());
    }
    return ids;
}

// The event row moves down by the fold's offset. The event list's top grows and its height shrinks
// by the same amount, so its bottom stays at 92 + 178 = 270. With an offset of 20 the list spans
// 112 to 270 at height 158.
void TFormReminderPage::PlaceFold()
{
    const TBirthdayFold& fold = m_page.Fold;
    const int offset = fold.EventsOffset();
    LVBirthDay->resize(LVBirthDay->width(), fold.Height());
    const bool birthdays = fold.BirthdaysVisible();
    for (QWidget* w :
         {static_cast<QWidget*>(LVBirthDay), static_cast<QWidget*>(LBirthdayRemindWith),
          static_cast<QWidget*>(CBOptions[TReminderPage::opBirthdayEmail]),
          static_cast<QWidget*>(CBOptions[TReminderPage::opBirthdaySMS]),
          static_cast<QWidget*>(LBirthdayStar)})
        w->setVisible(birthdays);
    LEvents->move(LEvents->x(), kEventsRowTop + offset);
    LEventRemindWith->move(LEventRemindWith->x(), kEventsRowTop + offset);
    for (QWidget* w : {static_cast<QWidget*>(CBOptions[TReminderPage::opEventEmail]),
                       static_cast<QWidget*>(CBOptions[TReminderPage::opEventSMS])})
        w->move(w->x(), kEventsRowTop - 1 + offset);
    LEventStar->move(LEventStar->x(), kEventsRowTop + offset);
    LVRemindList->setGeometry(LVRemindList->x(), kEventListTop + offset, LVRemindList->width(),
                              kEventListHeight - offset);
}

void TFormReminderPage::FillLists()
{
    // Rows are rebuilt only when the page's rows differ from the last ones shown, so an update
    // that leaves the events alone keeps the list's selection. m_listsShown forces the first fill
    // even when both lists are empty.
    if (!m_listsShown || m_page.Birthdays != m_shownBirthdays) {
        LVBirthDay->clear();
        for (const TBirthdayRow& r : m_page.Birthdays)
            new QTreeWidgetItem(LVBirthDay,
                                {ToQString(r.Date), ToQString(r.Name), ToQString(r.Key)});
        // Sorted by the hidden key column, as set up in Build.
        LVBirthDay->SortByColumn(2);
        m_shownBirthdays = m_page.Birthdays;
    }
    if (!m_listsShown || m_page.Events != m_shownEvents) {
        LVRemindList->clear();
        for (const TEventRow& r : m_page.Events)
            new QTreeWidgetItem(LVRemindList,
                                {ToQString(r.Date), ToQString(r.Time), ToQString(r.Description),
                                 ToQString(r.RemindBefore), QString::number(r.Id)});
        // Sorted by the date column, which Build marks as a date column.
        LVRemindList->SortByColumn(0);
        m_shownEvents = m_page.Events;
    }
    m_listsShown = true;
}

void TFormReminderPage::UpdateView()
{
    CBRemindBirthdays->setChecked(m_page.CBRemindBirthdays.Checked);
    CBRemindBirthdays->setEnabled(m_page.CBRemindBirthdays.Enabled);
    for (int o = 0; o < TReminderPage::opCount; ++o) {
        CBOptions[o]->setChecked(m_page.Options[o].Checked);
        CBOptions[o]->setEnabled(m_page.Options[o].Enabled);
    }
    BtnOutlook->setEnabled(m_page.BtnOutlookEnabled);
    // Lists before PlaceFold, so the fold's geometry is applied to freshly filled lists.
    FillLists();
    PlaceFold();
}

} // namespace riz
