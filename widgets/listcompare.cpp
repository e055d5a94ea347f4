/*
 * Sorting helpers for list columns. TryReadListDate turns a "dd.mm.yyyy"-style text into a
 * TDateTime number. ListViewCompareTexts orders two cells as dates when both read as dates, and
 * otherwise by case-insensitive German collation. Empty cells are decided first and never reach
 * either comparison.
 */
#include "widgets/listcompare.h"

#include "platform/datetime.h"

#include <QCollator>
#include <QLocale>
#include <QRegularExpression>

namespace riz {

bool TryReadListDate(const QString& text, TDateColumnType type, double& value)
{
    // A birthday of an unknown year shows without it ("24.12."): after the known years.
    static const QRegularExpression date(
        QStringLiteral(R"(^\s*(\d{1,2})\.(\d{1,2})\.(\d{4})?\s*$)"));
    // The time is optional, and the seconds come only after minutes; unlike the plain date
    // pattern, the year is required here.
    static const QRegularExpression dateTime(QStringLiteral(
        R"(^\s*(\d{1,2})\.(\d{1,2})\.(\d{4})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    const QRegularExpressionMatch m =
        (type == TDateColumnType::dctDateTime ? dateTime : date).match(text);
    if (!m.hasMatch())
        return false;
    const int day = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    // The year text is ignored for columns without a year. In the other date columns a missing
    // year becomes 9999, which puts it after every four-digit year.
    const int year = type == TDateColumnType::dctDateWithoutYear ? 2000
                     : m.captured(3).isEmpty()                   ? 9999
                                                                 : m.captured(3).toInt();
    TDateTime d = 0;
    // If the date cannot be encoded, the text does not count as a date, and the caller compares
    // both cells as text.
    if (!TryEncodeDate(year, month, day, d))
        return false;
    // lastCapturedIndex is 3 with no time, 5 with hours and minutes and 6 with seconds.
    if (type == TDateColumnType::dctDateTime && m.lastCapturedIndex() >= 5) {
        const int hh = m.captured(4).toInt();
        const int nn = m.captured(5).toInt();
        const int ss = m.lastCapturedIndex() >= 6 ? m.captured(6).toInt() : 0;
        // The pattern allows two digits each, so values such as 24 hours or 60 minutes are refused
        // here.
        if (hh > 23 || nn > 59 || ss > 59)
            return false;
        d += EncodeTime(hh, nn, ss, 0);
    }
    value = d;
    return true;
}

int ListViewCompareTexts(const QString& text1, const QString& text2, bool dateColumn,
                         TDateColumnType type, bool descending)
{
    int result = 0;
    // An empty first text wins even when the second is empty too, so two empty cells give -1, not
    // 0.
    if (text1.isEmpty()) {
        result = -1;
    } else if (text2.isEmpty()) {
        result = 1;
    } else {
        double v1 = 0, v2 = 0;
        // Both texts must read as dates; if either fails, the pair is compared as text.
        if (dateColumn && TryReadListDate(text1, type, v1) && TryReadListDate(text2, type, v2)) {
            result = v1 < v2 ? -1 : 1;
        } else {
            // Built once on the first call and reused. Texts that differ only in case give 0.
            static const QCollator collator = [] {
                QCollator c(QLocale(QLocale::German, QLocale::Germany));
                c.setCaseSensitivity(Qt::CaseInsensitive);
                return c;
            }();
            const int c = collator.compare(text1, text2);
            result = c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
    }
    // Negating after the empty checks means descending order puts the empty cells last.
    return descending ? -result : result;
}

} // namespace riz
