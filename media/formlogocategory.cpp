/*
 * Category dialog for logos or ringtones. Run fetches the categories when they are outdated, then
 * ListCategories spreads them over two fixed-height lists inside a scroll area. A click or Enter
 * on a category hands its ID to the item dialog of the mode. Both item dialogs are built once here
 * and owned for this dialog's life. When the item dialog is accepted this one is accepted too;
 * otherwise focus returns to the list. "Aktualisieren" fetches the categories whatever their age
 * and lists them again.
 */
#include "media/formlogocategory.h"

#include "media/catalogpictures.h"
#include "media/formlogo.h"
#include "media/formring.h"
#include "media/mediaui.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "widgets/dialogstyle.h"
#include "widgets/themecolours.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace riz {
namespace {

// Builds one category column with 30 x 30 icons and underlined, heading-toned text. Both scroll
// bars are off because each list later gets a fixed height covering all its rows, so the
// surrounding ScrollBox does the scrolling.
QListWidget* CategoryList(QWidget* parent, const char* name)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setIconSize(QSize(30, 30));
    // Uniform sizes suit the single row height, kRowHeight, that ListCategories gives every item.
    list->setUniformItemSizes(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setCursor(Qt::PointingHandCursor);
    QFont font = list->font();
    font.setUnderline(true);
    list->setFont(font);
    list->setStyleSheet(QStringLiteral("QListWidget { border: 1px solid #a0a0a0; }"));
    SetTextTone(list, TTextTone::Heading);
    return list;
}

} // namespace

TFormLogoCategory::TFormLogoCategory(TCatalogMode mode, QWidget* parent)
    : QDialog(parent), m_catalog(mode)
{
    QVBoxLayout* layout =
        SetUpBannerDialog(this, QStringLiteral("Parvion RIZ Avivaze - Logoübersicht"));
    auto* body = new QVBoxLayout();
    body->setContentsMargins(12, 8, 12, 0);
    LItem = MakeHeading(this);
    body->addWidget(LItem);
    body->addWidget(new QLabel(QStringLiteral("Wählen Sie zunächst eine Kategorie aus:"), this));

    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    // A resizable widget lets the content take the area's width, so the two columns, each added
    // with stretch 1, share it evenly.
    ScrollBox->setWidgetResizable(true);
    ScrollBox->setFrameShape(QFrame::NoFrame);
    // The two lists inside are the Tab stops (the scroll area brings the focused one into
    // view); the area itself would be a stop a screen reader can only call "filler".
    ScrollBox->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget(ScrollBox);
    auto* columns = new QHBoxLayout(content);
    columns->setContentsMargins(0, 0, 0, 0);
    LVCategory1 = CategoryList(content, "LVCategory1");
    LVCategory2 = CategoryList(content, "LVCategory2");
    // The categories stand in two columns, one list each.
    LVCategory1->setAccessibleName(LoadQStr(53030));
    LVCategory2->setAccessibleName(LoadQStr(53031));
    // AlignTop keeps a shorter column at the top beside the longer one.
    columns->addWidget(LVCategory1, 1, Qt::AlignTop);
    columns->addWidget(LVCategory2, 1, Qt::AlignTop);
    ScrollBox->setWidget(content);
    body->addWidget(ScrollBox, 1);
    layout->addLayout(body, 1);

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(12, 0, 12, 0);
    BtnRefresh = new QPushButton(QStringLiteral("Aktualisieren"), this);
    BtnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    buttons->addWidget(BtnRefresh);
    buttons->addStretch();
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);
    resize(640, 400);

    // Both item dialogs are built as children of this one whatever the mode; CategoryClick uses
    // only the one matching the mode.
    m_formLogo = std::make_unique<TFormLogo>(this);
    m_formRing = std::make_unique<TFormRing>(this);

    connect(BtnRefresh, &QPushButton::clicked, this, &TFormLogoCategory::BtnRefreshClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    for (QListWidget* list : {LVCategory1, LVCategory2}) {
        connect(list, &QListWidget::itemClicked, this, &TFormLogoCategory::CategoryClick);
        ClickCurrentOnEnter(list, [this, list] { CategoryClick(list->currentItem()); });
    }
}

TFormLogoCategory::~TFormLogoCategory() = default;

void TFormLogoCategory::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreOverParent(*this);
}

int TFormLogoCategory::Run()
{
    LItem->setText(LoadQStr(m_catalog.HeadingTextId()));
    if (m_catalog.CategoriesOutdated())
        m_catalog.FetchCategories();
    ListCategories();
    // OwnLogo stays as it is until a catalog item is chosen (ChooseCatalogItem): an own logo
    // taken back from the queue is still the one to send when the catalog is cancelled.
    return DialogDriver::Exec(*this, "TFormLogoCategory");
}

void TFormLogoCategory::ListCategories()
{
    LVCategory1->clear();
    LVCategory2->clear();
    const TCatalog::TColumns columns = m_catalog.CategoryColumns();
    // The list height comes from CategoryColumns, not from summing rows. For example, 5 categories
    // on the left give 5 x 31 + 2 = 157 pixels on the left and 5 x 31 + 52 = 207 on the right.
    auto fill = [](QListWidget* list, const std::vector<TCatalog::TEntry>& entries, int height) {
        for (const TCatalog::TEntry& entry : entries) {
            auto* item = new QListWidgetItem(ToQString(entry.Name), list);
            item->setData(Qt::UserRole, entry.Id);
            // Width 0 leaves the width to the list; only the 31-pixel height counts.
            item->setSizeHint(QSize(0, TCatalog::kRowHeight));
            const QPixmap icon = LoadCatalogPicture(entry.Picture);
            if (!icon.isNull())
                item->setIcon(QIcon(icon));
        }
        list->setFixedHeight(height);
    };
    fill(LVCategory1, columns.Left, columns.LeftHeight);
    fill(LVCategory2, columns.Right, columns.RightHeight);
}

void TFormLogoCategory::CategoryClick(QListWidgetItem* item)
{
    if (!item)
        return;
    // The static_casts give both branches the common base type that the conditional operator
    // needs.
    TFormCatalogItems& items = m_catalog.Mode() == TCatalogMode::Logo
                                   ? static_cast<TFormCatalogItems&>(*m_formLogo)
                                   : static_cast<TFormCatalogItems&>(*m_formRing);
    // The category takes effect on the item dialog's next Run, which selects it and fetches its
    // items unless they are fresh.
    items.SetCategory(item->data(Qt::UserRole).toInt());
    // Run returns Accepted only when an item was chosen; this dialog then closes with OK as well.
    if (items.Run() == QDialog::Accepted)
        accept();
    else // back in the list the category was chosen from
        item->listWidget()->setFocus();
}

void TFormLogoCategory::BtnRefreshClick()
{
    // This fetch ignores CategoriesOutdated. FetchCategories reports its own failures, and the
    // lists then show whatever the cache holds.
    m_catalog.FetchCategories();
    ListCategories();
}

} // namespace riz
