/*
 * A line edit that holds the last date it could read in m_date and shows it as "dd.MM.yyyy". Read
 * turns any text into a date through ReadDate with the field's rule and the current year. Typing
 * updates m_date as soon as the text reads as a new date, and leaving the field rewrites a
 * readable text in the shown format. An unreadable text stays for CheckRead to refuse. The
 * calendar and Up/Down go through setDate, which emits dateChanged only when the date differs.
 */
#include "widgets/dateedit.h"

#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/text.h"
#include "platform/widgets/msgbox.h"

#include <QAction>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QStyle>

namespace riz {
namespace {

const QString kShownFormat = QStringLiteral("dd.MM.yyyy");

int ThisYear()
{
    // The current year lets the rule decide the century of a two-digit year.
    return DecodeDateTime(Clock::Today()).year;
}

} // namespace

TDateEdit::TDateEdit(TYearRule rule, const QString& fieldName, QWidget* parent)
    : QLineEdit(parent), m_rule(rule), m_fieldName(fieldName)
{
    setPlaceholderText(QStringLiteral("TT.MM.JJJJ"));
    QAction* calendar =
        addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    calendar->setToolTip(QStringLiteral("Kalender"));
    connect(calendar, &QAction::triggered, this, &TDateEdit::ShowCalendar);
    connect(this, &QLineEdit::textEdited, this, &TDateEdit::Edited);
    connect(this, &QLineEdit::editingFinished, this, &TDateEdit::Finished);
    setDate(ToQDateTime(Clock::Today()).date());
}

QDate TDateEdit::Read(const QString& text) const
{
    TDateParts parts;
    // A refused text gives a null QDate, which setDate and Edited ignore.
    if (!ReadDate(FromQString(text), m_rule, ThisYear(), parts))
        return {};
    return QDate(parts.Year, parts.Month, parts.Day);
}

void TDateEdit::setDate(const QDate& date)
{
    if (!date.isValid())
        return;
    // The text is rewritten even when the date is unchanged, so a typed "5.3.27" becomes
    // "05.03.2027" on leaving.
    setText(date.toString(kShownFormat));
    if (date == m_date)
        return;
    m_date = date;
    emit dateChanged(m_date);
}

bool TDateEdit::IsRead() const
{
    // m_date only ever takes valid dates, so a text that reads as nothing never matches it.
    return Read(text()) == m_date;
}

bool TDateEdit::CheckRead()
{
    if (IsRead())
        return true;
    MsgBox().Error(DateRefusal(FromQString(m_fieldName), FromQString(text())));
    setFocus(Qt::OtherFocusReason);
    selectAll();
    return false;
}

void TDateEdit::Edited()
{
    const QDate read = Read(text());
    if (read.isValid() && read != m_date) {
        m_date = read;
        emit dateChanged(m_date);
    }
}

void TDateEdit::Finished()
{
    // What was read is shown as every date is; a text that is no date stays for the check.
    const QDate read = Read(text());
    if (read.isValid())
        setDate(read);
}

void TDateEdit::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is ignored, so the keypad's arrows step too.
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    if ((event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier) ||
        (event->key() == Qt::Key_F4 && plain)) {
        ShowCalendar();
        return;
    }
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && plain) {
        const QDate read = Read(text());
        // "05.03.2027" with Up gives 06.03.2027; an unreadable text steps from m_date instead.
        setDate((read.isValid() ? read : m_date).addDays(event->key() == Qt::Key_Up ? 1 : -1));
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TDateEdit::ShowCalendar()
{
    auto* calendar = new QCalendarWidget(this);
    calendar->setWindowFlags(Qt::Popup);
    // Each opening builds a new calendar, which is deleted when it closes.
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    calendar->setGridVisible(true);
    const QDate read = Read(text());
    calendar->setSelectedDate(read.isValid() ? read : m_date);
    connect(calendar, &QCalendarWidget::clicked, this, [this, calendar](const QDate& date) {
        setDate(date);
        calendar->close();
        setFocus(Qt::PopupFocusReason);
    });
    connect(calendar, &QCalendarWidget::activated, this, [this, calendar](const QDate& date) {
        setDate(date);
        calendar->close();
        setFocus(Qt::PopupFocusReason);
    });
    calendar->adjustSize();
    calendar->move(mapToGlobal(QPoint(0, height())));
    calendar->show();
    calendar->setFocus(Qt::PopupFocusReason);
}

} // namespace riz
