#pragma once

#include "data/datamodulesms.h"

#include <cstdint>
#include <string>

namespace riz {

class TClientDataSet;

// What the next send carries besides its text: the media selection of DataModuleSMS
// (SendOption "sms", "logo", "sound" or "text"; OptionId, OptionName, OptionType "NOL" or
// "NGG", OwnLogo, OwnLogoData) and the rules of the SMS page around it. The send task reads
// the selection as it stands.

// The SMS page's send options for a selection: "Kostenlose SMS" (with its label) and
// "SMS formatieren" (with its label). Logos and ringtones are never sent free, and the
// formatting applies to text only; for text the formatting is open while the free SMS is not
// chosen.
struct TSendOptions
{
    bool FreeEnabled = true;
    bool FreeChecked = false;
    bool FormatEnabled = true;
    bool operator==(const TSendOptions&) const = default;
};
TSendOptions SendOptionsFor(const std::string& sendOption, bool freeChecked);
bool IsMediaSendOption(const std::string& sendOption); // "logo" or "sound"

// A catalog item chosen in a catalog dialog.
void ChooseCatalogItem(std::int32_t id, const std::string& name);
// The shown name of the chosen logo: OptionName, for an own logo its file name without folders.
std::string LogoDisplayName();
// The picture of the chosen logo as stored (a bitmap file image), empty when there is none:
// the own logo's data, else the DATA of catalog item OptionId. Takes the category filter off
// the item table to find it.
std::string LogoPictureData();

// Before a send of a logo or ringtone ("Senden"): the kind of logo from the page's radio
// buttons, and the confirmation text (52031, 52032, 52034 or 52036 with the shown name) in
// place of the message text, which the history and the queue keep. Returns that text; for
// "sms" and "text" nothing changes and the result is empty.
std::string PrepareMediaSend(bool operatorLogo);
// Back to a plain text message: SendOption "sms", the message text empty.
void CancelMediaSelection();

// After a queue entry or an organizer message was loaded into the send values: whether the
// logo page is to be shown, and which kind of logo to check there ("NOL" operator logo, any
// other value group graphic).
struct TMediaRestore
{
    bool ShowLogoPage = false;
    bool OperatorLogo = true;
};
TMediaRestore RestoreMediaSelection();

// QueueSendOption (data/datamodulesms.h): what the offline queue keeps of the selection.
// Writes the selection into the queue row being edited or appended: SEND_OPTION, OPTION_ID,
// OPTION_TYPE, OPTION_NAME, OWN_LOGO and, for an own logo, OWN_LOGO_DATA.
void StoreMediaSelection(TClientDataSet& queue);

// The send-errors text of a receiver's result code for a logo or ringtone: 104 (unknown item)
// 11609, 105 (not deliverable to this receiver) 11610; 0 for other codes.
int MediaSendErrorTextId(int responseCode);

} // namespace riz
