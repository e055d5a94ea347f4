/*
 * Holds the program's settings, which live in RIZAvivaze.ini in the program folder. Load reads
 * every key with a default, and Save writes all of them and ends with UpdateFile. Each setter goes
 * through Change and saves only when a value actually differs, so every change reaches the file at
 * once. The proxy password comes from the file when the file holds one, otherwise from
 * Credentials. Save writes whatever Credentials().ProxyPasswordForFile returns and records in
 * m_proxyPasswordInFile whether the file now holds a password. AutoStart is never stored in the
 * file; it mirrors IsAutoStartEnabled.
 */
#include "data/appparam.h"

#include "data/credentials.h"
#include "platform/autostart.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/strings.h"

#include <filesystem>

namespace riz {

// Starts out null.
TAppParam* AppParam = nullptr;

// The text SetServerList receives when the file has no sServerList: ";"-terminated host names, the
// first carrying "*".
const char* const TAppParam::kDefaultServerList =
    "sms1.riz-avivaze.de*;sms2.riz-avivaze.de;sms3.riz-avivaze.de;sms4.riz-avivaze.de;";
// Defaults of the web-servers keys, used when the file lacks them.
const char* const TAppParam::kDefaultWebsiteHome = "http://www.parvion.de/";
const char* const TAppParam::kDefaultClientSiteHome =
    "http://download.riz-avivaze.de/riz-avivaze/client-sites/home.html";
const char* const TAppParam::kDefaultClientSiteHelp =
    "http://download.riz-avivaze.de/riz-avivaze/client-sites/help.html";
const char* const TAppParam::kDefaultClientSiteSupport =
    "http://download.riz-avivaze.de/riz-avivaze/client-sites/support.html";

namespace {
// The string LoadStr gives for this id is the default of sLatestVersion.
constexpr int kProgramVersionId = 50001;
} // namespace

TAppParam::TAppParam(const std::string& programDir)
    : m_ini(programDir + "/RIZAvivaze.ini"), m_programDir(programDir)
{
    // Save also writes every other key, so a file lacking keys then holds them with the values
    // Load gave.
    Load();
    // A proxy password in the file moves into the secret store now.
    if (m_proxyPasswordInFile && Credentials().UsesSecretStore())
        Save();
}

TAppParam::~TAppParam()
{
    // An exception leaving a destructor would end the program, so a failed save is dropped here.
    try {
        Save();
    } catch (...) {
        // Nothing can be reported any more at the end; the last successful save stands.
    }
}

void TAppParam::Load()
{
    // Reload first, so values that were cached before a change to the file on disk are not read.
    m_ini.Reload();
    const TIniFile& f = m_ini;
    bOneUserProfileFinished = f.ReadBool("user", "bOneUserProfileFinished", false);
    bPromptForUser = f.ReadBool("user", "bPromptForUser", false);
    sDefaultUser = f.ReadString("user", "sDefaultUser", "");
    bPasswordsInFilesNoticed = f.ReadBool("user", "bPasswordsInFilesNoticed", false);
    // ServerNames is reset before the list is set, so nothing from an earlier load survives.
    ServerNames = TServerNames();
    ServerNames.SetServerList(f.ReadString("servers", "sServerList", kDefaultServerList));
    sServiceKeyFile = f.ReadString("servers", "sServiceKeyFile", "");
    iConnectionSpeed = f.ReadInteger("internet", "iConnectionSpeed", 0);
    iHttpPort = f.ReadInteger("internet", "iHttpPort", 80);
    ProxyInfo.Enabled = f.ReadBool("internet", "bProxyEnabled", false);
    ProxyInfo.ProxyType = f.ReadString("internet", "sProxyType", "SOCKS4");
    ProxyInfo.Address = f.ReadString("internet", "sProxyAddress", "0.0.0.0");
    ProxyInfo.Port = f.ReadInteger("internet", "iProxyPort", 0);
    ProxyInfo.UserCode = f.ReadString("internet", "sProxyUserCode", "");
    ProxyInfo.Password = f.ReadString("internet", "sProxyPassword", "");
    // The flag is set from the file alone. Only when the file holds no password is the one from
    // Credentials used.
    m_proxyPasswordInFile = !ProxyInfo.Password.empty();
    if (!m_proxyPasswordInFile)
        ProxyInfo.Password = Credentials().ProxyPassword();
    sWebsiteHome = f.ReadString("web-servers", "sWebsiteHome", kDefaultWebsiteHome);
    sClientSiteHome = f.ReadString("web-servers", "sClientSiteHome", kDefaultClientSiteHome);
    sClientSiteHelp = f.ReadString("web-servers", "sClientSiteHelp", kDefaultClientSiteHelp);
    sClientSiteSupport =
        f.ReadString("web-servers", "sClientSiteSupport", kDefaultClientSiteSupport);
    sValidPaymentOptions = f.ReadString("other-data", "sValidPaymentOptions", "");
    iValidPaymentOptionsCustomer = f.ReadInteger("other-data", "iValidPaymentOptionsCustomer", -1);
    iFreeSmsCustomer = f.ReadInteger("other-data", "iFreeSmsCustomer", -1);
    iFreeSmsLeft = f.ReadInteger("other-data", "iFreeSmsLeft", -1);
    iFreeSmsDay = f.ReadInteger("other-data", "iFreeSmsDay", 0);
    dtLowBalanceNoticed = f.ReadDateTime("other-data", "dtLowBalanceNoticed", 0);
    sLatestVersion = f.ReadString("update", "sLatestVersion", LoadStr(kProgramVersionId));
    bDontAskForUpdates = f.ReadBool("update", "bDontAskForUpdates", false);
    dtLastAskedForUpdate = f.ReadDateTime("update", "dtLastAskedForUpdate", 0);
    dtLastAddrBookChange = f.ReadDateTime("addressbook", "dtLastAddrBookChange", 0);
    dtLastAddrBookSave = f.ReadDateTime("addressbook", "dtLastAddrBookSave", 0);
    bDoNotRemindSaving = f.ReadBool("addressbook", "bDoNotRemindSaving", false);
    sLastSelectedNode = f.ReadString("history-tree", "sLastSelectedNode", "");
    iSMSPrice = f.ReadInteger("prices/discounts", "iSMSPrice", 15);
    iLogoPrice = f.ReadInteger("prices/discounts", "iLogoPrice", 100);
    iRingPrice = f.ReadInteger("prices/discounts", "iRingPrice", 100);
    fVAT = f.ReadFloat("prices/discounts", "fVAT", 16.0);
    fDiscountCC = f.ReadFloat("prices/discounts", "fDiscountCC", 0);
    fDiscountPreWire = f.ReadFloat("prices/discounts", "fDiscountPreWire", 0);
    dtPricesDiscountsLastUpdated =
        f.ReadDateTime("prices/discounts", "dtPricesDiscountsLastUpdated", 0);
    sPreWireAccountOwner = f.ReadString("bank", "sPreWireAccountOwner", "");
    sPreWireAccountNumber = f.ReadString("bank", "sPreWireAccountNumber", "");
    sPreWireRoutingNumber = f.ReadString("bank", "sPreWireRoutingNumber", "");
    sPreWireBankName = f.ReadString("bank", "sPreWireBankName", "");
    dtLogoCategoriesLastUpdated =
        f.ReadDateTime("logo/sound/text", "dtLogoCategoriesLastUpdated", 0);
    dtSoundCategoriesLastUpdated =
        f.ReadDateTime("logo/sound/text", "dtSoundCategoriesLastUpdated", 0);
    dtTextCategoriesLastUpdated =
        f.ReadDateTime("logo/sound/text", "dtTextCategoriesLastUpdated", 0);
    // Taken from the system's autostart state, not from the file.
    AutoStart = IsAutoStartEnabled();
}

void TAppParam::Save()
{
    TIniFile& f = m_ini;
    f.WriteBool("user", "bOneUserProfileFinished", bOneUserProfileFinished);
    f.WriteBool("user", "bPromptForUser", bPromptForUser);
    f.WriteString("user", "sDefaultUser", sDefaultUser);
    f.WriteBool("user", "bPasswordsInFilesNoticed", bPasswordsInFilesNoticed);
    f.WriteString("servers", "sServerList", ServerNames.GetServerList());
    f.WriteInteger("internet", "iConnectionSpeed", iConnectionSpeed);
    f.WriteInteger("internet", "iHttpPort", iHttpPort);
    f.WriteBool("internet", "bProxyEnabled", ProxyInfo.Enabled);
    f.WriteString("internet", "sProxyType", ProxyInfo.ProxyType);
    f.WriteString("internet", "sProxyAddress", ProxyInfo.Address);
    f.WriteInteger("internet", "iProxyPort", ProxyInfo.Port);
    f.WriteString("internet", "sProxyUserCode", ProxyInfo.UserCode);
    // Whatever Credentials gives for the file is written, and may be empty.
    const std::string proxyPassword = Credentials().ProxyPasswordForFile(ProxyInfo.Password);
    f.WriteString("internet", "sProxyPassword", proxyPassword);
    f.WriteString("other-data", "sValidPaymentOptions", sValidPaymentOptions);
    f.WriteInteger("other-data", "iValidPaymentOptionsCustomer", iValidPaymentOptionsCustomer);
    f.WriteInteger("other-data", "iFreeSmsCustomer", iFreeSmsCustomer);
    f.WriteInteger("other-data", "iFreeSmsLeft", iFreeSmsLeft);
    f.WriteInteger("other-data", "iFreeSmsDay", iFreeSmsDay);
    f.WriteDateTime("other-data", "dtLowBalanceNoticed", dtLowBalanceNoticed);
    f.WriteString("update", "sLatestVersion", sLatestVersion);
    f.WriteBool("update", "bDontAskForUpdates", bDontAskForUpdates);
    f.WriteDateTime("update", "dtLastAskedForUpdate", dtLastAskedForUpdate);
    f.WriteDateTime("addressbook", "dtLastAddrBookChange", dtLastAddrBookChange);
    f.WriteDateTime("addressbook", "dtLastAddrBookSave", dtLastAddrBookSave);
    f.WriteBool("addressbook", "bDoNotRemindSaving", bDoNotRemindSaving);
    f.WriteString("history-tree", "sLastSelectedNode", sLastSelectedNode);
    f.WriteInteger("prices/discounts", "iSMSPrice", iSMSPrice);
    f.WriteInteger("prices/discounts", "iLogoPrice", iLogoPrice);
    f.WriteInteger("prices/discounts", "iRingPrice", iRingPrice);
    f.WriteFloat("prices/discounts", "fVAT", fVAT);
    f.WriteFloat("prices/discounts", "fDiscountCC", fDiscountCC);
    f.WriteFloat("prices/discounts", "fDiscountPreWire", fDiscountPreWire);
    f.WriteDateTime("prices/discounts", "dtPricesDiscountsLastUpdated",
                    dtPricesDiscountsLastUpdated);
    f.WriteString("bank", "sPreWireAccountOwner", sPreWireAccountOwner);
    f.WriteString("bank", "sPreWireAccountNumber", sPreWireAccountNumber);
    f.WriteString("bank", "sPreWireRoutingNumber", sPreWireRoutingNumber);
    f.WriteString("bank", "sPreWireBankName", sPreWireBankName);
    f.WriteDateTime("logo/sound/text", "dtLogoCategoriesLastUpdated", dtLogoCategoriesLastUpdated);
    f.WriteDateTime("logo/sound/text", "dtSoundCategoriesLastUpdated",
                    dtSoundCategoriesLastUpdated);
    f.WriteDateTime("logo/sound/text", "dtTextCategoriesLastUpdated", dtTextCategoriesLastUpdated);
    f.UpdateFile();
    // Set only once UpdateFile has returned, so the flag follows the file's last written content.
    m_proxyPasswordInFile = !proxyPassword.empty();
}

namespace {
// Returns whether the value differed, as operator== judges it, and stores it only then.
template <typename T> bool Change(T& member, const T& value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}
} // namespace

void TAppParam::SetOneUserProfileFinished(bool value)
{
    if (Change(bOneUserProfileFinished, value))
        Save();
}

void TAppParam::SetPromptForUser(bool value)
{
    if (Change(bPromptForUser, value))
        Save();
}

void TAppParam::SetDefaultUser(const std::string& value)
{
    if (Change(sDefaultUser, value))
        Save();
}

void TAppParam::SetConnectionSpeed(int value)
{
    if (Change(iConnectionSpeed, value))
        Save();
}

void TAppParam::SetHttpPort(int value)
{
    if (Change(iHttpPort, value))
        Save();
}

void TAppParam::SetValidPaymentOptions(const std::string& value)
{
    if (Change(sValidPaymentOptions, value))
        Save();
}

void TAppParam::SetValidPaymentOptionsCustomer(int customerId)
{
    if (Change(iValidPaymentOptionsCustomer, customerId))
        Save();
}

void TAppParam::SetFreeSms(int customerId, int left, int day)
{
    // All three Change calls always run. With a short-circuiting "changed || Change(...)", a later
    // value would not be stored once an earlier one had changed. Because Change(iFreeSmsDay)
    // stands first in the condition, it is always evaluated.
    const bool changed = Change(iFreeSmsCustomer, customerId);
    const bool leftChanged = Change(iFreeSmsLeft, left);
    if (Change(iFreeSmsDay, day) || changed || leftChanged)
        Save();
}

void TAppParam::SetPasswordsInFilesNoticed(bool value)
{
    if (Change(bPasswordsInFilesNoticed, value))
        Save();
}

void TAppParam::SetLowBalanceNoticed(TDateTime value)
{
    if (Change(dtLowBalanceNoticed, value))
        Save();
}

void TAppParam::SetLatestVersion(const std::string& value)
{
    if (!Change(sLatestVersion, value))
        return;
    // A different version clears bDontAskForUpdates in the same save. The same version again
    // changes nothing.
    bDontAskForUpdates = false;
    Save();
}

void TAppParam::SetDontAskForUpdates(bool value)
{
    if (Change(bDontAskForUpdates, value))
        Save();
}

void TAppParam::SetLastAskedForUpdate(TDateTime value)
{
    if (Change(dtLastAskedForUpdate, value))
        Save();
}

void TAppParam::SetLastAddrBookChange(TDateTime value)
{
    if (Change(dtLastAddrBookChange, value))
        Save();
}

void TAppParam::SetLastAddrBookSave(TDateTime value)
{
    if (Change(dtLastAddrBookSave, value))
        Save();
}

void TAppParam::SetDoNotRemindSaving(bool value)
{
    if (Change(bDoNotRemindSaving, value))
        Save();
}

void TAppParam::SetLastSelectedNode(const std::string& value)
{
    if (Change(sLastSelectedNode, value))
        Save();
}

void TAppParam::SetProxyInfo(const TProxyInfo& info)
{
    // Saves even when info equals the current record.
    ProxyInfo = info;
    Save();
}

void TAppParam::SetPricesDiscounts(int sms, int logo, int ring, double vat, double discountCC,
                                   double discountPreWire)
{
    // Stores the values as given and stamps the update time with Clock::Now, so a call always
    // saves even when no price changed.
    iSMSPrice = sms;
    iLogoPrice = logo;
    iRingPrice = ring;
    fVAT = vat;
    fDiscountCC = discountCC;
    fDiscountPreWire = discountPreWire;
    dtPricesDiscountsLastUpdated = Clock::Now();
    Save();
}

void TAppParam::SetAutoStart(bool value)
{
    // Nothing is passed to the system when the state is unchanged.
    if (value == AutoStart)
        return;
    AutoStart = value;
    // Started by the session, the program must find this program folder again.
    std::string folder;
    // folder stays empty for the default program folder. Otherwise it is the absolute, normalized
    // path, for example "/opt/riz/./" becomes "/opt/riz".
    if (!SameFolder(m_programDir, DefaultProgramFolder())) {
        std::error_code ec;
        // On error this overload of absolute yields an empty path, so folder stays empty then as
        // well.
        folder = std::filesystem::absolute(m_programDir, ec).lexically_normal().string();
        // size() > 1 keeps the root "/" intact.
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
    }
    SetAutoStartEnabled(value, ExecutablePath(), folder);
}

bool TAppParam::IsAddrBookSaveReminderDue() const
{
    // Due when the last save is older than the last change, the change lies more than 3.0
    // TDateTime units back, and reminders are not switched off. Example: change 100.0, save 99.5,
    // now 103.5 gives 100.5 > 100.0, so the reminder is due.
    return dtLastAddrBookSave < dtLastAddrBookChange && Clock::Now() - 3.0 > dtLastAddrBookChange &&
           !bDoNotRemindSaving;
}

} // namespace riz
