/*
 * Reads and writes the media selection kept in DataModuleSMS. It covers which send options the SMS
 * page allows, which logo or ringtone is chosen, the confirmation text that replaces the message,
 * and the columns of a queue row. Every function works directly on the shared module rather than
 * on a copy.
 */
#include "media/mediaselection.h"

#include "data/datamodulesms.h"
#include "platform/strings.h"

namespace riz {

bool IsMediaSendOption(const std::string& sendOption)
{
    return sendOption == "logo" || sendOption == "sound";
}

TSendOptions SendOptionsFor(const std::string& sendOption, bool freeChecked)
{
    // Example: "logo" gives {false, false, false}; "sms" with freeChecked true gives {true, true,
    // false}, and with false gives {true, false, true}.
    if (IsMediaSendOption(sendOption))
        return {false, false, false};
    return {true, freeChecked, !freeChecked};
}

void ChooseCatalogItem(std::int32_t id, const std::string& name)
{
    DataModuleSMS->OptionId = id;
    DataModuleSMS->OptionName = name;
    // Choosing a catalog item drops any own logo, so LogoPictureData and PrepareMediaSend then use
    // the catalog entry.
    DataModuleSMS->OwnLogo = false;
}

std::string LogoDisplayName()
{
    const std::string& name = DataModuleSMS->OptionName;
    if (!DataModuleSMS->OwnLogo)
        return name;
    // Both separators are accepted: "logos\\mine.bmp" and "logos/mine.bmp" both show as
    // "mine.bmp"; a name without either is shown whole.
    const std::size_t slash = name.find_last_of("\\/");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string LogoPictureData()
{
    TDataModuleSMS& sms = *DataModuleSMS;
    if (sms.OwnLogo)
        return sms.OwnLogoData;
    TClientDataSet& items = sms.CDSLogos;
    // The filter is cleared so Locate can find the item even outside the current category; the
    // filter stays cleared afterwards.
    items.ClearFilter();
    if (!items.Locate("ID", TValue(sms.OptionId)))
        return {};
    return items.FieldByName("DATA").AsString();
}

std::string PrepareMediaSend(bool operatorLogo)
{
    TDataModuleSMS& sms = *DataModuleSMS;
    int textId;
    std::string name;
    if (sms.SendOption == "logo") {
        sms.OptionType = operatorLogo ? "NOL" : "NGG";
        // An own logo takes precedence for the text, while OptionType still follows the radio
        // buttons.
        textId = sms.OwnLogo ? 52034 : operatorLogo ? 52031 : 52032;
        name = LogoDisplayName();
    } else if (sms.SendOption == "sound") {
        textId = 52036;
        name = sms.OptionName;
    } else {
        return {};
    }
    sms.SmsText = Format(LoadStr(textId), name);
    return sms.SmsText;
}

void CancelMediaSelection()
{
    DataModuleSMS->SendOption = "sms";
    DataModuleSMS->SmsText.clear();
}

TMediaRestore RestoreMediaSelection()
{
    // OperatorLogo is true only for exactly "NOL", so an empty or other OptionType restores the
    // group graphic.
    return {DataModuleSMS->SendOption == "logo", DataModuleSMS->OptionType == "NOL"};
}

void StoreMediaSelection(TClientDataSet& queue)
{
    const TDataModuleSMS& sms = *DataModuleSMS;
    queue.FieldByName("SEND_OPTION").SetAsString(QueueSendOption(sms.SendOption));
    queue.FieldByName("OPTION_ID").SetAsInteger(sms.OptionId);
    queue.FieldByName("OPTION_TYPE").SetAsString(sms.OptionType);
    queue.FieldByName("OPTION_NAME").SetAsString(sms.OptionName);
    // An own logo a message once carried is no part of a text message stored later.
    const bool ownLogo = sms.SendOption == "logo" && sms.OwnLogo;
    queue.FieldByName("OWN_LOGO").SetAsBoolean(ownLogo);
    if (ownLogo)
        queue.FieldByName("OWN_LOGO_DATA").SetAsString(sms.OwnLogoData);
    else
        queue.FieldByName("OWN_LOGO_DATA").Clear();
}

int MediaSendErrorTextId(int responseCode)
{
    switch (responseCode) {
    case 104:
        return 11609;
    case 105:
        return 11610;
    default:
        return 0;
    }
}

} // namespace riz
