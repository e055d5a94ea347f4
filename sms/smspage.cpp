#include "sms/smspage.h"

#include "data/appparam.h"
#include "data/clientdataset.h"
#include "data/credits.h"
#include "data/datamoduleaddresses.h"
#include "data/datamodulecust.h"
#include "data/datamodulesms.h"
#include "data/phonenumber.h"
#include "platform/clock.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/msgbox.h"
#include "sms/recipients.h"
#include "widgets/desktopintegration.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace riz {
namespace {

// Characters of a free SMS; the sponsor's text follows the message.
constexpr int kFreeChars = 130;
constexpr int kPaidChars = 160;
// Widths of "Meine Nummer:" without and with a number behind it.
constexpr int kMySelfWidthNoNumber = 215;
constexpr int kMySelfWidthNumber = 293;

const std::string& TextOf(const TValue& value)
{
    static const std::string empty;
    const auto* text = std::get_if<std::string>(&value);
    return text ? *text : empty;
}

// Line breaks counted as the pairs that removing them one by one takes away.
std::size_t LineBreakCount(const std::string& text)
{
    return (text.size() - RemoveLineBreaks(text).size()) / 2;
}

void Run(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

} // namespace

std::string RemoveLineBreaks(const std::string& text)
{
    // Removing a CR LF pair may bring a CR and an LF together ("\r\r\n\n"); keeping the result
    // as a stack takes such pairs away as well, which is what removing pairs until none is
    // left gives.
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        if (ch == '\n' && !out.empty() && out.back() == '\r')
            out.pop_back();
        else
            out.push_back(ch);
    }
    return out;
}

bool IsBlankMessage(const std::string& text)
{
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte > ' ' && byte != 0xA0)
            return false;
    }
    return true;
}

std::string CutMessage(const std::string& text, int length)
{
    std::string cut = text.substr(0, static_cast<std::size_t>(length));
    if (cut.size() < text.size() && !cut.empty() && cut.back() == '\r' && text[cut.size()] == '\n')
        cut.pop_back();
    return cut;
}

std::string LoggedInCellPhone()
{
    return DataModuleCust ? DataModuleCust->LoggedInCellPhone() : std::string();
}

int CountReceivers(const std::string& field)
{
    struct TEntry
    {
        std::string Typed;
        bool IsGroup = false;
        bool IsContact = false;
        std::string ContactName;
        std::string ContactCell;
        std::vector<std::pair<std::string, std::string>> Members; // name, mobile number
    };
    std::vector<TEntry> entries;
    std::unordered_map<std::string, std::size_t> byName; // lower-cased entry -> index
    std::string current;
    const auto takeEntry = [&] {
        std::replace(current.begin(), current.end(), kCommaInName, ',');
        const std::string entry = Trim(current);
        current.clear();
        if (!entry.empty() && byName.emplace(AnsiLowerCase(entry), entries.size()).second)
            entries.emplace_back().Typed = entry;
    };
    for (const char ch : ProtectNamesWithComma(field)) {
        if (ch == ';' || ch == ',')
            takeEntry();
        else
            current.push_back(ch);
    }
    takeEntry();
    if (entries.empty())
        return 0;

    // One walk over the profile's contacts finds the contacts and lists the entries name.
    if (DataModuleAddresses && DataModuleAddresses->CDSAddressBook.Active()) {
        const TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
        const int nameColumn = book.FindField("NAME");
        const int cellColumn = book.FindField("CELL_PHONE");
        const int listColumn = book.FindField("DISTRIBUTION_LIST");
        for (int i = 0; i < book.RecordCount(); ++i) {
            const TRow& row = book.VisibleRow(i);
            const std::string& name = TextOf(row.Values[nameColumn]);
            const std::string& cell = TextOf(row.Values[cellColumn]);
            const std::string& lists = TextOf(row.Values[listColumn]);
            if (const auto it = byName.find(AnsiLowerCase(name)); it != byName.end()) {
                TEntry& entry = entries[it->second];
                if (!entry.IsContact) {
                    entry.IsContact = true;
                    entry.ContactName = name;
                    entry.ContactCell = cell;
                }
            }
            // Each list name is followed by ";".
            std::size_t start = 0;
            for (std::size_t end = lists.find(';'); end != std::string::npos;
                 start = end + 1, end = lists.find(';', start)) {
                const auto it = byName.find(AnsiLowerCase(lists.substr(start, end - start)));
                if (it == byName.end())
                    continue;
                TEntry& entry = entries[it->second];
                entry.IsGroup = true;
                if (!cell.empty())
                    entry.Members.emplace_back(name, cell);
            }
        }
    }

    // Receivers are told apart by their number in international form; what does not read as
    // a number counts by its name.
    std::unordered_set<std::string> receivers;
    const auto add = [&receivers](const std::string& number, const std::string& name) {
        std::string national, country;
        if (SplitPhoneNumber(number, '0', "49", national, country))
            receivers.insert("+" + country + national);
        else
            receivers.insert(";" + AnsiLowerCase(name));
    };
    for (const TEntry& entry : entries) {
        if (entry.IsGroup) {
            for (const auto& [name, cell] : entry.Members)
                add(cell, name);
        } else if (entry.IsContact) {
            add(entry.ContactCell, entry.ContactName);
        } else {
            add(entry.Typed, entry.Typed);
        }
    }
    return static_cast<int>(receivers.size());
}

