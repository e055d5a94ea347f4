#include "protocol/csdatastring.h"
#include "protocol/cserror.h"
#include "protocol/cstable.h"
#include "protocol/scan.h"

#include "platform/calendar.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>

using namespace riz;

namespace {

// The code of the ECSError that f raises, or 0.
template <typename F> int ErrorCode(F&& f)
{
    try {
        f();
    } catch (const ECSError& e) {
        return e.Code;
    }
    return 0;
}

TCSDataString DecodeMessage(const std::string& text)
{
    TCSDataString m;
    m.Decode(text);
    return m;
}

} // namespace

TEST(TaggedMessage, TableExampleEncodesExactly)
{
    TCSTable t;
    t.SetColumnCount(2);
    t.ColumnName(0) = "id";
    t.ColumnName(1) = "name";
    t.AddRow();
    t.CurrentCell(0).SetInt(7);
    t.CurrentCell(1).SetString("Gru\xDF<1>");
    EXPECT_EQ(t.Encode(), "<TBL ROWS=\"1\" COLS=\"2\">id\\;name\\;7\\;Gru\xDF\\<1\\>\\;</TBL>");

    TCSDataString m;
    m.AddParam(TCSParam("categories", t));
    const std::string text = m.Encode();
    EXPECT_EQ(text, "<ZK TYPE=\"\" NAME=\"\" VER=\"\" PROGVER=\"\">"
                    "categories=\\<TBL ROWS=\"1\" COLS=\"2\"\\>id\\\\;name\\\\;7\\\\;Gru\xDF"
                    "\\\\\\<1\\\\\\>\\\\;\\</TBL\\>\\p</ZK>");

    // Read back through the reading pattern of the tasks.
    TCSDataString back = DecodeMessage(text);
    TCSTable r = back.GetParam("categories").AsTable();
    r.First();
    ASSERT_EQ(r.RowCount(), 1);
    EXPECT_EQ(r.CurrentCell("ID").AsInt(), 7);
    EXPECT_EQ(r.CurrentCell("name").AsString(), "Gru\xDF<1>");
}

TEST(TaggedMessage, RequestExampleEncodesExactly)
{
    TCSDataString m;
    m.Type = "RQST";
    m.Name = "GET_SMS_CREDITS";
    m.Ver = "1.00";
    m.ProgVer = "0.97.01";
    m.AddParam(TCSParam("email_address", "kunde@example.de"));
    m.AddParam(TCSParam("password", "geheim"));
    m.AddParam(TCSParam("my_version", "0.97.01"));
    EXPECT_EQ(m.Encode(), "<ZK TYPE=\"RQST\" NAME=\"GET_SMS_CREDITS\" VER=\"1.00\" "
                          "PROGVER=\"0.97.01\">email_address=kunde@example.de\\p"
                          "password=geheim\\pmy_version=0.97.01\\p</ZK>");
}

TEST(TaggedMessage, ShortestMessageAndTagFaults)
{
    TCSDataString m = DecodeMessage("<ZK></ZK>");
    EXPECT_EQ(m.Type, "");
    EXPECT_TRUE(m.Params.empty());

    struct Case
    {
        const char* text;
        int code;
    } cases[] = {
        {"<ZK>", 4001},
        {"<ZX></ZK>", 4002},
        {"<ZK></ZK>\n", 4003},
        {"<ZKabc</ZK>", 4004},
        {"<ZK =\"1\"></ZK>", 4005},
        {"<ZK A-B=\"1\"></ZK>", 4005},
        {"<ZK A=x></ZK>", 4005},
        {"<ZK A=1x></ZK>", 4005},
        {"<ZK>novalue\\p</ZK>", 1001},
        {"<ZK>=x\\p</ZK>", 1002},
        {"<ZK>a=1\\pa=2\\p</ZK>", 2001},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorCode([&] { DecodeMessage(c.text); }), c.code) << c.text;

    TCSDataString empty;
    empty.Tag.clear();
    EXPECT_EQ(ErrorCode([&] { empty.Encode(); }), 4007);
}

