#pragma once

#include "media/catalog.h"

#include <QDialog>
#include <QTimer>

class QLabel;
class QPushButton;

namespace riz {

// What the logo and the ringtone dialog share: the chosen category and its heading, the
// refresh of its items when they are missing or old, "Aktualisieren", and TimerCancel, which
// closes the dialog right after it was shown when the items could not be fetched.
class TFormCatalogItems : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormCatalogItems)

public:
    // The category whose items the next Run shows.
    void SetCategory(std::int32_t category) { m_category = category; }
    std::int32_t Category() const { return m_category; }
    // Shows the dialog modally for the category: its items from the cache, fetched first when
    // missing or old. QDialog::Accepted when an item was chosen.
    int Run();

    QLabel* LCategory = nullptr;
    QPushButton* BtnRefresh = nullptr;
    QTimer TimerCancel;

protected:
    TFormCatalogItems(TCatalogMode mode, const char* kind, QWidget* parent);

    virtual void ListItems() = 0;
    virtual void ClearItems() = 0;
    void BtnRefreshClick();
    // Centred over the category dialog each time it shows.
    void showEvent(QShowEvent* event) override;

    TCatalog m_catalog;

private:
    const char* m_kind;
    std::int32_t m_category = 0;
};

} // namespace riz