TDateTime WholeMinute(TDateTime when)
{
    // A millisecond's room, so that a minute held a little below its value stays that minute.
    return std::floor(when * 1440.0 + 1.0 / 60000.0) / 1440.0;
}

TDateTime NextFullMinute(TDateTime when)
{
    return (std::floor(when * 1440.0 + 1.0 / 60000.0) + 1.0) / 1440.0;
}

void ApplyFreeSmsDayRollover()
{
    TDataModuleSMS& sms = *DataModuleSMS;
    if (static_cast<int>(std::floor(Clock::Now())) != sms.FreeSmsDay)
        sms.FreeSmsLeft = -1;
}

TSMSPage::TSMSPage()
{
    RBMySelf.Checked = true;
    RBMySelf.Width = kMySelfWidthNumber;
    RBMySelf.Text = LoadStr(51601);
    EOtherSender.MaxLength = 16;
    EOtherSender.WindowColour = false;
    LWhatNow.Visible = false;
    LLeft.Text = std::to_string(kPaidChars);
    LSMSCount.Text = "0";
    CBDontCutLastWord.Checked = true;
    LFree.Text = LoadStr(51806);
    RBNow.Checked = true;
    DSendDate.Enabled = false;
    TSendTime.Enabled = false;
    SendDateTime = NextFullMinute(Clock::Now());
    BtnSend.Text = LoadStr(51902);
    EnableButtons();
}

void TSMSPage::InstallHooks(THooks hooks)
{
    m_hooks = std::move(hooks);
    EnableButtons();
}

void TSMSPage::EnableButtons()
{
    BtnTo.Enabled = static_cast<bool>(m_hooks.BtnTo);
    BtnSend.Enabled = static_cast<bool>(m_hooks.BtnSend);
    BtnReset.Enabled = static_cast<bool>(m_hooks.BtnReset);
    BtnSendQueue.Enabled = static_cast<bool>(m_hooks.BtnSendQueue);
    BtnOrganizer.Enabled = static_cast<bool>(m_hooks.BtnOrganizer);
    BtnLogos.Enabled = static_cast<bool>(m_hooks.BtnLogos);
    BtnSMSStatement.Enabled = static_cast<bool>(m_hooks.BtnSMSStatement);
}

void TSMSPage::MMessageChange()
{
    const std::string& text = MMessage.Text;
    const int charsPerPart = DataModuleSMS->CharsPerPart;
    PartCount = 0;
    std::string composed;
    if (CBDontCutLastWord.Checked) {
        std::string remaining = text;
        while (!remaining.empty()) {
            composed += TakeNextPart(remaining);
            ++PartCount;
        }
    } else {
        composed = text;
        // Here a line break takes the room of its two characters.
        PartCount = text.empty() ? 0 : (static_cast<int>(text.size()) - 1) / charsPerPart + 1;
    }
    LSMSCount.Text = std::to_string(PartCount);
    ComposedText = RemoveLineBreaks(composed);
    const int length = static_cast<int>(ComposedText.size());
    int left = charsPerPart - length % charsPerPart;
    if (left == charsPerPart && length > 0)
        left = 0;
    LLeft.Text = std::to_string(left);
    UpdateCostLine();
}

