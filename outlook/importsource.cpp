#include "outlook/importsource.h"

#include "platform/strings.h"
#include "platform/text.h"

#include <QDateTime>
#include <QFile>
#include <QString>

#include <algorithm>

namespace riz {

namespace {
constexpr qint64 kMaxImportFileSize = 256LL * 1024 * 1024;
} // namespace

std::string ReadImportFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw EImportSourceError(Format(LoadStr(11697), Utf8ToCp1252(path)));
    // A device or a pipe has no size; read it up to the cap like a file.
    if (file.size() > kMaxImportFileSize)
        throw EImportSourceError(Format(LoadStr(11697), Utf8ToCp1252(path)));
    std::string bytes;
    std::size_t used = 0;
    bytes.resize(static_cast<std::size_t>(std::max<qint64>(file.size(), 0)) + 1);
    for (;;) {
        if (used == bytes.size())
            bytes.resize(bytes.size() * 2 + 4096);
        const qint64 got = file.read(bytes.data() + used, static_cast<qint64>(bytes.size() - used));
        if (got < 0 || static_cast<qint64>(used) + got > kMaxImportFileSize)
            throw EImportSourceError(Format(LoadStr(11697), Utf8ToCp1252(path)));
        if (got == 0)
            break;
        used += static_cast<std::size_t>(got);
    }
    bytes.resize(used);
    return bytes;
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
            for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
                const auto lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
                const auto hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
                text.append(QChar(static_cast<char16_t>(hi << 8 | lo)));
            }
            return text.toStdString();
        }
    }
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
        static_cast<unsigned char>(bytes[1]) == 0xBB &&
        static_cast<unsigned char>(bytes[2]) == 0xBF)
        bytes.erase(0, 3);
    return bytes;
}

TDateTime LocalFromUnixTime(std::int64_t seconds)
{
    return FromQDateTime(QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime));
}

} // namespace riz
