#pragma once

#include "platform/datereader.h"

#include <QDate>
#include <QLineEdit>

class QCalendarWidget;

namespace riz {

// A date field that takes what people type or paste, read by ReadDate with the field's rule
// for two-digit years: "5.3.2027", "05032027", "5.3.27", "2027-03-05". It shows "dd.MM.yyyy"
// once the field is left, keeps a text it cannot read as it was typed (date() stays the last
// date read) for the form's check, and opens a calendar from its button or Alt+Down; Up and
// Down step a day. Every date field of the program is one of these, so that none reads on its
// own.
class TDateEdit final : public QLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDateEdit)

public:
    // fieldName: what the refusal calls the field ("Datum", "später:").
    TDateEdit(TYearRule rule, const QString& fieldName, QWidget* parent = nullptr);

    QDate date() const { return m_date; }
    void setDate(const QDate& date);
    TYearRule Rule() const { return m_rule; }
    const QString& FieldName() const { return m_fieldName; }

    // True when the text is a date (the one date() holds).
    bool IsRead() const;
    // The check before the form uses the date: when the text is no date, says so naming the
    // field and what was typed, gives the field the focus and returns false.
    bool CheckRead();

    // The date a text gives in this field, null when it is none.
    QDate Read(const QString& text) const;

signals:
    void dateChanged(const QDate& date);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Edited();
    void Finished();
    void ShowCalendar();

    TYearRule m_rule;
    QString m_fieldName;
    QDate m_date;
};

} // namespace riz
