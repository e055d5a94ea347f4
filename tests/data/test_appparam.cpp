/*
 * Tests the settings object that loads and saves the INI file in a program folder, together with
 * the data collection's folders and reseller id, the program-folder lookup and the autostart
 * entry. Each test gets a new folder from the fixture, which also points the config home into it
 * and pins the clock, so saved timestamps and autostart paths are predictable; TearDown undoes
 * both. Settings objects are often built in an inner scope, so one is gone before a second one
 * reads the same file back. Checks cover both the loaded fields and the raw file text, including
 * its number and date formats.
 */
#include "data/appparam.h"
#include "data/datacollection.h"
#include "platform/autostart.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "tests/support/testpaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace riz;

namespace {

// Binary mode keeps CR/LF and any high bytes as they are, so text searches see the file exactly. A
// missing file makes the stream fail, and the iterator range is then empty, giving "".
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class AppParamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The INI file is expected directly in this folder, so each test starts with no settings
        // file.
        dir = test::TempDir("riz-ini");
        ini = dir + "/RIZAvivaze.ini";
        // The last argument 1 overwrites any existing value. The autostart test expects its entry
        // under this folder's config/autostart, so the user's real configuration is never touched.
        setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
        // Adding 0.5 day puts the pinned time at noon. The prices test expects this back as
        // 12:00:00 in the file.
        Clock::SetNow(EncodeDate(2003, 6, 15) + 0.5);
    }
    void TearDown() override
    {
        // Both are reset so later tests see the real clock and environment again.
        Clock::Reset();
        unsetenv("XDG_CONFIG_HOME");
    }

    std::string dir;
    std::string ini;
};

// With no INI file present every field takes its default, and setters given those same values must
// not create the file.
TEST_F(AppParamTest, FreshInstallationDefaultsWithoutWritingAnything)
{
    TAppParam p(dir);
    EXPECT_FALSE(p.bOneUserProfileFinished);
    EXPECT_FALSE(p.bPromptForUser);
    EXPECT_EQ(p.iHttpPort, 80);
    EXPECT_FALSE(p.ProxyInfo.Enabled);
    EXPECT_EQ(p.ProxyInfo.ProxyType, "SOCKS4");
    EXPECT_EQ(p.ProxyInfo.Address, "0.0.0.0");
    EXPECT_EQ(p.ProxyInfo.Port, 0);
    EXPECT_EQ(p.iSMSPrice, 15);
    EXPECT_EQ(p.iLogoPrice, 100);
    EXPECT_EQ(p.iRingPrice, 100);
    EXPECT_DOUBLE_EQ(p.fVAT, 16.0);
    EXPECT_EQ(p.sLatestVersion, "0.97.01"); // the program's own: no update offered
    EXPECT_EQ(p.ServerNames.Names().size(), 4u);
    // With nothing saved, the first server name in the list is the current one.
    EXPECT_EQ(p.ServerNames.Current(), p.ServerNames.Names().front());
    EXPECT_EQ(p.dtLastAddrBookChange, 0);
    EXPECT_FALSE(p.AutoStart);
    // Only the end of each client-site path is checked, because the folder before it depends on
    // the machine.
    EXPECT_NE(p.sClientSiteHome.find("/riz-avivaze/client-sites/home.html"), std::string::npos);
    EXPECT_NE(p.sClientSiteHelp.find("/riz-avivaze/client-sites/help.html"), std::string::npos);
    EXPECT_NE(p.sClientSiteSupport.find("/riz-avivaze/client-sites/support.html"),
              std::string::npos);

    // Setting values the parameters already have writes nothing.
    p.SetOneUserProfileFinished(false);
    p.SetHttpPort(80);
    p.SetDefaultUser("");
    p.SetLatestVersion("0.97.01");
    p.SetLastAddrBookChange(0);
    // The file still does not exist, so none of the five setters above saved anything.
    EXPECT_FALSE(std::filesystem::exists(ini));
}

