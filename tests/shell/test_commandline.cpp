// The command line read into requests: what each command takes, what it refuses, and the
// results as JSON both ways.
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "shell/commandline.h"

#include <QDir>
#include <gtest/gtest.h>
#include <sstream>

namespace riz {
namespace {

// Runs ParseCommand with `input` as its standard input, so a test can pipe text to the command;
// the empty default stands for nothing piped.
TParsedCommand Parse(const std::vector<std::string>& args, const std::string& input = {})
{
    // The stream lives only until Parse returns, so ParseCommand must read everything it needs
    // from it during the call.
    std::istringstream in(input);
    return ParseCommand(args, in);
}

class CommandLine : public ::testing::Test
{
protected:
    // Fixes the clock half a day past the encoded date's start, so --later values are judged
    // against a known now. A time one hour before it, on the same day, is refused in
    // WrongCallsAreRefusedWithTheirReason, while the next morning passes here.
    void SetUp() override { Clock::SetNow(EncodeDate(2026, 3, 10) + 0.5); }
    // Resets the clock so the fixed now does not leak into other tests.
    void TearDown() override { Clock::Reset(); }
};

TEST_F(CommandLine, SendTakesReceiversTextAndOptions)
{
    // Words that are neither options nor option values join with single spaces into Text. Options
    // may also follow the text words, as --later and the rest do here.
    const TParsedCommand p = Parse({"send", "-t", "Hans Meier;0172 5555555", "Guten", "Morgen,",
                                    "Hans!", "--later", "2026-03-11 08:00", "--free",
                                    "--no-whole-words", "--profile", "a@example.de", "--json"});
    ASSERT_EQ(p.Error, "");
    EXPECT_TRUE(p.Json);
    const TCliRequest& r = p.Request;
    EXPECT_EQ(r.Command, "send");
    EXPECT_EQ(r.To, "Hans Meier;0172 5555555");
    EXPECT_EQ(r.Text, "Guten Morgen, Hans!");
    EXPECT_EQ(r.Later, "2026-03-11 08:00");
    EXPECT_TRUE(r.Free);
    EXPECT_TRUE(r.NoWholeWords);
    // Queue stays false because --queue is not given.
    EXPECT_FALSE(r.Queue);
    EXPECT_EQ(r.Profile, "a@example.de");

    // The text from standard input, without the line end that ends it; "-" says so too.
    for (const auto& args : {std::vector<std::string>{"send", "-t", "Anna", "--queue"},
                             std::vector<std::string>{"send", "--to", "Anna", "-"}}) {
        // Only the final line end is stripped, here "\r\n"; the "\n" between the two lines stays
        // in Text.
        const TParsedCommand piped = Parse(args, "Zeile eins\nZeile zwei\r\n");
        ASSERT_EQ(piped.Error, "");
        EXPECT_EQ(piped.Request.Text, "Zeile eins\nZeile zwei");
    }
    // --send-queue and --balance turn the request into a command of their own, even though "send"
    // was given.
    EXPECT_EQ(Parse({"send", "--send-queue"}).Request.Command, "send-queue");
    EXPECT_EQ(Parse({"send", "--balance", "--profile", "a@b.de"}).Request.Command, "balance");
    EXPECT_TRUE(Parse({"send", "--help"}).Help);
}

TEST_F(CommandLine, FilesBecomeAbsoluteAndExportsFindTheirFormat)
{
    // Relative file names are expected resolved against the current directory; absolute ones pass
    // unchanged.
    const std::string cwd = QDir::currentPath().toStdString();
    struct Case
    {
        std::vector<std::string> args;
        std::string command, file, format;
    };
    // The format comes from the extension regardless of case (".CSV" gives csv), and --format
    // overrides it (b.txt becomes csv). Import and history requests keep Format empty.
    const Case cases[] = {
        {{"export-contacts", "buch.vcf"}, "export-contacts", cwd + "/buch.vcf", "vcard"},
        {{"export-contacts", "/tmp/b.CSV"}, "export-contacts", "/tmp/b.CSV", "csv"},
        {{"export-contacts", "b.txt", "--format", "csv"}, "export-contacts", cwd + "/b.txt", "csv"},
        {{"import-contacts", "--replace", "in.csv"}, "import-contacts", cwd + "/in.csv", ""},
        {{"export-history", "v.csv", "--folder", "Gesendete SMS/Familie"},
         "export-history",
         cwd + "/v.csv",
         ""},
    };
    for (const Case& c : cases) {
        // Labels any failure with the second argument, which tells the cases apart.
        SCOPED_TRACE(c.args[1]);
        const TParsedCommand p = Parse(c.args);
        ASSERT_EQ(p.Error, "");
        EXPECT_EQ(p.Request.Command, c.command);
        EXPECT_EQ(p.Request.File, c.file);
        EXPECT_EQ(p.Request.Format, c.format);
    }
    // --replace counts whether it comes before or after the file name.
    EXPECT_TRUE(Parse({"import-contacts", "in.csv", "--replace"}).Request.Replace);
    EXPECT_EQ(Parse({"export-history", "v.csv", "--folder", "A/B"}).Request.Folder, "A/B");
}

TEST_F(CommandLine, NumbersWithPlusOrTrunkPrefixPass)
{
    // A leading "+" or a single trunk "0" passes, also inside a list; a leading "00" is refused in
    // the next test.
    for (const char* to : {"+49 171 2345678", "0171 2345678", "Anna;+49 171 2345678"}) {
        const TParsedCommand p = Parse({"send", "-t", to, "Hi"});
        EXPECT_EQ(p.Error, "") << to;
    }
}

TEST_F(CommandLine, WrongCallsAreRefusedWithTheirReason)
{
    // Resource strings are held in Windows-1252, while Error is UTF-8, so each expected message is
    // converted before comparing.
    const auto text = [](int id) { return Cp1252ToUtf8(LoadStr(id)); };
    struct Case
    {
        std::vector<std::string> args;
        std::string input;
        std::string error;
    };
    // Each case holds the whole expected message, with Format filling in the offending option or
    // value. The length cases sit just past their limits: 1601 characters against the 1600 the
    // message names.
    const Case cases[] = {
        {{"send", "Hallo"}, "", text(51974)},
        {{"send", "-t", " ", "Hallo"}, "", text(51974)},
        {{"send", "-t", "Anna"}, "\n", text(51975)},
        {{"send", "-t"}, "", Format(text(51973), "-t")},
        {{"send", "-t", "Anna", "--password", "x", "Hallo"}, "", Format(text(51972), "--password")},
        {{"send", "-t", "Anna", "--later", "morgen", "Hi"}, "", Format(text(51976), "morgen")},
        {{"send", "-t", "Anna", "--later", "2026-02-30 10:00", "Hi"},
         "",
         Format(text(51976), "2026-02-30 10:00")},
        {{"send", "-t", "Anna", "--later", "2026-03-10 11:00", "Hi"},
         "",
         Format(text(51977), "2026-03-10 11:00")},
        // Nothing left once the emoji are dropped.
        {{"send", "-t", "Anna", "\xF0\x9F\x98\x80 \xE2\x9D\xA4\xEF\xB8\x8F"}, "", text(51975)},
        // Only spaces the window refuses too: em space, zero-width space, no-break space.
        {{"send", "-t", "Anna", "\xE2\x80\x83\xE2\x80\x8B\xC2\xA0"}, "", text(51975)},
        // Letters that would arrive as "?" are named; the command cannot ask.
        {{"send", "-t", "Anna", "Ni hao \xE4\xBD\xA0\xE5\xA5\xBD \xE4\xBD\xA0"},
         "",
         Format(text(53143), "\xE2\x80\x9E\xE4\xBD\xA0\xE2\x80\x9C, "
                             "\xE2\x80\x9E\xE5\xA5\xBD\xE2\x80\x9C")},
        {{"send", "-t", "Anna", "--queue", "-"},
         "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85",
         Format(text(53143), "\xE2\x80\x9E\xD8\xB3\xE2\x80\x9C, \xE2\x80\x9E\xD9\x84\xE2\x80\x9C, "
                             "\xE2\x80\x9E\xD8\xA7\xE2\x80\x9C, \xE2\x80\x9E\xD9\x85\xE2\x80\x9C")},
        {{"export-contacts", "a.vcf", "--allow-question-marks"},
         "",
         Format(text(51981), "--allow-question-marks")},
        // A NUL byte would cut the text.
        {{"send", "-t", "Anna", "-"}, std::string("vor\0nach", 8), text(11800)},
        // Longer than any SMS: refused here, alone and through the program alike.
        {{"send", "-t", "Anna", "-"}, std::string(1601, 'x'), Format(text(11801), 1601, 1600)},
        {{"send", "-t", std::string(600 * 1024, '1'), "Hallo"}, "", Format(text(11802), 512)},
        {{"send", "--send-queue", "-t", "Anna"}, "", Format(text(51981), "-t")},
        {{"send", "--balance", "--send-queue"}, "", Format(text(51981), "--balance")},
        {{"export-contacts"}, "", text(51979)},
        {{"export-contacts", "a.vcf", "b.vcf"}, "", Format(text(51981), "b.vcf")},
        {{"export-contacts", "a.txt"}, "", Format(text(51980), "txt", "a.txt")},
        {{"export-contacts", "a.vcf", "--replace"}, "", Format(text(51981), "--replace")},
        {{"import-contacts", "a.csv", "--format", "csv"}, "", Format(text(51981), "--format")},
        {{"import-contacts", "a.csv", "--free"}, "", Format(text(51981), "--free")},
        {{"export-history", "a.csv", "--send-queue"}, "", Format(text(51981), "--send-queue")},
        // A number beginning with "00" is refused with its "+" form, alone or in a list.
        {{"send", "-t", "0049 171 2345678", "Hi"},
         "",
         Format(text(11843), "0049 171 2345678", "+49 171 2345678")},
        {{"send", "-t", "Anna;0049 171 2345678", "Hi"},
         "",
         Format(text(11843), "0049 171 2345678", "+49 171 2345678")},
    };
    // Only Error is checked. The trace is cut to 40 bytes because one argument is 600 KiB long.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back().substr(0, 40));
        EXPECT_EQ(Parse(c.args, c.input).Error, c.error);
    }
}

// The text and the receivers go as the window would send them: what Windows-1252 lacks as its
// closest form, emoji dropped; standard error says what was replaced.
TEST_F(CommandLine, CharactersOutsideTheCodePageAreReplacedAndNamed)
{
    const auto text = [](int id) { return Cp1252ToUtf8(LoadStr(id)); };
    const TParsedCommand p = Parse({"send", "-t",
                                    "\xC5\x81ukasz; Ay\xC5\x9F"
                                    "e",
                                    "\xC5\x81\xC3\xB3"
                                    "d\xC5\xBA \xE2\x80\x9E"
                                    "a\xE2\x80\x9C \xF0\x9F\x98\x80 5 \xE2\x82\xAC \xC5\x81"});
    // Replacing characters is not an error; the replacements are only reported in Notes.
    ASSERT_EQ(p.Error, "");
    // ó, the German quotes and the euro sign are Windows-1252 and stay.
    EXPECT_EQ(p.Request.Text, "L\xC3\xB3"
                              "dz \xE2\x80\x9E"
                              "a\xE2\x80\x9C  5 \xE2\x82\xAC L");
    // The receivers go through the same replacement as the text.
    EXPECT_EQ(p.Request.To, "Lukasz; Ayse");
    const std::string L = Format(text(52132), "\xC5\x81", "L");
    // There is one note per field, the text's first and then the receivers'. Each note lists its
    // replacements in the order they occur, and a dropped character takes the separate 52133 form
    // instead of the 52132 "replaced by" form.
    EXPECT_EQ(p.Notes, (std::vector<std::string>{
                           Format(text(52130), L + ", " + Format(text(52132), "\xC5\xBA", "z") +
                                                   ", " + Format(text(52133), "\xF0\x9F\x98\x80")),
                           Format(text(52131), L + ", " + Format(text(52132), "\xC5\x9F", "s"))}));

    // Told to, the command sends such letters as "?" and says so.
    const TParsedCommand allowed =
        Parse({"send", "--allow-question-marks", "-t", "Anna", "Hi \xE4\xBD\xA0\xE5\xA5\xBD"});
    ASSERT_EQ(allowed.Error, "");
    // With the option, each character that has no form is sent as one "?", and the call is no
    // longer an error.
    EXPECT_EQ(allowed.Request.Text, "Hi ??");
    // Even when allowed, the replacement is still reported in a single note.
    EXPECT_EQ(allowed.Notes.size(), 1U);

    const TParsedCommand plain = Parse({"send", "-t", "Anna",
                                        "Gr\xC3\xBC\xC3\x9F"
                                        "e, 5 \xE2\x82\xAC"});
    EXPECT_EQ(plain.Error, "");
    // A text and a receiver entirely within Windows-1252 produce no notes.
    EXPECT_TRUE(plain.Notes.empty());
}

TEST_F(CommandLine, ResultsSurviveJson)
{
    TCliResult result;
    // cePartly must come out in the JSON as status "partly-refused", as checked below.
    result.Exit = cePartly;
    result.Message = "Teilweise gesendet";
    result.Details = {"Zeile 3: \"Ärger\""};
    result.Receivers = {{"Hans Meier", "+491725555555", -1, ""},
                        {"0171 123", "+49171123", 83, "Die Nummer ist falsch"}};
    result.Count = 2;
    result.ViaProgram = true;
    TCliResult back;
    // The round trip is compared through ToJson, so only what ToJson writes is proven to survive.
    ASSERT_TRUE(TCliResult::FromJson(result.ToJson(), back));
    EXPECT_EQ(back.ToJson(), result.ToJson());
    EXPECT_NE(result.ToJson().find("\"status\":\"partly-refused\""), std::string::npos);

    TCliRequest request;
    request.Command = "send";
    request.To = "Anna;Bernd";
    request.Text = "zwei\nZeilen";
    request.Queue = true;
    // ActivationToken must survive the trip, so it is checked on its own as well as through the
    // JSON comparison.
    request.ActivationToken = "launcher-token"; // the command's launcher's, for the window
    TCliRequest again;
    ASSERT_TRUE(TCliRequest::FromJson(request.ToJson(), again));
    EXPECT_EQ(again.ToJson(), request.ToJson());
    EXPECT_EQ(again.ActivationToken, "launcher-token");
    // One line on the program's socket.
    EXPECT_EQ(request.ToJson().find('\n'), std::string::npos);
    // FromJson returns false both for an object with only a "to" field and for input that is not
    // JSON at all.
    EXPECT_FALSE(TCliRequest::FromJson("{\"to\":\"x\"}", again));
    EXPECT_FALSE(TCliResult::FromJson("kein json", back));
}

} // namespace
} // namespace riz
