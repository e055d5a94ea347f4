#pragma once

#include "sms/addressbookpage.h"

#include <functional>
#include <string>
#include <vector>

namespace riz {

class TSMSPage;

// Where a receiver text comes from. The field's choices ("An...", names found from typed
// numbers) settle only the field's own text: a stored queue row is resolved on its own, with
// the choice dialog for what is ambiguous in it.
enum class TReceiverText
{
    Field,
    StoredRow,
};

// The receiver side of the SMS page: the field EReceiver of a TSMSPage, normalised when it is
// left, filled by the "An..." dialog and by "SMS an Kontakt senden", and turned into the rows of
// CDSSMSReceiver for a send. ReceiverChosen lives in DataModuleSMS, ReceiverText and
// NumberResolvedNames in DataModuleAddresses; prompts go through MsgBox and DialogDriver.
class TRecipients final
{
public:
    struct THooks
    {
        // Makes the SMS tab the active page ("SMS an Kontakt senden").
        std::function<void()> ShowSMSPage;
    };

    explicit TRecipients(TSMSPage& page);
    ~TRecipients();
    TRecipients(const TRecipients&) = delete;
    TRecipients& operator=(const TRecipients&) = delete;

    void InstallHooks(THooks hooks) { m_hooks = std::move(hooks); }

    // The text the field held when a dialog last filled it; empty when it was not so filled.
    std::string ChosenReceiverText;

    // Every change of the field.
    void EReceiverChange();
    // Leaving the field, and the start of every send: the field normalised, names completed,
    // typed numbers of contacts turned into their names, repeats removed (11019).
    void EReceiverExit();
    // " An...   ": the receiver selection dialog.
    void BtnToClick();
    // "SMS Senden" / "SMS an Kontakt senden" of the address book page, with its selected rows.
    void BtnSendSMSToContactClick(const std::vector<TAddressRow>& selected);
    // Builds the receiver rows of a send from the text and checks them (11011, 20601); false
    // when nothing may be sent. A number beginning with "00" is offered in its "+" form first
    // (OfferPlusForm); the receiver field takes it, for a text of the field.
    bool CheckReceivers(const std::string& receivers, TReceiverText origin);

private:
    // Puts a text into the field without its change handler.
    void SetFieldDetached(const std::string& text);

    TSMSPage& m_page;
    THooks m_hooks;
    bool m_inExit = false;
    // The field as the last normalisation left it; emptied when the field changes.
    std::string m_exitResult;
    // The recipients that were Recipients() before these (a second set for the command line
    // beside the window's): they are again when these go.
    TRecipients* m_previous = nullptr;
};

// The recipients of the SMS page while they exist (for the send flow).
TRecipients* Recipients();

// The field's text normalised: "," read as ";" (but within a whole contact or list name that
// holds one, such as "Meier, Hans"), blanks and ";" at both ends dropped, a run of blanks and
// ";" holding a ";" made one ";", other runs of blanks one blank; every entry, the last one
// included, followed by ";". Empty when nothing is left.
std::string NormaliseReceiverText(const std::string& text);

// The mark that stands for a "," inside a whole name while a receiver text is split at ","
// and ";" (ProtectNamesWithComma), to be put back in each entry.
inline constexpr char kCommaInName = '\x01';
// The text with the "," of every whole contact or list name of the address book that holds
// one replaced by kCommaInName; names are found without regard to case, between separators.
std::string ProtectNamesWithComma(const std::string& text);

// The receiver rows of CDSSMSReceiver for the entries of the text (each followed by ";"):
// lists expanded to their members with a mobile number, contacts to their number, anything
// else read as a number. An entry that fits several contacts or lists is settled by the choice
// dialog, unless the text is the field's and ReceiverChosen; false when the user cancels it. A
// contact's number beginning with "00" is offered in its "+" form (OfferPlusForm); false when
// the user declines.
bool ResolveReceivers(const std::string& text, TReceiverText origin);
// The settled name for an ambiguous entry: the choice dialog, unless the name came from a
// number typed into the field (origin Field). False on "Abbrechen".
bool ChooseReceiver(std::string& entry, TReceiverText origin = TReceiverText::Field);
// What settles an ambiguous entry instead of the choice dialog while it is set (the command
// line, which asks nobody); it returns false to leave the entry unsettled. Returns the one set
// before.
using TReceiverChooser = std::function<bool(std::string& entry)>;
TReceiverChooser SetReceiverChooser(TReceiverChooser chooser);

// The names an ambiguous entry may mean, as the choice dialog offers them: the contacts whose
// name contains it (with their mobile numbers), then the lists whose name begins with it.
struct TReceiverCandidate
{
    std::string Name;
    std::string CellPhone;
    bool IsGroup = false;
};
std::vector<TReceiverCandidate> ReceiverCandidates(const std::string& entry);
// The names whose number cannot be read, each followed by ";" (once); the readable numbers are
// stored without separators.
std::string CollectUnknownReceivers();
// Deletes rows whose number an earlier row has; the name of the first deleted row of each such
// number, followed by ";".
std::string RemoveDuplicateReceivers();
// The international form of a number for a receiver row: "+", country code and national
// number; "+" alone when it cannot be read.
std::string InternationalNumber(const std::string& number);

} // namespace riz
