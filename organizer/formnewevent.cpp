/*
 * Runs the event dialog. Execute copies the event into m_values, Show puts its fields into the
 * widgets, and the dialog runs through DialogDriver. BtnOKClick checks the entry with
 * CheckEventEntry and only on success writes the new values into m_values and accepts; Execute
 * then copies them back to the caller's event. DescriptionChanged cuts the description back to
 * kMaxDescription characters while it is typed or pasted.
 */
#include "organizer/formnewevent.h"

#include "account/accountui.h"
#include "organizer/remindbefore.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"
#include "platform/widgets/textfit.h"
#include "widgets/dateedit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace riz {

TFormNewEvent::TFormNewEvent(QWidget* parent) : QDialog(parent)
{
    QVBoxLayout* layout =
        SetUpAccountDialog(this, QStringLiteral("Parvion RIZ Avivaze - Neues Event"));
    auto* grid = new QGridLayout();
    grid->setContentsMargins(12, 6, 12, 6);
    grid->setHorizontalSpacing(8);

    grid->addWidget(new QLabel(QStringLiteral("Datum"), this), 0, 0);
    DPDate = new TDateEdit(TYearRule::Future, QStringLiteral("Datum"), this);
    grid->addWidget(DPDate, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Uhrzeit"), this), 0, 2);
    TPTime = new QTimeEdit(this);
    TPTime->setDisplayFormat(QStringLiteral("HH:mm"));
    grid->addWidget(TPTime, 0, 3);

    grid->addWidget(new QLabel(QStringLiteral("Wann erinnern?"), this), 1, 0);
    CBRemindBefore = new QComboBox(this);
    CBRemindBefore->setEditable(true);
    CBRemindBefore->setInsertPolicy(QComboBox::NoInsert);
    // The items are the texts of RemindBeforeToText, so Show can find the event's value among them
    // by its text.
    for (double value : RemindBeforeChoices())
        CBRemindBefore->addItem(ToQString(RemindBeforeToText(value)));
    grid->addWidget(CBRemindBefore, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("vorher"), this), 1, 2);

    grid->addWidget(new QLabel(QStringLiteral("Erinnern an:"), this), 2, 0, Qt::AlignTop);
    MDescription = new QPlainTextEdit(this);
    MDescription->setTabChangesFocus(true);
    MDescription->setFixedHeight(72);
    grid->addWidget(MDescription, 2, 1, 1, 4);
    grid->setColumnStretch(4, 1);
    layout->addLayout(grid);

    AddButtonRow(this, layout, QStringLiteral("OK"), BtnOK, BtnCancel);
    connect(BtnOK, &QPushButton::clicked, this, &TFormNewEvent::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(MDescription, &QPlainTextEdit::textChanged, this, &TFormNewEvent::DescriptionChanged);
    FitTypedText(this);
}

void TFormNewEvent::Show(const TEventValues& event)
{
    const QDateTime when = ToQDateTime(event.When);
    DPDate->setDate(when.date());
    // Seconds are dropped: the time is shown in whole minutes.
    TPTime->setTime(QTime(when.time().hour(), when.time().minute()));
    const QString before = ToQString(RemindBeforeToText(event.RemindBefore));
    // findText gives -1 for a text of the user's own; index -1 leaves no item chosen, and
    // setEditText then puts the text into the edit field.
    const int index = CBRemindBefore->findText(before);
    CBRemindBefore->setCurrentIndex(index);
    CBRemindBefore->setEditText(before);
    MDescription->setPlainText(ToQString(event.Description));
}

int TFormNewEvent::Execute(TEventValues& event)
{
    // Fields the dialog does not edit are kept from the given event, as BtnOKClick overwrites only
    // When, Description and RemindBefore.
    m_values = event;
    Show(event);
    const int result = DialogDriver::Exec(*this, "TFormNewEvent");
    // On "Abbrechen" the caller's event is left as it was.
    if (result == QDialog::Accepted)
        event = m_values;
    return result;
}

void TFormNewEvent::DescriptionChanged()
{
    const QString text = MDescription->toPlainText();
    // Counted in QString characters, the same unit as the cursor position below.
    if (text.size() <= kMaxDescription)
        return;
    // Typed or pasted beyond the limit: the end goes, the cursor stays where it was.
    const int position = std::min(MDescription->textCursor().position(), kMaxDescription);
    // Blocked so that setPlainText does not run this handler again.
    const QSignalBlocker block(MDescription);
    MDescription->setPlainText(text.left(kMaxDescription));
    QTextCursor cursor = MDescription->textCursor();
    // Example: 35 characters pasted at position 195 give 230 characters and a cursor at 230; the
    // text is cut to 200 and the cursor set to 200, its end.
    cursor.setPosition(position);
    MDescription->setTextCursor(cursor);
}

void TFormNewEvent::BtnOKClick()
{
    // A date the date edit does not accept stops here and the dialog stays open.
    if (!DPDate->CheckRead())
        return;
    const QTime time = TPTime->time();
    // Seconds are dropped again, so the stored time is in whole minutes as Execute promises.
    const TDateTime when =
        FromQDateTime(QDateTime(DPDate->date(), QTime(time.hour(), time.minute())));
    const std::string description = FromQString(MDescription->toPlainText());
    double remindBefore = 0;
    // CheckEventEntry also reads the remind-before text into remindBefore; a non-zero result goes
    // to MsgBox().Error and leaves the dialog open with nothing stored.
    const int error = CheckEventEntry(when, FromQString(CBRemindBefore->currentText()), description,
                                      Clock::Now(), remindBefore);
    if (error != 0) {
        MsgBox().Error(error);
        return;
    }
    m_values.When = when;
    // The stored description is what EventDescription makes of the text, not the text as checked
    // above.
    m_values.Description = EventDescription(description);
    m_values.RemindBefore = remindBefore;
    accept();
}

} // namespace riz