TEST(TaggedMessage, AttributesQuotedBareAndUnclosed)
{
    TCSDataString m = DecodeMessage("<ZK NAME=\"a\\\"b\" ROWS=10 VER=\"x\">rslt=0\\p</ZK>");
    EXPECT_EQ(m.Name, "a\"b");
    EXPECT_EQ(m.GetAttribute("ROWS"), "10");
    EXPECT_EQ(m.Ver, "x");
    // A bare value as the last thing before ">" is never closed and is left out.
    TCSDataString n = DecodeMessage("<ZK ROWS=10></ZK>");
    EXPECT_EQ(n.GetAttribute("ROWS"), "");
    TCSDataString o = DecodeMessage("<ZK NAME=\"open></ZK>");
    EXPECT_EQ(o.Name, "");
}

TEST(TaggedMessage, ParametersAndLookup)
{
    TCSDataString m = DecodeMessage("<ZK>rslt=0\\pcredits=25</ZK>");
    ASSERT_EQ(m.Params.size(), 1u); // the last parameter lacks its "\p"
    EXPECT_EQ(m.GetParam("RSLT").AsInt(), 0);
    EXPECT_FALSE(m.HasParam("credits"));
    try {
        m.GetParam("credits");
        FAIL();
    } catch (const ECSError& e) {
        EXPECT_EQ(e.Code, 2002);
        EXPECT_EQ(e.DetailString, "credits");
        EXPECT_EQ(std::string(e.what()), "\nClient/Server exception\n- Code: 2002\n- Description: "
                                         "\n- Detail Number: 0\n- Detail String: credits");
    }
    // The duplicate check is exact, the lookup is not.
    m.AddParam(TCSParam("RSLT", 5));
    EXPECT_EQ(m.Params.size(), 2u);
    EXPECT_EQ(ErrorCode([&] { m.AddParam(TCSParam("rslt", 1)); }), 2001);
    // "=" inside a value stays in the value.
    TCSDataString v = DecodeMessage("<ZK>url=a=b\\p</ZK>");
    EXPECT_EQ(v.GetParam("url").AsString(), "a=b");
}

// A million small parameters (about 12 MB) read back whole, and the duplicate check still
// finds a repeated name at the very end. Checking each new name against the whole list took
// time in the square of the count: this decode did not end within the test's time limit.
TEST(TaggedMessage, ManyParametersDecodeAndTheLastDuplicateIsFound)
{
    constexpr int kCount = 1000000;
    std::string text = "<ZK TYPE=\"ANSW\">rslt=0\\p";
    text.reserve(static_cast<size_t>(kCount) * 12 + 64);
    for (int i = 1; i < kCount; ++i) {
        text += 'p';
        text += std::to_string(i);
        text += "=x\\p";
    }
    TCSDataString m = DecodeMessage(text + "</ZK>");
    ASSERT_EQ(m.Params.size(), static_cast<size_t>(kCount));
    EXPECT_EQ(m.Params.back()->Name, "p" + std::to_string(kCount - 1));
    EXPECT_EQ(m.GetParam("rslt").AsInt(), 0);

    // Case matters for duplicates: "RSLT" is a new name, a second "p17" is not.
    TCSDataString d;
    EXPECT_EQ(ErrorCode([&] { d.Decode(text + "RSLT=1\\pp17=y\\p</ZK>"); }), 2001);
    ASSERT_EQ(d.Params.size(), static_cast<size_t>(kCount) + 1); // what came before the fault
    EXPECT_EQ(d.Params.back()->Name, "RSLT");
}

TEST(TaggedMessage, ValueCodingsRoundTrip)
{
    TCSParam p;
    p.SetString("a\\b<c>");
    EXPECT_EQ(p.Value, "a\\\\b\\<c\\>");
    EXPECT_EQ(p.AsString(), "a\\b<c>");

    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    p.SetStream(bytes);
    EXPECT_EQ(p.Value.find('\0'), std::string::npos);
    EXPECT_EQ(p.AsStream(), bytes);

    p.SetInt(-2147483647 - 1);
    EXPECT_EQ(p.Value, "-2147483648");
    EXPECT_EQ(p.AsInt(), -2147483647 - 1);

    p.SetFloat(0.1);
    EXPECT_EQ(p.Value, "0.10000000000000001");
    EXPECT_DOUBLE_EQ(p.AsFloat(), 0.1);

    const double dt = calendar::DateValue(2001, 5, 17) + (14 * 3600 + 3 * 60 + 9) / 86400.0;
    p.SetDateTime(dt);
    EXPECT_EQ(p.Value, "2001-05-17 14:03:09");
    EXPECT_NEAR(p.AsDateTime(), dt, 1e-9);

    // The seconds are cut, not rounded; a value a hair below a whole second (the binary
    // fraction's error) is that second.
    const double second = 1.0 / 86400.0;
    const struct
    {
        double value;
        const char* coded;
    } times[] = {
        {dt + 0.6 * second, "2001-05-17 14:03:09"},
        {dt + 0.9994 * second, "2001-05-17 14:03:09"},
        {dt + second - 1e-12, "2001-05-17 14:03:10"},
        {calendar::DateValue(2001, 5, 17) + 1.0 - 0.4 * second, "2001-05-17 23:59:59"},
        {calendar::DateValue(2001, 5, 17) + 1.0 - 1e-12, "2001-05-18 00:00:00"},
    };
    for (const auto& t : times) {
        p.SetDateTime(t.value);
        EXPECT_EQ(p.Value, t.coded) << t.value;
    }
}

