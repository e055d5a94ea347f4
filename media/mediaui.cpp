#include "media/mediaui.h"

#include "widgets/dialogstyle.h"
#include "widgets/orvobanner.h"

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

namespace riz {

QVBoxLayout* SetUpCatalogDialog(QDialog* dialog, const QString& caption)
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

QLabel* MakeHeading(QWidget* parent)
{
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 4);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #000080;"));
    return label;
}

QLabel* MakePhoneModelsNote(QWidget* parent, const QString& intro)
{
    auto* label = new QLabel(intro + QStringLiteral("\n3210, 3310, 5110, 5130, 6090, 6110, 6130, "
                                                    "6150, 6210, 6250, 7110, 8210, 8810, 8850, "
                                                    "8890, 9110, 9110i"),
                             parent);
    label->setWordWrap(true);
    return label;
}

} // namespace riz
