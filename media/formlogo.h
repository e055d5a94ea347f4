#pragma once

#include "media/formcatalogitems.h"

class QListWidget;
class QListWidgetItem;

namespace riz {

// The logos of one category, each shown as its own picture; a click chooses one.
class TFormLogo final : public TFormCatalogItems
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormLogo)

public:
    explicit TFormLogo(QWidget* parent = nullptr);

    QListWidget* LVLogo = nullptr;
    QPushButton* BtnCancel = nullptr;

    // A click on a logo: it becomes the selection and the dialog closes with OK.
    void LVLogoClick(QListWidgetItem* item);

protected:
    void ListItems() override;
    void ClearItems() override;
};

} // namespace riz
