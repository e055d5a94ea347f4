#pragma once

#include "media/catalog.h"

#include <QDialog>

#include <memory>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QScrollArea;

namespace riz {

class TFormLogo;
class TFormRing;

// The categories of the logo or the ringtone catalog in two lists side by side. A click on a
// category opens its items; choosing one there closes this dialog with OK too.
class TFormLogoCategory final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormLogoCategory)

public:
    explicit TFormLogoCategory(TCatalogMode mode, QWidget* parent = nullptr);
    ~TFormLogoCategory() override;

    TCatalogMode Mode() const { return m_catalog.Mode(); }
    // Shows the dialog modally: the categories from the cache, fetched first when they are
    // missing or a week old. QDialog::Accepted when an item was chosen.
    int Run();

    void CategoryClick(QListWidgetItem* item);
    void BtnRefreshClick();

    QLabel* LItem = nullptr;
    QScrollArea* ScrollBox = nullptr;
    QListWidget* LVCategory1 = nullptr;
    QListWidget* LVCategory2 = nullptr;
    QPushButton* BtnRefresh = nullptr;
    QPushButton* BtnCancel = nullptr;

    TFormLogo& FormLogo() { return *m_formLogo; }
    TFormRing& FormRing() { return *m_formRing; }

protected:
    // Centred over the window it was opened from each time it shows.
    void showEvent(QShowEvent* event) override;

private:
    void ListCategories();

    TCatalog m_catalog;
    std::unique_ptr<TFormLogo> m_formLogo;
    std::unique_ptr<TFormRing> m_formRing;
};

} // namespace riz
