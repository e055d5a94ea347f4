#pragma once

#include "platform/datetime.h"

#include <cstdint>
#include <string>

namespace riz {

class TClientDataSet;

// What the SMS page holds of a message, as a queue row stores it: the draft the user is
// writing, a stored message, the message of a send under way.
struct TPageMessage
{
    std::string Sender, Receiver, Text;
    TDateTime SendDate = 0; // 0: now
    bool DontSplit = false, Free = false;
    std::string SendOption = "sms";
    std::int32_t OptionId = 0;
    std::string OptionType, OptionName;
    bool OwnLogo = false;
    std::string OwnLogoData;

    bool operator==(const TPageMessage&) const = default;
    // Nothing typed: no receiver and no text.
    bool IsEmpty() const;
};

// The message of the table's current row, and the message written into it (in Append or
// Edit): any table with the queue's message fields (the queue, the draft).
TPageMessage ReadMessageRow(TClientDataSet& table);
void WriteMessageRow(TClientDataSet& table, const TPageMessage& message);

} // namespace riz
