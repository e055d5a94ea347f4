#pragma once

class QDialog;
class QString;
class QVBoxLayout;
class QWidget;

namespace riz {

class TOrvoBanner;

// The look every dialog of the program shares: the light sand background, Verdana 8 pt
// (or the nearest sans face) and the logo strip in its banner.
void ApplyDialogStyle(QWidget* dialog, TOrvoBanner* banner = nullptr);
// A modal dialog with that caption, the banner strip on top and the shared look; its layout,
// for the contents below the banner.
QVBoxLayout* SetUpBannerDialog(QDialog* dialog, const QString& caption);

} // namespace riz
