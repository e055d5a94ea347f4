// Every input field of a kind in every window reads what people type with the one reader of
// its kind, found from the shared window list (tests/support/allwindows.h) as the layout and
// accessibility checks find their windows, so that a new field of a kind cannot miss it:
//   - dates: no date box of Qt's own; each date field (TDateEdit) reads "5.3.2027",
//     "05.03.2027", "05032027", "5.3.27" (by its rule) and "2027-03-05", and keeps a text it
//     cannot read for the form's check;
//   - the three fields of a birthday (TDateFields): "5.3.70" gives 5, 3 and 1970 once the year
//     is left; "1970-03-05" pasted into the day field fills all three;
//   - a card's expiry (TExpiryFields): "3/27" in the month field gives 3 and 2027;
//   - every single-line field: a value pasted with blanks and a line break around it is the
//     value once the field is left;
//   - a field whose label speaks of a birthday or an expiry is one such a reader serves;
//   - a dialog's phone number field given "0049 172 5555555" offers its "+" form on "OK".
// Each field's result is printed as a row of the table: window, field, typed, read.
#include "data/phonenumber.h"
#include "platform/modalhook.h"
#include "platform/text.h"
#include "platform/widgets/msgbox.h"
#include "tests/support/allwindows.h"
#include "tests/support/guiapp.h"
#include "tests/support/typing.h"
#include "widgets/accessiblewindows.h"
#include "widgets/dateedit.h"
#include "widgets/datefields.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace riz::test {
namespace {

struct TResult
{
    std::vector<std::string> Problems;
    int Dates = 0, Birthdays = 0, Expiries = 0, Lines = 0, Numbers = 0;
    std::set<const QWidget*> Served; // the fields a date reader serves
};

// The field's name as a person reads it: the label tied to it, its accessible name, its
// object name.
std::string NameOf(const QWidget* w)
{
    for (const QLabel* label : w->window()->findChildren<QLabel*>())
        if (label->buddy() == w)
            return WithoutMnemonic(label->text()).toStdString();
    if (!w->accessibleName().isEmpty())
        return w->accessibleName().toStdString();
    if (!w->objectName().isEmpty())
        return w->objectName().toStdString();
    return TypeName(*w);
}

// Fields that say they hold a birthday or a card's expiry, by their label or name: each must
// be one of the fields a reader of its kind serves.
void CheckKindsByName(QWidget& root, const std::set<const QWidget*>& served, TResult& r)
{
    for (QLineEdit* field : root.findChildren<QLineEdit*>()) {
        const QString name = QString::fromStdString(NameOf(field));
        if ((name.contains(QStringLiteral("Geburt")) || name.contains(QStringLiteral("Ablauf"))) &&
            !served.count(field))
            r.Problems.push_back(name.toStdString() + ": a date field without its reader");
    }
}

void Row(const std::string& window, const std::string& field, const QString& typed,
         const QString& read)
{
    QString shown = typed;
    shown.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    std::printf("[ field    ] %-44s | %-16s | %-16s | %s\n", window.c_str(), field.c_str(),
                ('"' + shown + '"').toUtf8().constData(), read.toUtf8().constData());
}

// Makes the field's window active and the field take keys, enabled for the while.
void Reach(QLineEdit* field)
{
    field->setEnabled(true);
    FocusField(field);
}

void CheckDateFields(const std::string& window, QWidget& root, TResult& r)
{
    for (QDateTimeEdit* box : root.findChildren<QDateTimeEdit*>())
        if (box->displayedSections() & QDateTimeEdit::DateSections_Mask)
            r.Problems.push_back(NameOf(box) +
                                 ": a date box that reads on its own, not a TDateEdit");
    for (TDateEdit* edit : root.findChildren<TDateEdit*>()) {
        ++r.Dates;
        r.Served.insert(edit);
        const bool enabled = edit->isEnabled();
        const QDate before = edit->date();
        const bool past = edit->Rule() == TYearRule::Past;
        const struct
        {
            const char* Typed;
            QDate Read; // null: kept for the check
        } forms[] = {
            {"5.3.2027", QDate(2027, 3, 5)},   {"05.03.2027", QDate(2027, 3, 5)},
            {"05032027", QDate(2027, 3, 5)},   {"5.3.27", QDate(past ? 1927 : 2027, 3, 5)},
            {"2027-03-05", QDate(2027, 3, 5)}, {"5.3.202", QDate()},
        };
        for (const auto& f : forms) {
            const QString typed = QString::fromUtf8(f.Typed);
            if (enabled) {
                Reach(edit);
                edit->selectAll();
                TypeKeys(typed);
                // A field that checks what it holds when it is left (the statement's dates)
                // says so in a box; that box is its message, answered here.
                ModalHook::PushAnswer("error", TMsgBox::mrOk);
                edit->clearFocus();
                QCoreApplication::processEvents();
                int unused = 0;
                ModalHook::TakeAnswer("error", unused);
            } else {
                // Disabled as the window shows it (the form enables it by a choice of its
                // own, and takes it back on the field's first change): the field's own edit
                // path as typing drives it.
                edit->setText(typed);
                emit edit->textEdited(typed);
                emit edit->editingFinished();
            }
            QCoreApplication::processEvents();
            const bool read = edit->IsRead();
            Row(window, NameOf(edit), QString::fromUtf8(f.Typed),
                read ? edit->date().toString(QStringLiteral("dd.MM.yyyy"))
                     : QStringLiteral("kept for the check: \"") + edit->text() + '"');
            if (f.Read.isValid() && (!read || edit->date() != f.Read))
                r.Problems.push_back(NameOf(edit) + ": \"" + f.Typed + "\" read as " +
                                     edit->text().toStdString());
            if (!f.Read.isValid() && (read || edit->text() != QString::fromUtf8(f.Typed)))
                r.Problems.push_back(NameOf(edit) + ": \"" + f.Typed + "\" not kept as typed");
        }
        edit->setDate(before);
    }
}

void CheckBirthdayFields(const std::string& window, QWidget& root, TResult& r)
{
    for (TDateFields* trio : root.findChildren<TDateFields*>()) {
        auto* day = qobject_cast<QLineEdit*>(trio->parent());
        if (!day)
            continue;
        // The day field's next two line edits in the layout's order are month and year.
        const QList<QLineEdit*> all = day->parentWidget()->findChildren<QLineEdit*>();
        const qsizetype at = all.indexOf(day);
        if (at < 0 || at + 2 >= all.size()) {
            r.Problems.push_back(NameOf(day) + ": month and year fields not found");
            continue;
        }
        QLineEdit* fields[3] = {day, all[at + 1], all[at + 2]};
        ++r.Birthdays;
        r.Served.insert(fields, fields + 3);
        QString before[3];
        bool enabled[3];
        for (int i = 0; i < 3; ++i) {
            before[i] = fields[i]->text();
            enabled[i] = fields[i]->isEnabled();
        }
        const struct
        {
            const char* Typed;
            bool Pasted;
        } forms[] = {{"5.3.70", false}, {"1970-03-05", true}};
        for (const auto& f : forms) {
            for (QLineEdit* field : fields) {
                field->setEnabled(true);
                field->clear();
            }
            Reach(day);
            if (f.Pasted)
                Paste(QString::fromUtf8(f.Typed));
            else
                TypeKeys(QString::fromUtf8(f.Typed));
            // The year field is left.
            fields[2]->setFocus(Qt::OtherFocusReason);
            fields[2]->clearFocus();
            QCoreApplication::processEvents();
            const QString read =
                fields[0]->text() + '|' + fields[1]->text() + '|' + fields[2]->text();
            Row(window, NameOf(day), QString::fromUtf8(f.Typed), read);
            if (fields[0]->text().toInt() != 5 || fields[1]->text().toInt() != 3 ||
                fields[2]->text() != QStringLiteral("1970"))
                r.Problems.push_back(NameOf(day) + ": \"" + f.Typed + "\" became " +
                                     read.toStdString());
        }
        for (int i = 0; i < 3; ++i) {
            fields[i]->setText(before[i]);
            fields[i]->setEnabled(enabled[i]);
        }
    }
}

void CheckExpiryFields(const std::string& window, QWidget& root, TResult& r)
{
    for (TExpiryFields* pair : root.findChildren<TExpiryFields*>()) {
        auto* month = qobject_cast<QLineEdit*>(pair->parent());
        if (!month)
            continue;
        const QList<QLineEdit*> all = month->parentWidget()->findChildren<QLineEdit*>();
        const qsizetype at = all.indexOf(month);
        if (at < 0 || at + 1 >= all.size()) {
            r.Problems.push_back(NameOf(month) + ": year field not found");
            continue;
        }
        QLineEdit* year = all[at + 1];
        ++r.Expiries;
        r.Served.insert({month, year});
        const QString before[2] = {month->text(), year->text()};
        for (const char* typed : {"3/27", "03/27", "0327"}) {
            month->clear();
            year->clear();
            Reach(month);
            TypeKeys(QString::fromUtf8(typed));
            year->setFocus(Qt::OtherFocusReason);
            year->clearFocus();
            QCoreApplication::processEvents();
            const QString read = month->text() + " / " + year->text();
            Row(window, NameOf(month), QString::fromUtf8(typed), read);
            if (month->text().toInt() != 3 || year->text() != QStringLiteral("2027"))
                r.Problems.push_back(NameOf(month) + ": \"" + typed + "\" became " +
                                     read.toStdString());
        }
        month->setText(before[0]);
        year->setText(before[1]);
    }
}

// Single-line fields a person types into: shown, enabled, editable, not a password, not the
// editor inside a spin box.
bool TakesTypedLines(const QLineEdit* field, const QWidget& window)
{
    return field->isVisibleTo(&window) && field->isEnabled() && !field->isReadOnly() &&
           field->echoMode() == QLineEdit::Normal &&
           !qobject_cast<const QAbstractSpinBox*>(field->parentWidget());
}

void CheckPastedLines(const std::string& window, QWidget& root, TResult& r)
{
    const QString pasted = QStringLiteral(" 12345 \n");
    for (QLineEdit* field : root.findChildren<QLineEdit*>()) {
        if (!TakesTypedLines(field, root))
            continue;
        ++r.Lines;
        const QString before = field->text();
        Reach(field);
        field->selectAll();
        Paste(pasted);
        // A date field that checks when it is left refuses "12345" in a box: answered here.
        ModalHook::PushAnswer("error", TMsgBox::mrOk);
        field->clearFocus();
        QCoreApplication::processEvents();
        int unused = 0;
        ModalHook::TakeAnswer("error", unused);
        const QString kept = field->text();
        Row(window, NameOf(field), pasted, '"' + kept + '"');
        if (kept != kept.trimmed() || kept.contains(QLatin1Char('\n')))
            r.Problems.push_back(NameOf(field) + ": a pasted value kept its blanks or line break");
        field->setText(before);
    }
}

QPushButton* OkButton(QWidget& window)
{
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->isVisibleTo(&window) && b->isEnabled() &&
            WithoutMnemonic(b->text()) == QStringLiteral("OK"))
            return b;
    return nullptr;
}

