/*
 * Reads import files into memory, brings their text to UTF-8 and turns Unix seconds into local
 * TDateTime values. ReadImportFile turns each ReadUserFile outcome into the file's bytes or an
 * import exception. Those bytes are meant to go through ImportTextAsUtf8 next, which decodes a
 * UTF-16 text with a byte order mark or otherwise strips a UTF-8 one, and removes NUL bytes either
 * way.
 */
#include "outlook/importsource.h"

#include "platform/strings.h"
#include "platform/text.h"
#include "platform/userfile.h"

#include <QDateTime>
#include <QString>

#include <algorithm>
#include <ctime>

namespace riz {

namespace {
constexpr std::int64_t kMaxImportFileSize = 256LL * 1024 * 1024;
} // namespace

std::string ReadImportFile(const std::string& path, const std::function<bool()>& keepGoing)
{
    std::string bytes;
    // CannotOpen, TooLarge and any outcome not listed leave the switch and share the generic
    // message below.
    switch (ReadUserFile(path, kMaxImportFileSize, bytes, keepGoing)) {
    case TUserFileRead::Read:
        return bytes;
    case TUserFileRead::Cancelled:
        throw EImportCancelled("the reading was stopped");
    case TUserFileRead::NotAFile:
        throw EImportSourceError(Format(LoadStr(53160), Utf8ToCp1252(path)));
    case TUserFileRead::CannotOpen:
    case TUserFileRead::TooLarge:
        break;
    }
    throw EImportSourceError(Format(LoadStr(11697), Utf8ToCp1252(path)));
}

std::string ImportTextAsUtf8(std::string bytes)
{
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]);
        const auto b1 = static_cast<unsigned char>(bytes[1]);
        if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) {
            const bool little = b0 == 0xFF;
            QString text;
            text.reserve(static_cast<qsizetype>(bytes.size() / 2));
            // An odd last byte is dropped: with 5 bytes (mark plus 3), only bytes 2 and 3 form a
            // unit.
            for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
                const auto lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
                const auto hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
                // Surrogate pairs arrive as two units; QString joins them when converting to
                // UTF-8.
                text.append(QChar(static_cast<char16_t>(hi << 8 | lo)));
            }
            std::string utf8 = text.toStdString();
            DropNulBytes(utf8);
            return utf8;
        }
    }
    // Reached only without a UTF-16 mark.
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
        static_cast<unsigned char>(bytes[1]) == 0xBB &&
        static_cast<unsigned char>(bytes[2]) == 0xBF)
        bytes.erase(0, 3);
    DropNulBytes(bytes);
    return bytes;
}

TDateTime LocalFromUnixTime(std::int64_t seconds)
{
    // Between 1970 and 2038 the C library's local time is what Qt reads too, without Qt's
    // round trip through its own date types; outside that range Qt's handling holds.
    constexpr std::int64_t kFirst = 0;
    constexpr std::int64_t kLast = 2145916800; // 2038-01-01 00:00 UTC
    if (seconds >= kFirst && seconds < kLast) {
        const std::time_t t = static_cast<std::time_t>(seconds);
        std::tm local{};
        // If localtime_r fails, the Qt conversion below is used instead.
        if (localtime_r(&t, &local))
            return EncodeDateTime({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                   local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), 0});
    }
    return FromQDateTime(QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime));
}

} // namespace riz
