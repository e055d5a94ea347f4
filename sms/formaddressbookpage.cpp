/*
 * Builds the "Adressen" tab's widgets and connects them to a TAddressBookPage, which holds the
 * logic and state. TList adapts LVAddressBook to IAddressBookList, so the page can fill and read
 * the list through plain rows. Each button, menu action, double click and search edit calls a page
 * method through Handle. UpdateView then copies the page's search state, count texts and
 * hook-dependent enabling back onto the widgets. g_page makes the last form constructed reachable
 * through FormAddressBookPage().
 */
#include "sms/formaddressbookpage.h"

#include "platform/strings.h"
#include "platform/text.h"
#include "sms/addresswidgets.h"
#include "widgets/sortedlistview.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <tuple>

namespace riz {
namespace {

// Set at the end of the constructor, and cleared only by the form it points to.
TFormAddressBookPage* g_page = nullptr;

// Columns of LVAddressBook: caption and width.
struct TColumn
{
    const char* Caption;
    int Width;
};
// This order fixes the column indices: Fill writes cells and Row reads them in it, and
// kBirthdayColumn and kMembersColumn must match it. Width 0 leaves Mitglieder no visible room.
constexpr TColumn kColumns[] = {{"Name", 130},        {"E-Mail", 187},    {"Handy", 160},
                                {"Tel. Privat", 140}, {"Tel. Büro", 140}, {"Geburtstag", 140},
                                {"Mitglieder", 0}};
constexpr int kBirthdayColumn = 5;
constexpr int kMembersColumn = 6;

} // namespace

// The page's view of LVAddressBook.
class TFormAddressBookPage::TList final : public IAddressBookList
{
public:
    explicit TList(TSortedListView* list) : m_list(list) {}

    void Fill(const std::vector<TAddressRowView>& rows) override
    {
        m_list->clear();
        QList<QTreeWidgetItem*> items;
        items.reserve(static_cast<qsizetype>(rows.size()));
        for (const TAddressRowView& row : rows) {
            QStringList cells;
            cells.reserve(7);
            cells << ToQString(row.Name);
            // A list's row keeps only its name. Trailing empty cells are then dropped, but the
            // name always stays: a contact with only an e-mail becomes two cells.
            if (!row.IsGroup)
                cells << ToQString(row.Email) << ToQString(row.CellPhone)
                      << ToQString(row.HomePhone) << ToQString(row.WorkPhone)
                      << ToQString(row.Birthday);
            // Empty cells at the end need no value of their own.
            while (cells.size() > 1 && cells.back().isEmpty())
                cells.removeLast();
            auto* item = new QTreeWidgetItem(cells);
            MarkGroupRow(item, row.IsGroup);
            items.append(item);
        }
        // All rows go in with one call after the clear.
        m_list->addTopLevelItems(items);
        // A new search starts at the top, not where the last one was scrolled to.
        m_list->scrollToTop();
    }
    int RowCount() const override { return m_list->topLevelItemCount(); }
    // row must lie in 0..RowCount()-1. Cells that Fill trimmed read back as empty strings.
    TAddressRow Row(int row) const override
    {
        const QTreeWidgetItem* item = m_list->topLevelItem(row);
        TAddressRow r;
        r.Name = riz::RowName(item);
        r.IsGroup = IsGroupRow(item);
        r.Email = RowText(item, 1);
        r.CellPhone = RowText(item, 2);
        r.HomePhone = RowText(item, 3);
        r.WorkPhone = RowText(item, 4);
        r.Birthday = RowText(item, 5);
        return r;
    }
    std::string RowName(int row) const override { return riz::RowName(m_list->topLevelItem(row)); }
    std::vector<int> SelectedRows() const override
    {
        std::vector<int> rows;
        // Index order is the order shown, after any header sort.
        for (int i = 0; i < m_list->topLevelItemCount(); ++i)
            if (m_list->topLevelItem(i)->isSelected())
                rows.push_back(i);
        return rows;
    }
    void ClearSelection() override { m_list->clearSelection(); }
    void SelectAndShowAtTop(int row) override { riz::SelectAndShowAtTop(m_list, row); }

private:
    TSortedListView* m_list;
};

TFormAddressBookPage* FormAddressBookPage()
{
    return g_page;
}

TFormAddressBookPage::TFormAddressBookPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FormAddressBookPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->setSpacing(6);

