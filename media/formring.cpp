/*
 * Ringtone dialog of one category. A one-column tree lists the catalog's ringtones with a note
 * icon, and each row keeps its ID as hidden text in a second column. Selecting a row by click,
 * double click or Enter records it as the chosen item and builds its preview file for the player.
 * A click plays the preview only when Play was the last press; a double click or Enter always
 * plays it. OK records the current selected row and accepts. Every close passes through done,
 * which shuts the player first.
 */
#include "media/formring.h"

#include "data/datamodulesms.h"
#include "media/mediaplayercontrol.h"
#include "media/mediaselection.h"
#include "media/mediaui.h"
#include "media/ringtonepreview.h"
#include "platform/text.h"
#include "platform/widgets/msgbox.h"
#include "widgets/dialogstyle.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace riz {
namespace {

// The picture of every row: a note.
QIcon NoteIcon()
{
    // A 16 x 16 note drawn at run time in one blue: head, stem and flag on a transparent
    // background.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x60, 0xa0));
    p.drawEllipse(QRectF(2, 10, 6, 5));
    p.drawRect(QRectF(6.5, 2, 1.5, 10.5));
    p.drawPolygon(QPolygonF({QPointF(8, 2), QPointF(13, 4), QPointF(13, 6.5), QPointF(8, 4.5)}));
    return QIcon(pixmap);
}

} // namespace

TFormRing::TFormRing(QWidget* parent)
    : TFormCatalogItems(TCatalogMode::Ringtone, "TFormRing", parent)
{
    m_noteIcon = NoteIcon();
    QVBoxLayout* layout =
        SetUpBannerDialog(this, QStringLiteral("Parvion RIZ Avivaze - Klingeltonauswahl"));
    auto* body = new QVBoxLayout();
    body->setContentsMargins(12, 8, 12, 0);
    body->addWidget(LCategory);
    LVRing = new QTreeWidget(this);
    LVRing->setObjectName(QStringLiteral("LVRing"));
    // One column shown; each row keeps its item's ID as the text of a second one, which the
    // list does not show (nor offer to a screen reader).
    LVRing->setHeaderLabels({QStringLiteral("Name")});
    // Without stretch, the first column keeps its 250 pixels instead of widening with the view.
    LVRing->header()->setStretchLastSection(false);
    LVRing->setColumnWidth(0, 250);
    LVRing->setRootIsDecorated(false);
    LVRing->setMinimumHeight(180);
    body->addWidget(LVRing);
    MPlayer = new TMediaPlayerControl(this);
    MPlayer->setObjectName(QStringLiteral("MPlayer"));
    body->addWidget(MPlayer);
    body->addWidget(MakePhoneModelsNote(
        this, QStringLiteral("Bitte beachten Sie, dass Klingeltöne nur auf folgenden "
                             "Nokia-Handys verwendet werden können:")));
    layout->addLayout(body);

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(12, 0, 12, 0);
    buttons->addWidget(BtnRefresh);
    buttons->addStretch();
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Zurück"), this);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);
    resize(640, 440);

    connect(BtnOK, &QPushButton::clicked, this, &TFormRing::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(LVRing, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { LVRingClick(item); });
    connect(LVRing, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { LVRingDblClick(item); });
    // From the keyboard a ringtone plays as with a double click; "OK" chooses it.
    ClickCurrentOnEnter(LVRing, [this] { LVRingDblClick(LVRing->currentItem()); });
}

void TFormRing::ClearItems()
{
    LVRing->clear();
}

void TFormRing::ListItems()
{
    // The player is closed before the rows are deleted, so no preview of a removed row stays open.
    ClosePlayer();
    ClearItems();
    for (const TCatalog::TEntry& entry : m_catalog.Items()) {
        auto* item =
            new QTreeWidgetItem(LVRing, {ToQString(entry.Name), QString::number(entry.Id)});
        item->setIcon(0, m_noteIcon);
    }
}

void TFormRing::SelectRow(QTreeWidgetItem* item)
{
    const std::int32_t id = item->text(1).toInt();
    ChooseCatalogItem(id, FromQString(item->text(0)));
    // The choice is recorded before the preview, so it stands even when no preview can be built.
    OfferPreview(id);
}

void TFormRing::OfferPreview(std::int32_t id)
{
    // Closing first means a failed build leaves the player without a file rather than on the
    // previous tune.
    ClosePlayer();
    const std::string path = RingtonePreviewFile();
    // On false the player stays closed with no file, while the ringtone remains chosen.
    if (!BuildRingtonePreview(DataModuleSMS->CDSLogos, id, path))
        return;
    MPlayer->SetFileName(ToQString(path));
    MPlayer->Open();
}

void TFormRing::ClosePlayer()
{
    MPlayer->Close();
    MPlayer->SetFileName(QString());
}

void TFormRing::LVRingClick(QTreeWidgetItem* item)
{
    if (!item)
        return;
    SelectRow(item);
    // The preview plays at once only when LastPressWasPlay holds; otherwise it waits in the opened
    // player.
    if (MPlayer->LastPressWasPlay())
        MPlayer->Play();
}

void TFormRing::LVRingDblClick(QTreeWidgetItem* item)
{
    if (!item)
        return;
    SelectRow(item);
    // Setting this makes later single clicks play as well.
    MPlayer->SetLastPressWasPlay(true);
    MPlayer->Play();
}

void TFormRing::BtnOKClick()
{
    QTreeWidgetItem* item = LVRing->currentItem();
    // A current item that is not selected counts as no choice: error text 11612 is shown and the
    // dialog stays open.
    if (!item || !item->isSelected()) {
        MsgBox().Error(11612);
        return;
    }
    // The current row may have been reached with the arrow keys without a click, so it is recorded
    // here again.
    ChooseCatalogItem(item->text(1).toInt(), FromQString(item->text(0)));
    accept();
}

void TFormRing::done(int result)
{
    // accept and reject both end here, covering OK, "Zurück", Escape and the cancel timer, so the
    // player is closed before the dialog.
    ClosePlayer();
    TFormCatalogItems::done(result);
}

} // namespace riz