TEST(TaggedMessage, GetterEdgeCases)
{
    struct IntCase
    {
        const char* value;
        int expected;
    } ints[] = {{"12abc", 12}, {"abc", 0}, {"  -7", -7},
                {"+3", 3},     {"", 0},    {"99999999999", 2147483647}};
    for (const IntCase& c : ints) {
        TCSParam p;
        p.Value = c.value;
        EXPECT_EQ(p.AsInt(), c.expected) << c.value;
    }
    TCSParam d;
    d.Value = "2001-05-17";
    EXPECT_DOUBLE_EQ(d.AsDateTime(), calendar::DateValue(2001, 5, 17));
    d.Value = "2001-5-17";
    EXPECT_EQ(d.AsDateTime(), 0.0);
    d.Value = "2001-02-30";
    EXPECT_THROW(d.AsDateTime(), EConvertError);
    d.Value = "20x1-02-03";
    EXPECT_THROW(d.AsDateTime(), EConvertError);

    TCSParam f;
    f.Value = "3.5e2xyz";
    EXPECT_DOUBLE_EQ(f.AsFloat(), 350.0);
    f.Value = "x";
    EXPECT_EQ(f.AsFloat(), 0.0);

    for (const char* bad : {"a\\pb", "a<b", "a>b", "\\q"}) {
        TCSParam t;
        t.Value = bad;
        EXPECT_EQ(ErrorCode([&] { t.AsString(); }), 1003) << bad;
    }
    TCSParam end;
    end.Value = "ab\\";
    EXPECT_EQ(end.AsString(), "ab");
    end.Value = "\\0";
    EXPECT_EQ(ErrorCode([&] { end.AsString(); }), 1003);
    EXPECT_EQ(end.AsStream(), std::string(1, '\0'));
}

TEST(TaggedTable, DecodeFaults)
{
    auto decode = [](const std::string& text) {
        TCSTable t;
        t.Decode(text);
        return t;
    };
    EXPECT_EQ(ErrorCode([&] { decode("<TBL ROWS=\"2\" COLS=\"1\">a\\;x\\;</TBL>"); }), 3002);
    EXPECT_EQ(ErrorCode([&] { decode("<TBL ROWS=\"1\" COLS=\"1\">a\\;x\\;y\\;</TBL>"); }), 3003);
    EXPECT_EQ(ErrorCode([&] { decode("<TBL ROWS=\"0\" COLS=\"0\"></TBL>"); }), 3002);
    EXPECT_EQ(ErrorCode([&] { decode("<TBL ROWS=\"0\" COLS=\"1\">a\\;\\</TBL>"); }), 3002);
    EXPECT_EQ(ErrorCode([&] { decode("<TBL ROWS=\"-1\" COLS=\"1\">a\\;</TBL>"); }), 3002);
    // A forged size must not allocate: it cannot be filled by so short a content.
    EXPECT_EQ(ErrorCode([&] { decode("<TBL ROWS=\"2000000000\" COLS=\"2000000000\">a\\;</TBL>"); }),
              3002);
    EXPECT_EQ(ErrorCode([&] { decode("<TBL ROWS=\"0\" COLS=\"2000000000\">a\\;</TBL>"); }), 3002);

    TCSTable header = decode("<TBL ROWS=\"0\" COLS=\"2\">a\\;b\\;</TBL>");
    EXPECT_EQ(header.RowCount(), 0);
    EXPECT_EQ(header.ColumnName(1), "b");
    EXPECT_EQ(ErrorCode([&] { header.CurrentCell("a"); }), 3004);
    EXPECT_EQ(ErrorCode([&] { header.ColumnName(2); }), 3003);
    EXPECT_EQ(ErrorCode([&] { header.Cell(0, 0); }), 3003);

    TCSTable two = decode("<TBL ROWS=\"2\" COLS=\"1\">a\\;x\\;y\\;</TBL>");
    EXPECT_EQ(two.CurrentRow(), 1); // after decoding the current row is the last one
    two.First();
    EXPECT_EQ(two.CurrentCell("A").AsString(), "x");
    two.Next();
    two.Next(); // stays on the last row
    EXPECT_EQ(two.CurrentCell("a").AsString(), "y");
    try {
        two.CurrentCell("nope");
        FAIL();
    } catch (const ECSError& e) {
        EXPECT_EQ(e.Code, 3004);
        EXPECT_EQ(e.DetailString, "nope");
    }
}

