/*
 * Copies a TPageMessage to and from a table row with the queue's message fields, field by field,
 * and decides when a draft counts as empty.
 */
#include "sms/pagemessage.h"

#include "data/clientdataset.h"
#include "data/datamodulesms.h"
#include "platform/text.h"
#include "sms/smspage.h"

namespace riz {

bool TPageMessage::IsEmpty() const
{
    // Line breaks are removed before trimming. So a text made only of blank lines and spaces, with
    // no receiver, counts as empty.
    return Trim(Receiver).empty() && Trim(RemoveLineBreaks(Text)).empty();
}

TPageMessage ReadMessageRow(TClientDataSet& t)
{
    TPageMessage m;
    m.Sender = t.FieldByName("SMS_SENDER").AsString();
    m.Receiver = t.FieldByName("RECEIVER").AsString();
    m.Text = t.FieldByName("SMS_TEXT").AsString();
    m.SendDate = t.FieldByName("SEND_DATE").AsDateTime();
    m.DontSplit = t.FieldByName("DONT_SPLIT").AsBoolean();
    m.Free = t.FieldByName("FREE").AsBoolean();
    m.SendOption = QueueSendOption(t.FieldByName("SEND_OPTION").AsString());
    m.OptionId = t.FieldByName("OPTION_ID").AsInteger();
    m.OptionType = t.FieldByName("OPTION_TYPE").AsString();
    m.OptionName = t.FieldByName("OPTION_NAME").AsString();
    m.OwnLogo = t.FieldByName("OWN_LOGO").AsBoolean();
    // OWN_LOGO_DATA is read only for an own logo. Otherwise the field stays empty, so a row
    // holding stale data still compares equal to the same message without it.
    if (m.OwnLogo)
        m.OwnLogoData = t.FieldByName("OWN_LOGO_DATA").AsString();
    return m;
}

void WriteMessageRow(TClientDataSet& t, const TPageMessage& m)
{
    t.FieldByName("SMS_SENDER").SetAsString(m.Sender);
    t.FieldByName("RECEIVER").SetAsString(m.Receiver);
    t.FieldByName("SMS_TEXT").SetAsString(m.Text);
    t.FieldByName("SEND_DATE").SetAsDateTime(m.SendDate);
    t.FieldByName("DONT_SPLIT").SetAsBoolean(m.DontSplit);
    t.FieldByName("FREE").SetAsBoolean(m.Free);
    t.FieldByName("SEND_OPTION").SetAsString(m.SendOption);
    t.FieldByName("OPTION_ID").SetAsInteger(m.OptionId);
    t.FieldByName("OPTION_TYPE").SetAsString(m.OptionType);
    t.FieldByName("OPTION_NAME").SetAsString(m.OptionName);
    t.FieldByName("OWN_LOGO").SetAsBoolean(m.OwnLogo);
    // Without an own logo the data field is cleared, so an edited row keeps no logo left over from
    // an earlier message.
    if (m.OwnLogo)
        t.FieldByName("OWN_LOGO_DATA").SetAsString(m.OwnLogoData);
    else
        t.FieldByName("OWN_LOGO_DATA").Clear();
}

} // namespace riz