std::string TSMSPage::TakeNextPart(std::string& remaining) const
{
    const std::size_t length = static_cast<std::size_t>(DataModuleSMS->CharsPerPart);
    const std::string& r = remaining;
    std::string part = r.substr(0, length);
    // Line breaks take no room: the part grows by their characters, and by those of the line
    // breaks in what it grew by.
    for (std::size_t pairs = LineBreakCount(part); pairs > 0;) {
        const std::string extra = r.substr(part.size(), 2 * pairs);
        part += extra;
        pairs = LineBreakCount(extra);
    }
    const std::size_t n = part.size();
    // Positions from 1, as in the text: a CR LF pair starting at pos.
    const auto lineBreakAt = [&r](std::size_t pos) {
        return pos >= 1 && pos < r.size() && r[pos - 1] == '\r' && r[pos] == '\n';
    };
    const bool cutsWord = r.size() > n && r[n - 1] != ' ' && r[n] != ' ' && !lineBreakAt(n - 1) &&
                          !lineBreakAt(n) && !lineBreakAt(n + 1);
    if (cutsWord) {
        for (std::size_t f = n; f >= 1; --f) {
            if (part[f - 1] == ' ') {
                // The blank goes; the part keeps the length of the others.
                remaining.erase(0, f);
                std::string words = part.substr(0, f - 1);
                words.resize(n - 1, ' ');
                return words;
            }
            if (f < n && part[f - 1] == '\r' && part[f] == '\n') {
                remaining.erase(0, f + 1);
                std::string words = part.substr(0, f - 1);
                words.resize(n - 2, ' ');
                return words;
            }
        }
        // One word fills the whole part: it is cut.
    }
    remaining.erase(0, n);
    return part;
}

void TSMSPage::CBFreeClick()
{
    if (CBFree.Checked)
        SwitchFreeModeOn();
    else
        SwitchFreeModeOff();
}

void TSMSPage::SwitchFreeModeOn()
{
    if (static_cast<int>(MMessage.Text.size()) > kFreeChars &&
        !MsgBox().Question(Format(LoadStr(20604), kFreeChars, kFreeChars + 1))) {
        // Declined: the page stays as it was, the part length included.
        CBFree.Checked = false;
        return;
    }
    DataModuleSMS->CharsPerPart = kFreeChars;
    // Applied again (the page was refreshed): what it replaced was remembered the first time.
    if (!m_freeApplied) {
        m_savedMySelf = RBMySelf.Checked;
        m_savedSender = EOtherSender.Text;
        m_savedNow = RBNow.Checked;
        m_savedMessage = MMessage.Text;
        m_freeApplied = true;
    }
    RBMySelf.Enabled = false;
    RBOtherSender.Enabled = false;
    RBMySelf.Checked = false;
    RBOtherSender.Checked = true;
    SetSenderText("Sponsor");
    EOtherSender.ReadOnly = true;
    EOtherSender.WindowColour = false;

    RBNow.Enabled = false;
    RBLater.Enabled = false;
    RBNow.Checked = true;
    RBLater.Checked = false;
    RBSendTimeClick();

    MMessage.Text = CutMessage(MMessage.Text, kFreeChars);
    MMessage.MaxLength = kFreeChars;
    LLeft.Text = std::to_string(kFreeChars);

    CBQueue.Checked = false;
    CBQueueClick();
    FollowFreeMode();
}