TEST(TaggedTable, NestedTableFaultKeepsCodeWithoutDetail)
{
    TCSParam p;
    p.SetString("<TBL ROWS=\"2\" COLS=\"1\">a\\;x\\;</TBL>");
    try {
        p.AsTable();
        FAIL();
    } catch (const ECSError& e) {
        EXPECT_EQ(e.Code, 3002);
        EXPECT_EQ(e.DetailString, "");
    }
}

TEST(TaggedTable, LargeTableRoundTripWithAwkwardTexts)
{
    TCSTable t;
    t.SetColumnCount(3);
    t.ColumnName(0) = "QUEUE_ID";
    t.ColumnName(1) = "TEXT";
    t.ColumnName(2) = "DATA";
    for (int i = 0; i < 500; ++i) {
        t.AddRow();
        t.CurrentCell(0).SetInt(i);
        t.CurrentCell(1).SetString("\\;\\p<>" + std::to_string(i) + "\xE4\xF6\xFC");
        t.CurrentCell(2).SetStream(std::string("\0\\;\xFF", 4));
    }
    // The table is coded for its parameter in one pass; it must be what coding its element
    // as a text gives (column names with special bytes included).
    TCSTable named = t;
    named.ColumnName(2) = "D<A>\\TA";
    EXPECT_EQ(named.CodedText(), coding::CodeText(named.EncodedText()));
    EXPECT_EQ(TCSParam("t", t).Value, coding::CodeText(t.EncodedText()));
    TCSDataString m;
    m.AddParam(TCSParam("history", t));
    m.AddParam(TCSParam("rslt", 0));
    TCSDataString back = DecodeMessage(m.Encode());
    TCSTable r = back.GetParam("history").AsTable();
    ASSERT_EQ(r.RowCount(), 500);
    r.First();
    for (int i = 0; i < 500; ++i) {
        EXPECT_EQ(r.CurrentCell("queue_id").AsInt(), i);
        EXPECT_EQ(r.CurrentCell("text").AsString(),
                  "\\;\\p<>" + std::to_string(i) + "\xE4\xF6\xFC");
        EXPECT_EQ(r.CurrentCell("data").AsStream(), std::string("\0\\;\xFF", 4));
        r.Next();
    }
}