// Each setter that changes a value saves at once; a second object then reads every value back from
// the file.
TEST_F(AppParamTest, SettersWriteThroughAndOnlyOnChange)
{
    {
        TAppParam p(dir);
        p.SetDefaultUser("anna@example.de");
        // The first real change creates the file.
        ASSERT_TRUE(std::filesystem::exists(ini));
        // Removing the file lets the next check see whether another save happens.
        std::filesystem::remove(ini);
        p.SetDefaultUser("anna@example.de"); // unchanged: no write
        EXPECT_FALSE(std::filesystem::exists(ini));
        p.SetProxyInfo(p.ProxyInfo); // always writes
        EXPECT_TRUE(std::filesystem::exists(ini));

        p.SetDontAskForUpdates(true);
        p.SetLatestVersion("0.98.00");
        EXPECT_FALSE(p.bDontAskForUpdates); // a newer version is offered again

        TProxyInfo proxy{true, "SOCKS5", "proxy.local", 1080, "user", "pass word"};
        p.SetProxyInfo(proxy);
        p.SetConnectionSpeed(3);
        p.SetPromptForUser(true);
        p.SetValidPaymentOptions("<free-50><cc>");
        p.SetLastSelectedNode("Gesendete SMS;Privat;");
        p.SetDoNotRemindSaving(true);
        p.SetLastAskedForUpdate(EncodeDate(2003, 6, 1));
        p.sPreWireBankName = "Sparkasse K\xf6ln";        // the price task fills the bank values ...
        p.SetPricesDiscounts(12, 90, 95, 16.5, 2.25, 3); // ... and saves them with the prices
        // The price setter also stamps the time of the change with the pinned clock.
        EXPECT_DOUBLE_EQ(p.dtPricesDiscountsLastUpdated, Clock::Now());
    }
    // A new object that reads the folder sees every value the first one set, so all of the setters
    // wrote through.
    TAppParam q(dir);
    EXPECT_EQ(q.sDefaultUser, "anna@example.de");
    EXPECT_EQ(q.sLatestVersion, "0.98.00");
    EXPECT_FALSE(q.bDontAskForUpdates);
    EXPECT_EQ(q.ProxyInfo, (TProxyInfo{true, "SOCKS5", "proxy.local", 1080, "user", "pass word"}));
    EXPECT_EQ(q.iConnectionSpeed, 3);
    EXPECT_TRUE(q.bPromptForUser);
    EXPECT_EQ(q.sValidPaymentOptions, "<free-50><cc>");
    EXPECT_EQ(q.sLastSelectedNode, "Gesendete SMS;Privat;");
    EXPECT_TRUE(q.bDoNotRemindSaving);
    EXPECT_DOUBLE_EQ(q.dtLastAskedForUpdate, EncodeDate(2003, 6, 1));
    EXPECT_EQ(q.sPreWireBankName, "Sparkasse K\xf6ln");
    EXPECT_EQ(q.iSMSPrice, 12);
    EXPECT_EQ(q.iLogoPrice, 90);
    EXPECT_EQ(q.iRingPrice, 95);
    EXPECT_DOUBLE_EQ(q.fVAT, 16.5);
    EXPECT_DOUBLE_EQ(q.fDiscountCC, 2.25);
    EXPECT_DOUBLE_EQ(q.fDiscountPreWire, 3);
    EXPECT_DOUBLE_EQ(q.dtPricesDiscountsLastUpdated, EncodeDate(2003, 6, 15) + 0.5);

    // The file: regional formats, sections in their order, no web-servers keys.
    const std::string text = ReadText(ini);
    // The file uses regional formats: a comma as the decimal sign (16.5 becomes "16,5") and
    // day.month.year dates. The pinned half day shows as 12:00:00, and a date with no time part
    // shows the date alone.
    EXPECT_NE(text.find("fVAT=16,5\n"), std::string::npos);
    EXPECT_NE(text.find("dtPricesDiscountsLastUpdated=15.06.2003 12:00:00\n"), std::string::npos);
    EXPECT_NE(text.find("dtLastAskedForUpdate=01.06.2003\n"), std::string::npos);
    EXPECT_NE(text.find("bPromptForUser=1\n"), std::string::npos);
    // Web-server and client-site values are read (see the hand-edited test) but are never written.
    EXPECT_EQ(text.find("web-servers"), std::string::npos);
    EXPECT_EQ(text.find("sClientSite"), std::string::npos);
    // The sections must appear in this order in the file.
    const char* order[] = {"[user]",   "[servers]",        "[internet]",     "[other-data]",
                           "[update]", "[addressbook]",    "[history-tree]", "[prices/discounts]",
                           "[bank]",   "[logo/sound/text]"};
    std::size_t at = 0;
    for (const char* section : order) {
        const std::size_t found = text.find(section);
        ASSERT_NE(found, std::string::npos) << section;
        // found + 1 > at means found >= at. The first section starts with at = 0, so it passes
        // even at offset 0.
        EXPECT_GT(found + 1, at) << section;
        at = found;
    }
}