// Phone number fields of a dialog (by their label: "Handy", "Telefon", "Tel.", "Fax"; the welcome
// number's two short fields take no such number): "0049 172 5555555" and "OK" ask for the "+"
// form before anything is stored; "Nein" keeps the dialog open with the number as typed. The
// SMS page's receivers are the send flow's (SendFlowTest), the command line's its own.
void CheckNumberFields(const std::string& window, QWidget& root, TResult& r)
{
    const QString typed = QStringLiteral("0049 172 5555555");
    const std::string question = PlusFormQuestion(FromQString(typed), "+49 172 5555555");
    for (QLineEdit* field : root.findChildren<QLineEdit*>()) {
        const QString name = QString::fromStdString(NameOf(field));
        if (!TakesTypedLines(field, root) || field->maxLength() < typed.size() ||
            !(name.contains(QStringLiteral("Handy")) || name.contains(QStringLiteral("Telefon")) ||
              name.startsWith(QStringLiteral("Tel.")) || name.contains(QStringLiteral("Fax"))))
            continue;
        ++r.Numbers;
        QPushButton* ok = OkButton(root);
        if (!ok) {
            r.Problems.push_back(name.toStdString() + ": a number field without \"OK\" to check");
            continue;
        }
        const QString before = field->text();
        field->setText(typed);
        ModalHook::ClearHistory();
        // Whatever else the dialog might say is recorded, not a failure of its own here.
        const ModalHook::UnexpectedHandler saved = ModalHook::OnUnexpected();
        ModalHook::SetUnattended(true, [](const ModalHook::Record&) {});
        ModalHook::PushAnswer("question", TMsgBox::mrNo);
        ok->click();
        QCoreApplication::processEvents();
        ModalHook::SetUnattended(true, saved);
        int unused = 0;
        const bool answered = !ModalHook::TakeAnswer("question", unused);
        bool asked = false;
        for (const ModalHook::Record& record : ModalHook::History())
            asked = asked || (record.kind == "question" && record.text == question);
        ModalHook::ClearHistory();
        Row(window, name.toStdString(), typed,
            asked ? QStringLiteral("asked for +49 172 5555555; \"Nein\": ") +
                        (root.isVisible() ? QStringLiteral("kept, nothing stored")
                                          : QStringLiteral("the dialog closed"))
                  : QStringLiteral("used as typed"));
        if (!asked || !answered || !root.isVisible() || field->text() != typed)
            r.Problems.push_back(name.toStdString() + ": \"" + FromQString(typed) +
                                 "\" was not offered in its \"+\" form before it was stored");
        field->setText(before);
    }
}