// The writer must give, byte for byte, what a table of the same cells gives as a parameter:
// the service writes its long answers with it and the client reads them with the table.
TEST(TaggedTable, WriterGivesWhatTheTableGives)
{
    const std::vector<std::string> columns = {"ID", "T<X>T", "WHEN", "DA\\TA"};
    const std::string allSpecial(300, '\\'); // beyond the coder's estimate of its room
    const std::vector<std::string> texts = {"",
                                            "plain",
                                            "\\;\\p<>",
                                            "ends in a backslash\\",
                                            allSpecial + "<>" + allSpecial,
                                            std::string("\xE4\xF6\xFC\0x", 5),
                                            std::string(70, 'a') + "<" + std::string(40, 'b')};
    const std::vector<std::int32_t> ints = {0, -1, 42, INT32_MIN, INT32_MAX};
    const double second = 1.0 / 86400.0;
    const std::vector<double> dates = {0,
                                       calendar::DateValue(2001, 5, 17) + 0.5,
                                       calendar::DateValue(1, 1, 1),
                                       calendar::DateValue(9999, 12, 31) + 1.0 - second,
                                       calendar::DateValue(9999, 12, 31) + 1.0,
                                       -700000.25,
                                       1e300};
    const std::string bytes("\0\\;\xFF<", 5);

    TCSTable table;
    table.SetColumnCount(4);
    for (std::int32_t i = 0; i < 4; ++i)
        table.ColumnName(i) = columns[static_cast<size_t>(i)];
    TCSTableWriter writer(columns);
    for (size_t r = 0; r < 3 * texts.size(); ++r) {
        const std::int32_t n = ints[r % ints.size()];
        const std::string& text = texts[r % texts.size()];
        const double when = dates[r % dates.size()];
        table.AddRow();
        table.CurrentCell(0).SetInt(n);
        table.CurrentCell(1).SetString(text);
        table.CurrentCell(2).SetDateTime(when);
        table.CurrentCell(3).SetStream(bytes);
        writer.AddInt(n);
        writer.AddText(text);
        writer.AddDateTime(when);
        writer.AddCoded(coding::CodeBytes(bytes));
    }
    EXPECT_EQ(writer.RowCount(), table.RowCount());
    const TCSParam written = writer.Finish("history");
    const TCSParam expected("history", table);
    EXPECT_EQ(written.Name, "history");
    EXPECT_EQ(written.Value, expected.Value);
    EXPECT_EQ(expected.Value, coding::CodeText(table.EncodedText()));

    const TCSTable back = written.AsTable();
    ASSERT_EQ(back.RowCount(), table.RowCount());
    EXPECT_EQ(back.ColumnName(1), "T<X>T");
    EXPECT_EQ(back.Cell(4, 1).AsString(), texts[4]);
    EXPECT_EQ(back.Cell(3, 0).AsInt(), INT32_MIN);

    // No rows: the column names alone.
    TCSTable emptyTable;
    emptyTable.SetColumnCount(4);
    for (std::int32_t i = 0; i < 4; ++i)
        emptyTable.ColumnName(i) = columns[static_cast<size_t>(i)];
    EXPECT_EQ(TCSTableWriter(columns).Finish("e").Value, TCSParam("e", emptyTable).Value);

    // A row left short is refused rather than written as a table that does not read.
    TCSTableWriter shortRow(columns);
    shortRow.AddInt(1);
    EXPECT_EQ(ErrorCode([&] { shortRow.Finish("s"); }), 3002);
}

TEST(TaggedMessage, DateTimesOfEveryYearWidth)
{
    const struct
    {
        double value;
        const char* coded;
    } cases[] = {
        {calendar::DateValue(1, 1, 1), "0001-01-01 00:00:00"},
        {calendar::DateValue(1999, 12, 31) + 0.75, "1999-12-31 18:00:00"},
        // Before 1899-12-30 the day counts down and the fraction still counts the time of day.
        {calendar::DateValue(99, 12, 31) + 0.75, "0100-01-01 06:00:00"},
        {calendar::DateValue(9999, 12, 31) + 1.0 - 1.0 / 86400.0, "9999-12-31 23:59:59"},
        {calendar::DateValue(9999, 12, 31) + 1.0, "10000-01-01 00:00:00"},
        {calendar::DateValue(1, 1, 1) - 366.0 - 0.5, "0000-01-01 12:00:00"},
        {calendar::DateValue(1, 1, 1) - 800.0, "-002-10-24 00:00:00"},
        // Beyond what a day count holds: day 0, as for a value that is not finite (the day
        // count overflowed before, undefined behaviour).
        {1e300, "1899-12-30 00:00:00"},
        {-1e19, "1899-12-30 00:00:00"},
        {std::numeric_limits<double>::infinity(), "1899-12-30 00:00:00"},
    };
    TCSParam p;
    for (const auto& c : cases) {
        p.SetDateTime(c.value);
        EXPECT_EQ(p.Value, c.coded) << c.value;
    }
}

TEST(TaggedMessage, SetStringOfItsOwnValue)
{
    TCSParam p;
    p.Value = "a<b";
    p.SetString(p.Value);
    EXPECT_EQ(p.Value, "a\\<b");
    p.SetString("x");
    EXPECT_EQ(p.Value, "x"); // a value set again holds only the new text
}

