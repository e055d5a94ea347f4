#pragma once

#include <QString>
#include <string>

namespace riz {

// The page the home and help tabs show when their address does not load (no connection, the
// service's web server down): German, in the program's look (the logo strip, the dialogs'
// sand colour, Verdana), with "Erneut versuchen" leading to the address again. The logo is
// given as PNG bytes (empty: none).
QString OfflinePageHtml(const std::string& address, const QByteArray& logoPng);

} // namespace riz
