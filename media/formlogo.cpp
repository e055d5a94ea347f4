/*
 * Logo dialog of one category. The constructor lays out the heading, an icon grid for the logos,
 * the phone models note and the buttons. ListItems fills the grid from the catalog's items, each
 * item carrying its ID. A click, or Enter on the current logo, records it through
 * ChooseCatalogItem and accepts the dialog.
 */
#include "media/formlogo.h"

#include "media/catalogpictures.h"
#include "media/mediaselection.h"
#include "media/mediaui.h"
#include "platform/text.h"
#include "widgets/dialogstyle.h"
#include "widgets/themecolours.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace riz {

TFormLogo::TFormLogo(QWidget* parent) : TFormCatalogItems(TCatalogMode::Logo, "TFormLogo", parent)
{
    QVBoxLayout* layout =
        SetUpBannerDialog(this, QStringLiteral("Parvion RIZ Avivaze - Logoauswahl"));
    auto* body = new QVBoxLayout();
    body->setContentsMargins(12, 8, 12, 0);
    body->addWidget(LCategory);
    LVLogo = new QListWidget(this);
    LVLogo->setObjectName(QStringLiteral("LVLogo"));
    LVLogo->setViewMode(QListView::IconMode);
    // 72 x 14 matches kLogoSize, the logo area on the phone picture of the logo page.
    LVLogo->setIconSize(QSize(72, 14));
    LVLogo->setGridSize(QSize(120, 40));
    LVLogo->setMovement(QListView::Static);
    LVLogo->setResizeMode(QListView::Adjust);
    LVLogo->setWordWrap(true);
    LVLogo->setCursor(Qt::PointingHandCursor);
    LVLogo->setMinimumHeight(200);
    // The logos are black on a phone's light display: the list keeps that on a dark desktop.
    SetPaperLook(LVLogo);
    body->addWidget(LVLogo);
    body->addWidget(MakePhoneModelsNote(
        this, QStringLiteral("Bitte beachten Sie, dass Logos nur auf folgenden Nokia-Handys "
                             "angezeigt werden können:")));
    layout->addLayout(body);

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(12, 0, 12, 0);
    buttons->addWidget(BtnRefresh);
    buttons->addStretch();
    BtnCancel = new QPushButton(QStringLiteral("Zurück zu den Kategorien"), this);
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);
    resize(640, 420);

    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(LVLogo, &QListWidget::itemClicked, this, &TFormLogo::LVLogoClick);
    ClickCurrentOnEnter(LVLogo, [this] { LVLogoClick(LVLogo->currentItem()); });
}

void TFormLogo::ClearItems()
{
    LVLogo->clear();
}

void TFormLogo::ListItems()
{
    // Clearing first means a refresh through BtnRefreshClick replaces the grid instead of adding
    // rows to it.
    ClearItems();
    for (const TCatalog::TEntry& entry : m_catalog.Items()) {
        auto* item = new QListWidgetItem(ToQString(entry.Name), LVLogo);
        // The ID is kept in the user role; LVLogoClick reads it back with toInt.
        item->setData(Qt::UserRole, entry.Id);
        const QPixmap picture = LoadCatalogPicture(entry.Picture);
        // A logo whose bytes are empty or unreadable stays in the grid with its name only.
        if (!picture.isNull())
            item->setIcon(QIcon(MaskedByItself(picture)));
    }
}

void TFormLogo::LVLogoClick(QListWidgetItem* item)
{
    // Enter on a list without a current item passes null, which is ignored.
    if (!item)
        return;
    ChooseCatalogItem(item->data(Qt::UserRole).toInt(), FromQString(item->text()));
    accept();
}

} // namespace riz