namespace {

// The parameters' name and value texts as a plain reading pair by pair gives them: a "\p" ends a
// parameter, any other escape pair belongs to the value, text after the last end is no
// parameter.
std::vector<std::string> PlainParamTexts(const std::string& content)
{
    std::vector<std::string> out;
    std::string current;
    for (size_t i = 0; i < content.size(); ++i) {
        if (content[i] != '\\') {
            current += content[i];
            continue;
        }
        if (i + 1 == content.size())
            break;
        if (content[i + 1] == 'p') {
            out.push_back(current);
            current.clear();
        } else {
            current += content.substr(i, 2);
        }
        ++i;
    }
    return out;
}

// Random texts of the bytes that matter to the pairing, in runs.
std::string RandomCodedText(std::mt19937& rng, size_t length, std::string_view alphabet)
{
    std::string text;
    while (text.size() < length) {
        const char c = alphabet[rng() % alphabet.size()];
        text.append(1 + rng() % 5, c);
    }
    return text;
}

} // namespace

// Only a "\p" whose backslash starts an escape pair ends a parameter, however long the run of
// backslashes before it; the reading skips ahead to each candidate "\p" and counts that run.
TEST(TaggedMessage, ParameterEndsFollowTheEscapePairs)
{
    std::mt19937 rng(23);
    for (int round = 0; round < 3000; ++round) {
        std::string content =
            "n" + RandomCodedText(rng, 1 + rng() % 90, round % 2 ? "\\p=a" : "\\p=<ab;");
        const std::vector<std::string> expected = PlainParamTexts(content);
        TCSDataString m;
        std::vector<std::string> got;
        try {
            m.Decode("<ZK>" + content + "</ZK>");
            for (const auto& param : m.Params)
                got.push_back(param->Name + "=" + param->Value);
        } catch (const ECSError& e) {
            // A piece without "=" (1001), an empty name (1002) or a repeated name (2001).
            EXPECT_TRUE(e.Code == 1001 || e.Code == 1002 || e.Code == 2001) << content;
            continue;
        }
        ASSERT_EQ(got, expected) << content;
    }
}

namespace {

// The table as DecodeCoded reads it, or the fault's code.
struct TReadTable
{
    int code = 0;
    std::vector<std::string> names;
    std::vector<std::string> cells;
    std::int32_t rows = 0;
    std::int32_t current = 0;
    bool operator==(const TReadTable&) const = default;
};

TReadTable Read(const std::function<void(TCSTable&)>& decode)
{
    TReadTable out;
    TCSTable t;
    try {
        decode(t);
    } catch (const ECSError& e) {
        out.code = e.Code;
        return out;
    }
    out.rows = t.RowCount();
    out.current = t.CurrentRow();
    for (std::int32_t c = 0; c < t.ColumnCount(); ++c)
        out.names.push_back(t.ColumnName(c));
    for (std::int32_t r = 0; r < t.RowCount(); ++r)
        for (std::int32_t c = 0; c < t.ColumnCount(); ++c)
            out.cells.push_back(t.Cell(r, c).Value);
    return out;
}

void ExpectOnePassReadsAsTwoPasses(const std::string& coded)
{
    const TReadTable twoPasses = Read([&](TCSTable& t) { t.Decode(coding::DecodeText(coded)); });
    const TReadTable onePass = Read([&](TCSTable& t) { t.DecodeCoded(coded); });
    ASSERT_EQ(onePass, twoPasses) << coded;
}

} // namespace

