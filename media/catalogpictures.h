#pragma once

#include <QPixmap>

#include <string>

namespace riz {

// A picture of the catalog (a category icon, a logo) from the bytes of its table field. The
// bytes go through the picture file of the data folder, "temp_logo.bmp", replaced for each
// picture. A null pixmap when the bytes are empty or no picture Qt can read.
QPixmap LoadCatalogPicture(const std::string& bytes);

// A one-bit logo as its own mask: its black pixels show, its white ones are transparent.
QPixmap MaskedByItself(const QPixmap& picture);
// The colour of the bottom left pixel is transparent, as a picture placed over another shows.
QPixmap TransparentByCorner(const QPixmap& picture);

} // namespace riz
