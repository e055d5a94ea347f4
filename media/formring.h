#pragma once

#include "media/formcatalogitems.h"

#include <QIcon>

class QTreeWidget;
class QTreeWidgetItem;

namespace riz {

class TMediaPlayerControl;

// The ringtones of one category in a list with a player: a click offers the tune's preview
// (and plays it when Play was the user's last press), a double click plays it, OK chooses the
// selected ringtone.
class TFormRing final : public TFormCatalogItems
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormRing)

public:
    explicit TFormRing(QWidget* parent = nullptr);

    QTreeWidget* LVRing = nullptr;
    TMediaPlayerControl* MPlayer = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

    void LVRingClick(QTreeWidgetItem* item);
    void LVRingDblClick(QTreeWidgetItem* item);
    void BtnOKClick();

    void done(int result) override;

protected:
    void ListItems() override;
    void ClearItems() override;

private:
    // The row becomes the selection; its preview is built and the player opened on it.
    void SelectRow(QTreeWidgetItem* item);
    void OfferPreview(std::int32_t id);
    void ClosePlayer();

    QIcon m_noteIcon;
};

} // namespace riz