void TSMSPage::SwitchFreeModeOff()
{
    if (m_freeApplied) {
        RBOtherSender.Enabled = true;
        EOtherSender.Enabled = true;
        // "Meine Nummer:" only with a number to send from, as the sender choice has it.
        RBMySelf.Enabled = !LoggedInCellPhone().empty();
        SetSenderText(m_savedSender);
        RBMySelf.Checked = m_savedMySelf && RBMySelf.Enabled;
        RBOtherSender.Checked = !RBMySelf.Checked;
        EOtherSender.ReadOnly = false;
        EOtherSender.WindowColour = RBOtherSender.Checked;

        RBNow.Enabled = true;
        RBLater.Enabled = true;
        RBNow.Checked = m_savedNow;
        RBLater.Checked = !m_savedNow;
        RBSendTimeClick();

        // The text cut off when the mode came on returns unless the kept part was edited.
        MMessage.MaxLength = 0;
        if (CutMessage(MMessage.Text, kFreeChars) == CutMessage(m_savedMessage, kFreeChars))
            MMessage.Text = m_savedMessage;
        m_freeApplied = false;
        m_savedSender.clear();
        m_savedMessage.clear();
    }
    DataModuleSMS->CharsPerPart = kPaidChars;
    LLeft.Text = std::to_string(kPaidChars);
    FollowFreeMode();
}

void TSMSPage::FollowFreeMode()
{
    CBDontCutLastWord.Enabled = !CBFree.Checked;
    CBQueue.Enabled = !CBFree.Checked;
    MMessageChange();
}

void TSMSPage::UpdateSenderChoice()
{
    const std::string cell = LoggedInCellPhone();
    const bool hasNumber = !cell.empty();
    RBMySelf.Enabled = hasNumber;
    RBMySelf.Width = hasNumber ? kMySelfWidthNumber : kMySelfWidthNoNumber;
    RBMySelf.Text = LoadStr(51601) + (hasNumber ? cell : LoadStr(51602));
    LWhatNow.Visible = !hasNumber;
    if (!hasNumber) {
        RBMySelf.Checked = false;
        RBOtherSender.Checked = true;
        RBOtherSenderClick();
    }
    if (m_hooks.AllowSMSReminders)
        m_hooks.AllowSMSReminders(hasNumber);
}

std::string TSMSPage::GetSenderText() const
{
    if (RBMySelf.Checked) {
        // The national form; a number that cannot be split gives "0" alone.
        std::string national, country;
        SplitPhoneNumber(LoggedInCellPhone(), '0', "49", national, country);
        return "0" + national;
    }
    return EOtherSender.Text.empty() ? std::string("Parvion") : EOtherSender.Text;
}

void TSMSPage::EOtherSenderChange()
{
    const std::string& text = EOtherSender.Text;
    std::size_t i = 0; // the first character that is no digit, counted from 0
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        EOtherSender.MaxLength = 16;
        ++i;
    }
    if (i == text.size())
        return; // digits only: up to 16
    if (text.size() > 11) {
        MsgBox().Error(11010);
        EOtherSender.Text = text.substr(0, i);
    }
    if (i + 1 <= 11)
        EOtherSender.MaxLength = 11;
}

void TSMSPage::RBOtherSenderClick()
{
    EOtherSender.WindowColour = RBOtherSender.Checked;
}

void TSMSPage::EOtherSenderClick()
{
    RBMySelf.Checked = false;
    RBOtherSender.Checked = true;
    RBOtherSenderClick();
}

void TSMSPage::EOtherSenderKeyPress()
{
    EOtherSenderClick();
}

void TSMSPage::CBQueueClick()
{
    BtnSend.Text = LoadStr(CBQueue.Checked ? 51901 : 51902);
}

void TSMSPage::RBSendTimeClick()
{
    DSendDate.Enabled = RBLater.Checked;
    TSendTime.Enabled = RBLater.Checked;
    // A time proposed when the page was made or shown would lie in the past by now.
    if (RBLater.Checked && !SendTimeChosen)
        SendDateTime = NextFullMinute(Clock::Now());
}

void TSMSPage::ChooseSendDateTime(TDateTime when)
{
    SendDateTime = WholeMinute(when);
    SendTimeChosen = true;
}

void TSMSPage::RefreshSMSPage()
{
    UpdateSenderChoice();
    Run(m_hooks.UpdateQueueCounter);
    Run(m_hooks.RefreshReminderOptions);
    Run(m_hooks.FillAddressBookList);
    Run(m_hooks.FillBirthdayList);
    UpdateFreeLabel();
    Run(m_hooks.UpdateCreditLabel);
    Run(m_hooks.UpdatePaymentChoices);
    if (CBFree.Checked)
        SwitchFreeModeOn();
    // The address book may have changed what the receivers count.
    RecountReceivers();
}

