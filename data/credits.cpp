#include "data/credits.h"

#include "platform/text.h"

#include <QLocale>

namespace riz {

std::string FormatCredits(std::int64_t tenths)
{
    if (tenths % 10 == 0)
        return std::to_string(tenths / 10);
    // Built by hand rather than with printf, whose separator follows the process's C locale
    // and not the user's.
    const std::int64_t magnitude = tenths < 0 ? -tenths : tenths;
    return (tenths < 0 ? "-" : "") + std::to_string(magnitude / 10) +
           FromQString(QLocale().decimalPoint()) + std::to_string(magnitude % 10);
}

} // namespace riz