    // Heading, count and the import.
    auto* top = new QHBoxLayout();
    auto* heading = new QLabel(QStringLiteral("Adressbuch"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.25);
    heading->setFont(bold);
    top->addWidget(heading);
    top->addSpacing(16);
    LContactCount = new QLabel(this);
    LContact = new QLabel(this);
    top->addWidget(LContactCount);
    top->addWidget(LContact);
    top->addStretch();
    BtnOutlook = new QPushButton(LoadQStr(52106), this);
    top->addWidget(BtnOutlook);
    layout->addLayout(top);

    // Search.
    auto* search = new QHBoxLayout();
    search->addWidget(new QLabel(QStringLiteral("Suchen nach:"), this));
    RBNameSearch = new QRadioButton(QStringLiteral("Anfangsbuchstaben"), this);
    RBPartSearch = new QRadioButton(QStringLiteral("Namensbestandteil"), this);
    RBNameSearch->setChecked(true);
    ENameSearch = new QLineEdit(this);
    ENameSearch->setAccessibleName(LoadQStr(53002));
    search->addWidget(RBNameSearch);
    search->addWidget(RBPartSearch);
    search->addWidget(ENameSearch, 1);
    layout->addLayout(search);

    // The list and the buttons beside it.
    auto* middle = new QHBoxLayout();
    LVAddressBook = new TSortedListView(this);
    LVAddressBook->setAccessibleName(LoadQStr(53003));
    QStringList captions;
    for (const TColumn& c : kColumns)
        captions << QString::fromUtf8(c.Caption);
    LVAddressBook->setHeaderLabels(captions);
    LVAddressBook->header()->setStretchLastSection(false);
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i)
        LVAddressBook->header()->resizeSection(i, kColumns[i].Width);
    LVAddressBook->SetDataColumn(kMembersColumn);
    LVAddressBook->SetDateColumn(kBirthdayColumn);
    LVAddressBook->SetDateColumnType(TDateColumnType::dctDateWithoutYear);
    LVAddressBook->SetShowInfoTips(true);
    LVAddressBook->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LVAddressBook->setContextMenuPolicy(Qt::CustomContextMenu);
    middle->addWidget(LVAddressBook, 1);

    auto* buttons = new QVBoxLayout();
    // Adds a button to the right-hand column with a common minimum width; the stretch added
    // between them pushes the backup and restore buttons to the bottom.
    const auto button = [this, buttons](const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setMinimumWidth(108);
        buttons->addWidget(b);
        return b;
    };
    BtnNewContact = button("Neuer Kontakt");
    BtnNewDistributionList = button("Neuer Verteiler");
    BtnChangeContact = button("Ändern");
    BtnDeleteContact = button("Löschen");
    BtnSendSMSToContact = button("SMS Senden");
    buttons->addStretch();
    BtnSaveContacts = button("Adressen sichern");
    BitBtn1 = button("Adressen laden");
    middle->addLayout(buttons);
    layout->addLayout(middle, 1);

    // The page keeps a reference to the adapter, so the adapter is created first.
    m_list = std::make_unique<TList>(LVAddressBook);
    m_page = std::make_unique<TAddressBookPage>(*m_list);

