#pragma once

class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QString;
class QVBoxLayout;
class QWidget;

namespace riz {

class TOrvoBanner;

// The look every dialog of the program shares: the light sand background (a dark variant of it
// on a dark desktop, widgets/themecolours.h), Verdana 8 pt (or the nearest sans face) and the
// logo strip in its banner.
void ApplyDialogStyle(QWidget* dialog, TOrvoBanner* banner = nullptr);
// Places a window that is about to show (or shows) centred over the window it was opened from,
// or over the screen when there is none or that one is hidden; always inside the screen's
// free area. Qt leaves the place of a dialog to the window manager on some desktops, which
// put the catalog's windows in the top left corner.
void CentreOverParent(QWidget& window);
// A modal dialog with that caption, the banner strip on top and the shared look; its layout,
// for the contents below the banner.
QVBoxLayout* SetUpBannerDialog(QDialog* dialog, const QString& caption);

// The controls of a progress window (an import's reading and taking over): a banner dialog with
// a heading, a bar, "<count caption> <count>" and "Abbruch" beside it.
struct TProgressControls
{
    QLabel* Heading = nullptr;
    QProgressBar* Bar = nullptr;
    QLabel* Count = nullptr;
    QPushButton* Cancel = nullptr;
};
TProgressControls SetUpProgressDialog(QDialog* dialog, const QString& caption,
                                      const QString& heading, const QString& countCaption);

} // namespace riz