// A table read from its parameter's text in one pass must give what unescaping the text and
// decoding the element give: the same cells, or the same fault.
TEST(TaggedTable, OnePassFromTheParameterReadsAsTwoPasses)
{
    TCSTable t;
    t.SetColumnCount(3);
    t.ColumnName(0) = "ID";
    t.ColumnName(1) = "T\\<X>";
    t.ColumnName(2) = "DATA";
    const std::vector<std::string> texts = {"", "a", "\\;\\p<>", "x\\", "\\\\\\", "<;>", "ab;cd"};
    for (int i = 0; i < 14; ++i) {
        t.AddRow();
        t.CurrentCell(0).SetInt(i);
        t.CurrentCell(1).SetString(texts[static_cast<size_t>(i) % texts.size()]);
        t.CurrentCell(2).SetStream(std::string("\0\\;\xFF", 4));
    }
    const std::string coded = TCSParam("t", t).Value;
    ExpectOnePassReadsAsTwoPasses(coded);
    EXPECT_EQ(TCSParam("t", t).AsTable().Cell(5, 1).AsString(), "<;>");

    // Cells left as their parameter wrote them, and forms no coder writes.
    for (const std::string& odd : std::vector<std::string>{
             "\\<TBL ROWS=\"1\" COLS=\"1\"\\>a\\\\;b<\\\\;\\</TBL\\>",   // a bare "<"
             "\\<TBL ROWS=\"1\" COLS=\"1\"\\>a\\\\;\\<b\\\\;\\</TBL\\>", // "<" at the element's
                                                                         // level
             "\\<TBL ROWS=\"1\" COLS=\"1\"\\>a\\\\;b\\\\;c\\</TBL\\>",   // text after the last cell
             "\\<TBL ROWS=\"1\" COLS=\"1\"\\>a\\\\;b\\\\;c\\\\;\\</TBL\\>", // a cell too many
             "\\<TBL ROWS=\"1\" COLS=\"1\"\\>a\\\\;b\\\\\\</TBL\\>",        // ends inside a pair
             "\\<TBL ROWS=\"1\" COLS=\"1\"\\>a\\\\;b\\x;\\</TBL\\>",        // an unknown escape
             "\\<TBL ROWS=\"1\" COLS=\"1\" X=\"\\\\\\>\"\\>a\\\\;b\\\\;\\</TBL\\>", // ">" in an
                                                                                    // attribute
             "\\<TBL ROWS=\"0\" COLS=\"0\"\\>\\</TBL\\>",
             "\\<TBL\\>\\</TBL\\>",
             "\\<TBL ROWS=\"2000000000\" COLS=\"2\"\\>a\\\\;\\</TBL\\>",
             "<TBL ROWS=\"1\" COLS=\"1\">a\\;b\\;</TBL>",
             "",
         })
        ExpectOnePassReadsAsTwoPasses(odd);

    // Every byte changed, dropped or doubled in turn, with the bytes that matter.
    const std::string small = [] {
        TCSTable s;
        s.SetColumnCount(2);
        s.ColumnName(0) = "A";
        s.ColumnName(1) = "B";
        s.AddRow();
        s.CurrentCell(0).SetString("x<\\y");
        s.CurrentCell(1).SetString("");
        s.AddRow();
        s.CurrentCell(0).SetString(";");
        s.CurrentCell(1).SetString("z>");
        return TCSParam("s", s).Value;
    }();
    ExpectOnePassReadsAsTwoPasses(small);
    for (size_t i = 0; i < small.size(); ++i) {
        for (const char c : std::string("\\<>;px0\"")) {
            std::string changed = small;
            changed[i] = c;
            ExpectOnePassReadsAsTwoPasses(changed);
        }
        ExpectOnePassReadsAsTwoPasses(small.substr(0, i) + small.substr(i + 1));
        ExpectOnePassReadsAsTwoPasses(small.substr(0, i + 1) + small.substr(i));
    }
}

