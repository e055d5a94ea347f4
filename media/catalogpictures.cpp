#include "media/catalogpictures.h"

#include "data/datamodulesms.h"

#include <QBitmap>
#include <QFile>
#include <QImage>

namespace riz {

QPixmap LoadCatalogPicture(const std::string& bytes)
{
    if (bytes.empty())
        return {};
    const QString path = QString::fromStdString(DataModuleSMS->TempLogoFile);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    const bool written = file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                         static_cast<qint64>(bytes.size());
    file.close();
    // A picture that Qt cannot read gives an empty picture rather than an error: the bytes
    // come from the service, and a bad one must not end the program. Read as an image:
    // QPixmap::load caches by file name and time, and this file changes within the second.
    QImage image;
    if (written)
        image.load(path);
    return QPixmap::fromImage(image);
}

QPixmap MaskedByItself(const QPixmap& picture)
{
    if (picture.isNull())
        return picture;
    QPixmap masked = picture;
    masked.setMask(QBitmap::fromImage(picture.toImage().convertToFormat(QImage::Format_Mono)));
    return masked;
}

QPixmap TransparentByCorner(const QPixmap& picture)
{
    if (picture.isNull())
        return picture;
    const QImage image = picture.toImage();
    QPixmap transparent = picture;
    transparent.setMask(
        picture.createMaskFromColor(image.pixelColor(0, image.height() - 1), Qt::MaskInColor));
    return transparent;
}

} // namespace riz