void TSMSPage::ResetSMSPage()
{
    SetReceiverText(std::string());
    SetMessageText(std::string());
    SendDateTime = NextFullMinute(Clock::Now());
    SendTimeChosen = false;
    LLeft.Text = std::to_string(DataModuleSMS->CharsPerPart);
    CBQueue.Checked = false;
    CBQueueClick();
}

void TSMSPage::UpdateFreeLabel()
{
    ShowFreeCount();
    UpdateCostLine();
}

int TSMSPage::ShowFreeCount()
{
    ApplyFreeSmsDayRollover();
    const int left = DataModuleSMS->FreeSmsLeft;
    LFree.Text = left == -1 ? LoadStr(51806) : Format(LoadStr(51807), left);
    return left;
}

void TSMSPage::UpdateCostLine()
{
    if (CBFree.Checked) {
        // The free label and the cost line read the same count.
        const int left = ShowFreeCount();
        LCost.Text = left == -1 ? Format(LoadStr(51803), PartCount, ReceiverCount)
                                : Format(LoadStr(51804), PartCount, ReceiverCount, left);
        return;
    }
    const std::int64_t tenths =
        static_cast<std::int64_t>(PartCount) * ReceiverCount * AppParam->iSMSPrice;
    LCost.Text = Format(LoadStr(51805), PartCount, ReceiverCount, FormatCredits(tenths));
}

void TSMSPage::ShowStackPage(const std::string& name)
{
    StackPage = name;
}

void TSMSPage::MessageEdited(const std::string& text, const QString& typed)
{
    SetMessageText(MMessage.MaxLength > 0 ? CutMessage(text, MMessage.MaxLength) : text);
    m_typedMessage = typed;
}

QString TSMSPage::TypedMessage() const
{
    if (!m_typedMessage.isEmpty() && FromQString(m_typedMessage) == MMessage.Text)
        return m_typedMessage;
    return ToQString(MMessage.Text);
}

void TSMSPage::SetMessageText(const std::string& text)
{
    m_typedMessage.clear();
    MMessage.Text = text;
    MMessageChange();
}

void TSMSPage::SetReceiverText(const std::string& text)
{
    EReceiver.Text = text;
    Run(m_hooks.EReceiverChange);
    RecountReceivers();
}

void TSMSPage::ReceiverExit()
{
    Run(m_hooks.EReceiverExit);
}

void TSMSPage::SetSenderText(const std::string& text)
{
    EOtherSender.Text = text;
    EOtherSenderChange();
}

void TSMSPage::RecountReceivers()
{
    ReceiverCount = CountReceivers(EReceiver.Text);
    UpdateCostLine();
}

void TSMSPage::BtnToClick()
{
    Run(m_hooks.BtnTo);
}

void TSMSPage::BtnSendClick()
{
    Run(m_hooks.BtnSend);
}

void TSMSPage::BtnResetClick()
{
    Run(m_hooks.BtnReset);
}

void TSMSPage::BtnSendQueueClick()
{
    Run(m_hooks.BtnSendQueue);
}

void TSMSPage::BtnOrganizerClick()
{
    Run(m_hooks.BtnOrganizer);
}

void TSMSPage::BtnLogosClick()
{
    Run(m_hooks.BtnLogos);
}

void TSMSPage::BtnSoundsClick()
{
    MsgBox().Info(30913);
}

void TSMSPage::BtnTextsClick()
{
    MsgBox().Info(30913);
}

void TSMSPage::BtnSMSStatementClick()
{
    Run(m_hooks.BtnSMSStatement);
}

void TSMSPage::LHelpDontCutLastWordClick()
{
    MsgBox().Info(30902);
}

void TSMSPage::LHelpFreeClick()
{
    MsgBox().Info(30903);
}

void TSMSPage::LHelpQueueClick()
{
    MsgBox().Info(30904);
}

void TSMSPage::LWhatNowClick()
{
    // Where the account's data are changed: the tray icon's menu, or without a tray the window's.
    MsgBox().Info(TDesktopIntegration::MenuText(30901, 30970));
}

} // namespace riz
