#include "widgets/datefields.h"

#include "platform/strings.h"
#include "platform/text.h"
#include "widgets/dialogfont.h"

#include "platform/clock.h"
#include "platform/datereader.h"
#include "platform/datetime.h"
#include "platform/text.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

namespace riz {
namespace {

// The digits a day or a month has at most; what follows belongs to the next field.
constexpr int kShortField = 2;

bool AllDigits(const QString& text)
{
    for (const QChar c : text)
        if (!c.isDigit())
            return false;
    return !text.isEmpty();
}

} // namespace

TDateFieldsSplit SplitDateFields(int field, const std::array<QString, 3>& texts)
{
    TDateFieldsSplit out{texts, field};
    static const QRegularExpression separator(QStringLiteral("[.,/\\-]|\\s+"));
    const QString typed = texts[field];
    QStringList parts = typed.split(separator);
    // A date pasted year first ("1970-03-05") fills the fields in their order.
    if (field == 0 && parts.size() == 3 && parts[0].size() == 4 && AllDigits(parts[0]))
        std::swap(parts[0], parts[2]);
    if (parts.size() == 1) {
        // No separator: a day or month of more than two digits goes on in the next field.
        if (field < 2 && typed.size() > kShortField && AllDigits(typed)) {
            out.Texts[field] = typed.left(kShortField);
            std::array<QString, 3> next = out.Texts;
            next[field + 1] = typed.mid(kShortField) + texts[field + 1];
            return SplitDateFields(field + 1, next);
        }
        return out;
    }
    // Parts past the year stay in the year, joined as they were typed.
    while (field + parts.size() > 3) {
        const QString last = parts.takeLast();
        parts.last() += QLatin1Char('.') + last;
    }
    out.Texts[field] = parts[0];
    bool pasted = false;
    for (int i = 1; i < parts.size(); ++i)
        pasted = pasted || !parts[i].isEmpty();
    if (pasted) {
        for (int i = 1; i < parts.size(); ++i)
            out.Texts[field + i] = parts[i];
    }
    // The cursor goes to the field after the last separator (the year keeps it).
    out.Focus = std::min(2, field + static_cast<int>(parts.size()) - 1);
    return out;
}

TDateFields::TDateFields(QLineEdit* day, QLineEdit* month, QLineEdit* year)
    : QObject(day), m_fields{day, month, year}
{
    for (int i = 0; i < 3; ++i) {
        QLineEdit* edit = m_fields[i];
        // A field that cut what is pasted into it would turn a date into another.
        edit->setMaxLength(32767);
        FitFieldWidth(edit, i == 2 ? 4 : 2);
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textEdited, this, [this, i] { Edited(i); });
    }
    // The label beside the date names its day field; the other two say which part they are.
    const QString parts[3] = {LoadQStr(53043), LoadQStr(53044), LoadQStr(53045)};
    for (int i = 1; i < 3; ++i)
        if (m_fields[i]->accessibleName().isEmpty())
            m_fields[i]->setAccessibleName(parts[i]);
    const QString hints[3] = {QStringLiteral("TT"), QStringLiteral("MM"), QStringLiteral("JJJJ")};
    for (int i = 0; i < 3; ++i) {
        m_fields[i]->setAccessibleDescription(
            ToQString(Format(LoadStr(53046), FromQString(parts[i]))));
        m_fields[i]->setPlaceholderText(hints[i]);
    }
    // A two-digit year shows the year it is read as once the field is left ("70": 1970).
    QLineEdit* yearField = m_fields[2];
    connect(yearField, &QLineEdit::editingFinished, this, [yearField] {
        const QString typed = yearField->text().trimmed();
        int read = 0;
        if (typed.size() == 2 && ReadYear(FromQString(typed), TYearRule::Past,
                                          DecodeDateTime(Clock::Today()).year, read))
            yearField->setText(QString::number(read));
    });
}

void TDateFields::Edited(int field)
{
    const std::array<QString, 3> before{m_fields[0]->text(), m_fields[1]->text(),
                                        m_fields[2]->text()};
    const TDateFieldsSplit split = SplitDateFields(field, before);
    for (int i = 0; i < 3; ++i)
        if (split.Texts[i] != before[i])
            m_fields[i]->setText(split.Texts[i]);
    if (split.Focus != field) {
        QLineEdit* next = m_fields[split.Focus];
        next->setFocus(Qt::OtherFocusReason);
        next->end(false);
    }
}

bool TDateFields::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backspace) {
        for (int i = 1; i < 3; ++i) {
            if (watched == m_fields[i] && m_fields[i]->text().isEmpty()) {
                QLineEdit* previous = m_fields[i - 1];
                previous->setFocus(Qt::BacktabFocusReason);
                previous->end(false);
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

TExpiryFields::TExpiryFields(QLineEdit* month, QLineEdit* year)
    : QObject(month), m_month(month), m_year(year)
{
    month->setMaxLength(32767);
    month->setPlaceholderText(QStringLiteral("MM"));
    year->setPlaceholderText(QStringLiteral("JJJJ"));
    connect(month, &QLineEdit::textEdited, this, &TExpiryFields::MonthEdited);
    connect(year, &QLineEdit::editingFinished, this, [year] {
        const QString typed = year->text().trimmed();
        int read = 0;
        if (typed.size() == 2 && ReadYear(FromQString(typed), TYearRule::Future,
                                          DecodeDateTime(Clock::Today()).year, read))
            year->setText(QString::number(read));
    });
}

void TExpiryFields::MonthEdited()
{
    static const QRegularExpression separator(QStringLiteral("[.,/\\-]|\\s+"));
    const QString typed = m_month->text();
    QString month = typed;
    QString year;
    const QRegularExpressionMatch match = separator.match(typed);
    if (match.hasMatch() && match.capturedStart() > 0) {
        month = typed.left(match.capturedStart());
        year = typed.mid(match.capturedEnd()).remove(separator);
    } else if (typed.size() > kShortField && AllDigits(typed)) {
        month = typed.left(kShortField);
        year = typed.mid(kShortField);
    } else {
        return;
    }
    m_month->setText(month);
    if (!year.isEmpty())
        m_year->setText(year);
    m_year->setFocus(Qt::OtherFocusReason);
    m_year->end(false);
}

} // namespace riz
