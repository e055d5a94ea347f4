#include "widgets/dialogstyle.h"

#include "widgets/formimages.h"
#include "widgets/orvobanner.h"

#include <QDialog>
#include <QFont>
#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>

namespace riz {

void ApplyDialogStyle(QWidget* dialog, TOrvoBanner* banner)
{
    QPalette pal = dialog->palette();
    pal.setColor(QPalette::Window, QColor(0xf1, 0xed, 0xe5));
    dialog->setPalette(pal);
    dialog->setAutoFillBackground(true);
    QFont font(QStringLiteral("Verdana"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    dialog->setFont(font);
    if (banner && FormImages())
        banner->SetPicturePointer(&FormImages()->ImageLogo());
}

QVBoxLayout* SetUpBannerDialog(QDialog* dialog, const QString& caption)
{
    dialog->setWindowTitle(caption);
    dialog->setModal(true);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 8);
    auto* banner = new TOrvoBanner(dialog);
    layout->addWidget(banner);
    ApplyDialogStyle(dialog, banner);
    return layout;
}

} // namespace riz
