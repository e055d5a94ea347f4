#pragma once

#include <QObject>
#include <QString>

#include <array>

class QLineEdit;

namespace riz {

// Where a text typed or pasted into one of the three fields of a date (day, month, year)
// belongs: the text split at its separators ("." "," "/" "-" or blanks between digits), from
// the field it was typed into on; a day or month of more than two digits hands the digits after
// the second to the next field. Parts that would go past the year stay in the year. Focus is
// the field the cursor belongs in afterwards (the one after the last separator typed).
struct TDateFieldsSplit
{
    std::array<QString, 3> Texts; // the three fields' new texts
    int Focus = 0;                // 0 day, 1 month, 2 year
};
// field: the field typed into (0, 1, 2); texts: the three fields as they are after the edit.
TDateFieldsSplit SplitDateFields(int field, const std::array<QString, 3>& texts);

// Three fields of a date as people type them: "5.3.1970" fills 5, 3 and 1970 (the "." moves on
// to the next field and is not kept); a date pasted into the day field fills all three;
// Backspace in an empty field goes back to the end of the one before. No field cuts what is
// typed into it: a text too long for a date stays whole, for the check to refuse.
class TDateFields final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDateFields)

public:
    TDateFields(QLineEdit* day, QLineEdit* month, QLineEdit* year);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Edited(int field);

    std::array<QLineEdit*, 3> m_fields;
};

// The two fields of a card's expiry as printed on the card: "3/27" or "03/27" typed or pasted
// into the month field fills both (the separator moves on to the year field and is not kept),
// four digits ("0327") likewise; the month field does not cut what is pasted. A two-digit year
// shows the year it is read as once the field is left ("27": 2027, an expiry lies ahead).
class TExpiryFields final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TExpiryFields)

public:
    TExpiryFields(QLineEdit* month, QLineEdit* year);

private:
    void MonthEdited();

    QLineEdit* m_month;
    QLineEdit* m_year;
};

} // namespace riz