TEST(FieldKinds, EveryFieldOfAKindReadsWithItsReader)
{
    GuiApp();
    TWindowWorld world;
    TResult all;
    std::vector<std::string> problems;
    int opened = 0;
    for (const TWindowEntry& entry : AllWindows()) {
        bool visited = false;
        try {
            entry.Open(world, [&](QWidget& window) {
                visited = true;
                ++opened;
                TResult r;
                TieLabelsToFields(&window);
                CheckDateFields(entry.Name, window, r);
                CheckBirthdayFields(entry.Name, window, r);
                CheckExpiryFields(entry.Name, window, r);
                CheckKindsByName(window, r.Served, r);
                CheckNumberFields(entry.Name, window, r);
                CheckPastedLines(entry.Name, window, r);
                all.Dates += r.Dates;
                all.Birthdays += r.Birthdays;
                all.Expiries += r.Expiries;
                all.Lines += r.Lines;
                all.Numbers += r.Numbers;
                for (const std::string& p : r.Problems) {
                    std::printf("[ problem  ]     %s: %s\n", entry.Name.c_str(), p.c_str());
                    problems.push_back(entry.Name + ": " + p);
                }
            });
        } catch (const std::exception& e) {
            ADD_FAILURE() << entry.Name << ": " << e.what();
        }
        EXPECT_TRUE(visited) << entry.Name << " was not opened";
    }
    std::printf("[ windows  ] %d opened: %d date fields, %d birthdays, %d card expiries, %d "
                "phone number fields, %d single-line fields\n",
                opened, all.Dates, all.Birthdays, all.Expiries, all.Numbers, all.Lines);
    EXPECT_GT(opened, 0);
    // Each kind is found at all: a change of the window list that hid them would pass here.
    EXPECT_GT(all.Dates, 0);
    EXPECT_GT(all.Birthdays, 0);
    EXPECT_GT(all.Expiries, 0);
    EXPECT_GT(all.Lines, 0);
    EXPECT_GT(all.Numbers, 0);
    EXPECT_EQ(problems, std::vector<std::string>{});
}

} // namespace
} // namespace riz::test
