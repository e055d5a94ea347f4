#include "outlook/importsource.h"

#include "platform/strings.h"
#include "platform/text.h"

#include <QDateTime>
#include <QFile>
#include <QString>

namespace riz {

namespace {
constexpr qint64 kMaxImportFileSize = 256LL * 1024 * 1024;
} // namespace

std::string ReadImportFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw EImportSourceError(Format(LoadStr(11711), Utf8ToCp1252(path)));
    // A device or a pipe has no size; read it up to the cap like a file.
    if (file.size() > kMaxImportFileSize)
        throw EImportSourceError(Format(LoadStr(11711), Utf8ToCp1252(path)));
    const QByteArray bytes = file.read(kMaxImportFileSize + 1);
    if (bytes.size() > kMaxImportFileSize || file.error() != QFileDevice::NoError)
        throw EImportSourceError(Format(LoadStr(11711), Utf8ToCp1252(path)));
    return bytes.toStdString();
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