// A hand-written file with CRLF lines, a comment, blanks around a key and value, bad numbers, a
// dot decimal and an unknown section must load, and must survive three saves.
TEST_F(AppParamTest, HandEditedFileSurvivesSavesAndBadValuesGiveDefaults)
{
    {
        // Binary mode writes the CRLF endings exactly as given.
        std::ofstream out(ini, std::ios::binary);
        out << "; edited by the installer\r\n"
               "[web-servers]\r\n"
               "sWebsiteHome=http://reseller.example/\r\n"
               "sClientSiteHome = http://reseller.example/home.html \r\n"
               "[internet]\r\n"
               "iHttpPort=achtzig\r\n"
               "iProxyPort=3128\r\n"
               "[prices/discounts]\r\n"
               "fVAT=16.0\r\n"
               "dtPricesDiscountsLastUpdated=gestern\r\n"
               "[servers]\r\n"
               "sServerList=a;b*;c;\r\n"
               "[custom]\r\n"
               "sKeep=me\r\n";
    }
    // The stat results give the file's inode before and after each save.
    struct stat st
    {
    };
    // Each round opens the folder again, checks what was read and saves one new port.
    for (int round = 0; round < 3; ++round) {
        TAppParam p(dir);
        EXPECT_EQ(p.sWebsiteHome, "http://reseller.example/");
        // The blanks around the key and around the value are trimmed.
        EXPECT_EQ(p.sClientSiteHome, "http://reseller.example/home.html");
        // Not a number at first: the default; then what the last round stored.
        EXPECT_EQ(p.iHttpPort, round == 0 ? 80 : 8079 + round);
        EXPECT_EQ(p.ProxyInfo.Port, 3128);
        EXPECT_DOUBLE_EQ(p.fVAT, 16.0); // a point is read as well
        // A date that cannot be parsed gives 0.
        EXPECT_EQ(p.dtPricesDiscountsLastUpdated, 0);
        EXPECT_EQ(p.ServerNames.Names(), (std::vector<std::string>{"a", "b", "c"}));
        // The star marks the current server and is removed from the names.
        EXPECT_EQ(p.ServerNames.Current(), "b");
        ASSERT_EQ(stat(ini.c_str(), &st), 0);
        const ino_t before = st.st_ino;
        p.SetHttpPort(8080 + round);
        // Replaced by a new file (made while the old one still existed), never rewritten in place.
        ASSERT_EQ(stat(ini.c_str(), &st), 0);
        // A new inode shows that the save put a new file in place of the old one.
        EXPECT_NE(st.st_ino, before);
    }
    TIniFile file(ini);
    EXPECT_EQ(file.ReadString("servers", "sServerList", ""), "a;b*;c;"); // written back unchanged
    EXPECT_EQ(file.ReadString("custom", "sKeep", ""), "me");
    // The last round (round 2) stored 8080 + 2 = 8082.
    EXPECT_EQ(file.ReadInteger("internet", "iHttpPort", 0), 8082);
    EXPECT_NE(ReadText(ini).find("; edited by the installer"), std::string::npos);
    // The file was replaced, never written in place: no temporary file is left over.
    for (const auto& e : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST_F(AppParamTest, AnIniFileThatCannotBeReadIsNotReplaced)
{
    // The name leads to a folder: there, but no profile can be read from it. Renaming a new
    // file over the name would work, and would lose the link.
    std::filesystem::create_directory(dir + "/elsewhere");
    // The INI name is a symbolic link to a folder.
    std::filesystem::create_directory_symlink(dir + "/elsewhere", ini);
    {
        TAppParam p(dir);
        EXPECT_EQ(p.iHttpPort, 80); // defaults
        // The save must throw instead of putting a new file over the link.
        EXPECT_THROW(p.SetHttpPort(81), std::runtime_error);
    } // the final save fails quietly
    // The link is still there after both the failed save and the object's destruction.
    EXPECT_TRUE(std::filesystem::is_symlink(ini));
}

// A server list set in memory is written back in the same form. A star after a name marks the
// current server, and choosing another server moves the star.
TEST_F(AppParamTest, ServerListRoundTripThroughTheFile)
{
    {
        TAppParam p(dir);
        // The star after host-b makes it the current server.
        p.ServerNames.SetServerList("host-a;host-b*;");
        p.Save();
    }
    EXPECT_EQ(TIniFile(ini).ReadString("servers", "sServerList", ""), "host-a;host-b*;");
    TAppParam q(dir);
    EXPECT_EQ(q.ServerNames.Current(), "host-b");
    q.ServerNames.SetCurrentServer("host-a");
    q.Save();
    // The star has moved to host-a, and host-b is written bare.
    EXPECT_EQ(TIniFile(ini).ReadString("servers", "sServerList", ""), "host-a*;host-b;");
}

// The reminder is expected only when reminders are on, the address book changed at least three
// days ago and no backup was saved after that change.
TEST_F(AppParamTest, AddressBookBackupReminder)
{
    const TDateTime now = Clock::Now();
    // change and save are the address-book timestamps, given relative to the pinned time in days,
    // and 0 means never. For the first case, changed 4 days ago and saved 10 days ago with
    // reminders on, the reminder is due.
    struct Case
    {
        TDateTime change, save;
        bool noReminders;
        bool due;
    } cases[] = {
        {now - 4, now - 10, false, true},
        {now - 4, now - 10, true, false}, // reminders switched off
        {now - 4, now - 3, false, false}, // backup after the change
        {now - 2.9, 0, false, false},     // change less than three days old
        {0, 0, false, false},             // never changed
    };
    // The fields are assigned directly rather than through the setters, so no case writes to the
    // file.
    TAppParam p(dir);
    for (const Case& c : cases) {
        p.dtLastAddrBookChange = c.change;
        p.dtLastAddrBookSave = c.save;
        p.bDoNotRemindSaving = c.noReminders;
        // On failure the message shows both timestamps as days relative to now.
        EXPECT_EQ(p.IsAddrBookSaveReminderDue(), c.due) << c.change - now << " " << c.save - now;
    }
}

// The data folder must be owner-only (0700) and the INI file must be owner-only (0600).
TEST_F(AppParamTest, IniFileAndDataFolderAreOwnerOnly)
{
    const std::string home = dir + "/home";
    // The data collection's data folder is the program folder plus "/db".
    TDataCollection dc(home);
    EXPECT_EQ(dc.ProgramDir, home);
    EXPECT_EQ(dc.DataDir, home + "/db");
    TAppParam p(dc.ProgramDir);
    p.Save();
    struct stat st
    {
    };
    ASSERT_EQ(stat(dc.DataDir.c_str(), &st), 0);
    // Only the permission bits are compared; the file-type bits are masked off.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(p.IniFileName().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A data folder left wide open is narrowed; an INI file too, with its next save.
    chmod(dc.DataDir.c_str(), 0755);
    chmod(p.IniFileName().c_str(), 0644);
    // Building the collection again narrows the data folder back to 0700.
    TDataCollection again(home);
    // A save narrows the INI file back to 0600.
    p.SetHttpPort(81);
    ASSERT_EQ(stat(dc.DataDir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(p.IniFileName().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(AppParamTest, ResellerIdAndProgramFolder)
{
    // With no reseller.ini the id is 0.
    EXPECT_EQ(TDataCollection(dir).ResellerId, 0);
    std::ofstream(dir + "/reseller.ini") << "[reseller]\niResellerId=4711\n";
    EXPECT_EQ(TDataCollection(dir).ResellerId, 4711);
    std::ofstream(dir + "/reseller.ini") << "[reseller]\niResellerId=viele\n";
    // A value that is not a number gives 0 as well.
    EXPECT_EQ(TDataCollection(dir).ResellerId, 0);

    // The trailing slash of the variable is dropped from the folder returned.
    setenv("RIZ_AVIVAZE_HOME", (dir + "/custom/").c_str(), 1);
    EXPECT_EQ(ProgramFolder(), dir + "/custom");
    unsetenv("RIZ_AVIVAZE_HOME");
    // Without the variable, a non-empty default folder is returned.
    EXPECT_FALSE(ProgramFolder().empty());
}

TEST_F(AppParamTest, AutoStartEntry)
{
    const std::string entry = dir + "/config/autostart/riz-avivaze.desktop";
    // The entry path follows the config home set in SetUp.
    EXPECT_EQ(AutoStartEntryPath(), entry);
    {
        TAppParam p(dir);
        EXPECT_FALSE(p.AutoStart);
        p.SetAutoStart(true);
        EXPECT_TRUE(p.AutoStart);
        EXPECT_FALSE(std::filesystem::exists(ini)); // the INI file is not touched
    }
    // The test's program folder is not the default one: the entry carries it.
    const std::string text = ReadText(entry);
    // Because the folder differs from the default, the Exec line starts the program through env
    // with the folder in the variable, and both arguments are quoted.
    EXPECT_NE(text.find("Exec=env \"RIZ_AVIVAZE_HOME=" + dir + "\" \"" + ExecutablePath() + "\"\n"),
              std::string::npos)
        << text;
    // A new object reads AutoStart from the existing entry, not from the INI file.
    TAppParam q(dir);
    EXPECT_TRUE(q.AutoStart);
    q.SetAutoStart(false);
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_FALSE(IsAutoStartEnabled());

    // A program path with a blank, quotes and a dollar sign. In the file, each quote and dollar
    // gets a backslash, and that backslash is itself doubled. The C++ literal \\\\\" therefore
    // stands for \\" in the file.
    ASSERT_TRUE(SetAutoStartEnabled(true, "/opt/my \"apps\"/riz$1"));
    EXPECT_NE(ReadText(entry).find("Exec=\"/opt/my \\\\\"apps\\\\\"/riz\\\\$1\"\n"),
              std::string::npos)
        << ReadText(entry);
    // A folder with a blank and a dollar sign is quoted like the program.
    ASSERT_TRUE(SetAutoStartEnabled(true, "/opt/riz", "/home/x/Meine $Daten"));
    // The same escaping applies inside the env argument: the dollar sign is preceded by two
    // backslashes in the file.
    EXPECT_NE(ReadText(entry).find(
                  "Exec=env \"RIZ_AVIVAZE_HOME=/home/x/Meine \\\\$Daten\" \"/opt/riz\"\n"),
              std::string::npos)
        << ReadText(entry);
}

} // namespace
