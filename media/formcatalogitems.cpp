/*
 * Shared steps of the logo and ringtone item dialogs. The constructor builds the heading,
 * "Aktualisieren" and the cancel timer. Run opens the chosen category through the TCatalog, then
 * either lists its items or clears them and arms the timer, and finally runs the dialog modally.
 * The derived dialogs supply ListItems and ClearItems.
 */
#include "media/formcatalogitems.h"

#include "media/mediaui.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "widgets/dialogstyle.h"

#include <QLabel>
#include <QPushButton>

namespace riz {

TFormCatalogItems::TFormCatalogItems(TCatalogMode mode, const char* kind, QWidget* parent)
    : QDialog(parent), m_catalog(mode), m_kind(kind)
{
    LCategory = MakeHeading(this);
    BtnRefresh = new QPushButton(QStringLiteral("Aktualisieren"), this);
    connect(BtnRefresh, &QPushButton::clicked, this, &TFormCatalogItems::BtnRefreshClick);
    // The timeout only arrives once the modal event loop of DialogDriver::Exec runs, so reject
    // closes a dialog that has already been shown.
    TimerCancel.setInterval(10);
    connect(&TimerCancel, &QTimer::timeout, this, [this] {
        TimerCancel.stop();
        reject();
    });
}

void TFormCatalogItems::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreOverParent(*this);
}

int TFormCatalogItems::Run()
{
    // A timer still armed from an earlier failed run must not close this run's dialog.
    TimerCancel.stop();
    LCategory->setText(ToQString(m_catalog.CategoryName(m_category)));
    if (m_catalog.OpenCategory(m_category)) {
        ListItems();
    } else {
        ClearItems();
        TimerCancel.start();
    }
    return DialogDriver::Exec(*this, m_kind);
}

void TFormCatalogItems::BtnRefreshClick()
{
    m_catalog.FetchItems();
    ListItems();
}

} // namespace riz