    PopupMenu = new QMenu(this);
    // Both helpers bind a page method by pointer and run it through Handle, so a button and its
    // menu item share one handler.
    const auto click = [this](QAbstractButton* b, void (TAddressBookPage::*handler)()) {
        connect(b, &QAbstractButton::clicked, this,
                [this, handler] { Handle([this, handler] { (m_page.get()->*handler)(); }); });
    };
    const auto item = [this](const char* caption, void (TAddressBookPage::*handler)()) {
        QAction* action = PopupMenu->addAction(QString::fromUtf8(caption));
        connect(action, &QAction::triggered, this,
                [this, handler] { Handle([this, handler] { (m_page.get()->*handler)(); }); });
        return action;
    };
    click(BtnOutlook, &TAddressBookPage::BtnOutlookClick);
    click(BtnNewContact, &TAddressBookPage::BtnNewContactClick);
    click(BtnNewDistributionList, &TAddressBookPage::BtnNewDistributionListClick);
    click(BtnChangeContact, &TAddressBookPage::BtnChangeContactClick);
    click(BtnDeleteContact, &TAddressBookPage::BtnDeleteContactClick);
    click(BtnSendSMSToContact, &TAddressBookPage::BtnSendSMSToContactClick);
    click(BtnSaveContacts, &TAddressBookPage::BtnSaveContactsClick);
    click(BitBtn1, &TAddressBookPage::BitBtn1Click);
    item("Neuer Kontakt", &TAddressBookPage::BtnNewContactClick);
    item("Neuer Verteiler", &TAddressBookPage::BtnNewDistributionListClick);
    item("Ändern", &TAddressBookPage::BtnChangeContactClick);
    item("Löschen", &TAddressBookPage::BtnDeleteContactClick);
    // The object name lets UpdateView find this action and enable it together with its button.
    item("SMS an Kontakt senden", &TAddressBookPage::BtnSendSMSToContactClick)
        ->setObjectName(QStringLiteral("MenuItemSendSMSToContact"));
    PopupMenu->addSeparator();
    // The captions come as Windows-1252 strings and are turned into UTF-8, the encoding the item
    // helper reads.
    for (const auto& [id, name, handler] :
         {std::tuple{51921, "MenuItemExportVCard", &TAddressBookPage::ExportVCardClick},
          std::tuple{51922, "MenuItemExportCsv", &TAddressBookPage::ExportCsvClick},
          std::tuple{51923, "MenuItemImportCsv", &TAddressBookPage::ImportCsvClick}})
        item(Cp1252ToUtf8(LoadStr(id)).c_str(), handler)->setObjectName(QString::fromLatin1(name));
    connect(LVAddressBook, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The request gives viewport coordinates, and the menu needs global ones.
        PopupMenu->popup(LVAddressBook->viewport()->mapToGlobal(pos));
    });
    connect(LVAddressBook, &QTreeWidget::itemDoubleClicked, this,
            [this] { Handle([this] { m_page->BtnChangeContactClick(); }); });

    // textEdited fires only on the user's edits, not on setText, so UpdateView writing the text
    // back does not start the search again.
    connect(ENameSearch, &QLineEdit::textEdited, this, [this](const QString& text) {
        Handle([this, &text] {
            m_page->SearchText = FromQString(text);
            m_page->ENameSearchChange();
        });
    });
    for (QRadioButton* radio : {RBNameSearch, RBPartSearch})
        connect(radio, &QAbstractButton::clicked, this, [this] {
            Handle([this] {
                // A click on either radio reads RBNameSearch's state, so both share one handler.
                m_page->NameSearch = RBNameSearch->isChecked();
                m_page->ENameSearchChange();
            });
        });

    g_page = this;
    // Copies the new page's state onto the widgets.
    UpdateView();
}

TFormAddressBookPage::~TFormAddressBookPage()
{
    // Another form may have taken the pointer since; it is cleared only while it still points to
    // this one.
    if (g_page == this)
        g_page = nullptr;
}

void TFormAddressBookPage::InstallHooks(TAddressBookPage::THooks hooks)
{
    m_page->InstallHooks(std::move(hooks));
    // Whether the Outlook and send controls are enabled depends on the hooks, so the view is
    // refreshed.
    UpdateView();
}

void TFormAddressBookPage::UpdateView()
{
    const TAddressBookPage& p = *m_page;
    // Each widget is written only when it differs from the page. Checking one radio unchecks the
    // other, because they share a parent.
    if (RBNameSearch->isChecked() != p.NameSearch)
        (p.NameSearch ? RBNameSearch : RBPartSearch)->setChecked(true);
    // Comparing the converted text leaves a field that already matches untouched while the user
    // types.
    if (FromQString(ENameSearch->text()) != p.SearchText)
        ENameSearch->setText(ToQString(p.SearchText));
    LContactCount->setText(ToQString(p.LContactCount));
    LContact->setText(ToQString(p.LContact));
    // A control with no hook behind it is disabled.
    BtnOutlook->setEnabled(static_cast<bool>(p.Hooks().BtnOutlook));
    const bool send = static_cast<bool>(p.Hooks().SendSMSToContact);
    BtnSendSMSToContact->setEnabled(send);
    if (QAction* item = PopupMenu->findChild<QAction*>(QStringLiteral("MenuItemSendSMSToContact")))
        item->setEnabled(send);
}

void TFormAddressBookPage::FillAddressBookList()
{
    Handle([this] { m_page->FillAddressBookList(); });
}

void TFormAddressBookPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // After the tab has been painted: the reminder is a dialog of its own.
    QTimer::singleShot(0, this, [this] {
        // The tab may have been left again before the deferred call runs; in that case the
        // reminder is not shown.
        if (isVisible())
            Handle([this] { m_page->TSAddressBookShow(); });
    });
}

} // namespace riz