// A decoded table's cells read in place and as parameters, changed, copied and given a row:
// every way sees the same cells, and a parameter handed out stays where it is while more are
// made.
TEST(TaggedTable, DecodedCellsReadInPlaceAndAsParameters)
{
    // 300 rows, 1,200 cells: more than one chunk of parameters made on first use. Cells that
    // need unescaping at the parameter's level, at the cell's, or not at all.
    const std::vector<std::string> texts = {"",    "plain", "\\;\\p<>",
                                            "x\\", "<;>",   std::string(40, '<')};
    const std::string bytes("\0\\;\xFF", 4);
    TCSTable built;
    built.SetColumnCount(4);
    built.ColumnName(0) = "ID";
    built.ColumnName(1) = "T<X>";
    built.ColumnName(2) = "EMPTY";
    built.ColumnName(3) = "DATA";
    for (int i = 0; i < 300; ++i) {
        built.AddRow();
        built.CurrentCell(0).SetInt(i);
        built.CurrentCell(1).SetString(texts[static_cast<size_t>(i) % texts.size()]);
        built.CurrentCell(3).SetStream(bytes);
    }
    const TCSParam param("t", built);

    const TCSTable onePass = param.AsTable();
    TCSTable twoPasses;
    twoPasses.Decode(coding::DecodeText(param.Value));
    for (const TCSTable* decoded : {&onePass, static_cast<const TCSTable*>(&twoPasses)}) {
        const TCSTable& t = *decoded;
        ASSERT_EQ(t.RowCount(), 300);
        EXPECT_EQ(t.ColumnName(1), "T<X>");
        std::vector<const TCSParam*> made;
        for (std::int32_t r = 0; r < 300; ++r) {
            for (std::int32_t c = 0; c < 4; ++c) {
                ASSERT_EQ(t.CodedCell(r, c), built.Cell(r, c).Value) << r << " " << c;
                made.push_back(&t.Cell(r, c));
            }
        }
        size_t k = 0;
        for (std::int32_t r = 0; r < 300; ++r) {
            for (std::int32_t c = 0; c < 4; ++c, ++k) {
                ASSERT_EQ(made[k], &t.Cell(r, c));
                ASSERT_EQ(made[k]->Value, built.Cell(r, c).Value);
                ASSERT_EQ(t.CodedCell(r, c), made[k]->Value);
            }
        }
        EXPECT_EQ(t.Cell(4, 1).AsString(), "<;>");
        EXPECT_EQ(t.Cell(9, 3).AsStream(), bytes);
        EXPECT_EQ(t.CodedText(), param.Value);
    }

    // Changes through Cell are the cell's: read in place, coded and kept by a copy.
    TCSTable changed = param.AsTable();
    TCSTable expected = built;
    for (TCSTable* t : {&changed, &expected}) {
        t->Cell(7, 1).SetString("neu <7>");
        t->Cell(0, 2).SetInt(5);
    }
    EXPECT_EQ(changed.CodedCell(7, 1), coding::CodeText("neu <7>"));
    EXPECT_EQ(changed.CodedCell(0, 2), "5");
    EXPECT_EQ(TCSParam("t", changed).Value, TCSParam("t", expected).Value);
    const TCSTable copy = changed;
    changed.Cell(7, 1).SetString("danach");
    expected.Cell(7, 1).SetString("danach");
    EXPECT_EQ(copy.CodedCell(7, 1), coding::CodeText("neu <7>"));
    EXPECT_EQ(changed.CodedCell(7, 1), "danach");

    // A row given to a decoded table: the cells read and changed so far stay, the new row is
    // empty and takes cells like a built table's.
    for (TCSTable* t : {&changed, &expected}) {
        t->AddRow();
        t->CurrentCell(0).SetInt(300);
    }
    EXPECT_EQ(changed.RowCount(), 301);
    EXPECT_EQ(changed.CodedCell(300, 0), "300");
    EXPECT_EQ(changed.CodedCell(300, 3), "");
    EXPECT_EQ(TCSParam("t", changed).Value, TCSParam("t", expected).Value);
    EXPECT_EQ(changed.EncodedText(), expected.EncodedText());

    for (const auto& [r, c] :
         std::vector<std::pair<std::int32_t, std::int32_t>>{{-1, 0}, {300, 0}, {0, -1}, {0, 4}})
        EXPECT_EQ(ErrorCode([&] { (void)copy.CodedCell(r, c); }), 3003) << r << " " << c;
}

// The scans against a byte-by-byte search, at every length and start: the sixteen- and
// eight-byte steps must find the first match and nothing before it, also for bytes above 0x7F.
TEST(TaggedMessage, ScansFindTheFirstMatch)
{
    std::mt19937 rng(7);
    const std::string alphabet("\\<>p;a\x80\xFF\xBC\x00", 10);
    for (int round = 0; round < 20000; ++round) {
        std::string text(rng() % 48, 'x');
        for (char& c : text)
            if (rng() % 6 == 0)
                c = alphabet[rng() % alphabet.size()];
        const size_t from = text.empty() ? 0 : rng() % (text.size() + 1);
        const char* b = text.data() + from;
        const char* e = text.data() + text.size();
        const char* special = b;
        while (special < e && *special != '\\' && *special != '<' && *special != '>')
            ++special;
        const char* backslash = b;
        while (backslash < e && *backslash != '\\')
            ++backslash;
        const char* pair = b;
        while (e - pair >= 2 && !(pair[0] == '\\' && pair[1] == 'p'))
            ++pair;
        if (e - pair < 2)
            pair = e;
        ASSERT_EQ(scan::FindSpecial(b, e) - b, special - b) << text;
        ASSERT_EQ(scan::FindBackslash(b, e) - b, backslash - b) << text;
        ASSERT_EQ(scan::FindPair(b, e, 'p') - b, pair - b) << text;
    }
}
