/*
 * Offers found contacts for take-over, built on the shared two-list selection dialog with six text
 * columns, no date column and the mobile-phone button; error 11029 shows when a move finds no row
 * selected. "Alle mit Handy" moves every left row that has a cell phone. TakeOver hands the right
 * list to TakeOverContacts with the shared name clash dialog and a progress window. The dialog
 * closes accepted unless the take-over was undone or threw.
 */
#include "outlook/formoutlookselection.h"

#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"
#include "sms/addressbookexport.h"
#include "sms/formimportprogress.h"
#include "sms/formwhatdowithcontact.h"
#include "widgets/sortedlistview.h"

#include <QPushButton>

namespace riz {

TAskNameClash& ContactNameClashDialog()
{
    // The address book's name clash dialog; "Alle ersetzen" and "Alle ignorieren" only when
    // more than one contact is taken over.
    static TAskNameClash ask = [](std::string& name, bool group, bool offerAll) {
        TFormWhatDoWithContact dialog(name, group);
        dialog.BtnReplaceAll->setVisible(offerAll);
        dialog.BtnIgnoreAll->setVisible(offerAll);
        const int result = dialog.Execute();
        // The name may have been edited in the dialog; it goes back to the caller through the
        // reference, whatever the result.
        name = dialog.Name();
        // Closing the dialog counts as cancel; any other result is passed on as the dialog
        // returned it.
        return result == QDialog::Rejected ? int(caCancel) : result;
    };
    return ask;
}

namespace {
QStringList ContactCells(const TFoundContact& c)
{
    return {ToQString(c.Name),      ToQString(c.Email),     ToQString(c.HomePhone),
            ToQString(c.WorkPhone), ToQString(c.CellPhone), ToQString(c.Birthday)};
}
} // namespace

TFormOutlookContacts::TFormOutlookContacts(std::vector<TFoundContact> found, QWidget* parent)
    : TFormOutlookSelectionOf(
          {LoadQStr(52101),
           QStringLiteral("In den gewählten Adressbüchern gefunden:"),
           QStringLiteral("Übernehmen ins RIZ Avivaze Adressbuch:"),
           {QStringLiteral("Name"), QStringLiteral("E-Mail"), QStringLiteral("Tel. privat"),
            QStringLiteral("Tel. Büro"), QStringLiteral("Handy"), QStringLiteral("Geburtstag")},
           {120, 120, 80, 80, 80, 70},
           -1,
           true,
           11029},
          std::move(found), ContactCells, parent)
{
    // The named lists are aliases of the base class's lists, set before UpdateView fills them.
    LVAddressBook = LVLeft;
    LVAddressBookCopy = LVRight;
    UpdateView();
}

void TFormOutlookContacts::MoveMobileRight()
{
    Selection.MoveRightIf([](const TFoundContact& c) { return !c.CellPhone.empty(); });
}

void TFormOutlookContacts::TakeOver()
{
    // With nothing on the right the error shows and the dialog stays open.
    if (Selection.Right.empty()) {
        MsgBox().Error(11029);
        return;
    }
    int taken = 0;
    try {
        TFormImportProgress progress(this);
        taken = TakeOverContacts(Selection.Right, ContactNameClashDialog(), &progress);
    } catch (const std::exception& e) {
        // The address book is as it was; the program goes on.
        MsgBox().Error(ImportFailureText(e));
        // An exception closes the dialog rejected, so RunOutlookImport reports that nothing was
        // taken over.
        reject();
        return;
    }
    if (taken == kTakeOverUndone) {
        // Nothing was taken; the lists stay as they are for another try.
        MsgBox().Info(30940);
        return;
    }
    accept();
}

int TFormOutlookContacts::Execute()
{
    return DialogDriver::Exec(*this, "TFormOutlookContacts");
}

} // namespace riz
