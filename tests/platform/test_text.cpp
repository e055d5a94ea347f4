#include "platform/text.h"

#include <gtest/gtest.h>

using namespace riz;

TEST(Text, EveryByteSurvivesUtf8AndQString)
{
    std::string all;
    for (int i = 1; i < 256; ++i)
        all += static_cast<char>(i);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
    EXPECT_EQ(FromQString(ToQString(all)), all);
    EXPECT_EQ(ToQString(all).size(), 255);
}

TEST(Text, KnownCharacters)
{
    struct Case
    {
        const char* utf8;
        const char* cp1252;
    } cases[] = {
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         "Gr\xFC\xDF"
         "e"},                    // Grüße
        {"\xE2\x82\xAC", "\x80"}, // euro sign
        {"\xE2\x80\x9E"
         "x\xE2\x80\x9C",
         "\x84x\x93"},            // German quotes
        {"\xE2\x84\xA2", "\x99"}, // trade mark
        {"\xC3", "?"},            // truncated sequence
        {"a\xFF"
         "b",
         "a?b"}, // invalid byte
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
    }
    EXPECT_EQ(ToQString("\x80"), QString(QChar(0x20AC)));
}

// What the code page cannot hold goes as its closest form, not as "?": the field shows it, the
// service gets it. Both boundaries (a widget's text, UTF-8 from files and the command line)
// give the same bytes. (Written here in UTF-8: the code page's own characters read back.)
TEST(Text, CharactersOutsideTheCodePageBecomeTheirClosestForm)
{
    struct Case
    {
        const char* typed;
        const char* kept;
    } cases[] = {
        {"Łódź", "Lódz"},                // Ł and ź go, ó is the code page's
        {"Ayşe Yılmaz", "Ayse Yilmaz"},  // ş, dotless ı
        {"İstanbul ğ", "Istanbul g"},    // İ, ğ
        {"Dvořák ů", "Dvorák u"},        // ř, á kept, ů
        {"Ștefan ț", "Stefan t"},        // Romanian comma below
        {"Đorđe Ħ", "Dorde H"},          // Đ đ Ħ do not decompose
        {"Erdős ű", "Erdös ü"},          // ő ű: the code page's ö ü
        {"Nguyễn ộ", "Nguyên ô"},        // as many accents as the code page holds
        {"ﬁx ①", "fix 1"},               // ligature, circled digit
        {"e\u0301té", "été"},            // e and a combining acute is é
        {"Straße GROẞ", "Straße GROSS"}, // ß stays, the capital ẞ does not exist there
        // Typographic characters the code page has stay; the others become plain ones.
        {"„a“ ‘b’ – — … € ™", "„a“ ‘b’ – — … € ™"},
        {"‛a‟ ‐ ‑ ‒ ― −5", "'a\" - - - - -5"},
        {"′ ″ ʼ", "' \" '"},                       // primes, modifier apostrophe
        {"1\u202F000 ≤ 2 ≠ 3", "1 000 <= 2 != 3"}, // narrow no-break space, signs
        // Emoji and other symbols go, with their variation selectors and joiners.
        {"Hi 😀!", "Hi !"},
        {"❤️ 👋🏽", " "},
        {"👨‍👩‍👧x", "x"},
        {"🇩🇪", ""},           // a flag
        {"5 ₿ ✓", "5  "}, // bitcoin sign, check mark
        {"1️⃣", "1"},     // keycap: the digit stays
        // Letters of other alphabets: Cyrillic and Greek by their usual Latin spelling (as in
        // passports); letters without any go as "?".
        {"Привет, Юля", "Privet, Iulia"},
        {"Жуков Щ", "Zhukov Shch"},
        {"Καλημέρα", "Kalimera"},
        {"你好", "??"},
        {"٣", "3"}, // Arabic-Indic digit three
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp1252ToUtf8(Utf8ToCp1252(c.typed)), c.kept) << c.typed;
        EXPECT_EQ(Cp1252ToUtf8(FromQString(QString::fromUtf8(c.typed))), c.kept) << c.typed;
    }
}

// What was changed, for the notices: each change once, an emoji with its joiners as one, and
// whether something was lost (dropped, or a letter without any Latin form).
TEST(Text, FitNamesItsChanges)
{
    const TCp1252Fit fit = FitUtf8ToCp1252("Łódź 😀 Łukasz 👨‍👩‍👧 你 😀");
    EXPECT_EQ(fit.Text, "L\xF3"
                        "dz  Lukasz  ? ");
    std::vector<std::string> changes;
    for (const TCp1252Change& c : fit.Changes)
        changes.push_back(c.From.toStdString() + ">" + Cp1252ToUtf8(c.To) + (c.Lost ? "!" : ""));
    EXPECT_EQ(changes,
              (std::vector<std::string>{"Ł>L", "ź>z", "😀>!", "👨‍👩‍👧>!", "你>?!"}));
    EXPECT_TRUE(fit.LostSomething());
    EXPECT_FALSE(FitToCp1252(QString::fromUtf8("Łódź „x“")).LostSomething());
    EXPECT_TRUE(FitToCp1252(QStringLiteral("Gr\u00FC\u00DFe")).Changes.empty());
    // A password goes as it always went.
    EXPECT_EQ(PasswordFromQString(QString::fromUtf8("Łódź😀")), "?\xF3"
                                                               "d??");
}

TEST(Text, CaseInsensitiveCompareInTheCodePage)
{
    EXPECT_TRUE(AnsiSameText("M\xFCller", "M\xDCLLER"));
    EXPECT_FALSE(AnsiSameText("abc", "abcd"));
    EXPECT_LT(AnsiCompareText("alpha", "BETA"), 0);
    EXPECT_EQ(AnsiUpperCase("stra\xDF"
                            "e \xE4"),
              "STRA\xDF"
              "E \xC4");
    EXPECT_EQ(AnsiLowerCase("\xC4\xD6\xDC"), "\xE4\xF6\xFC");
    EXPECT_EQ(Trim("  a b \t"), "a b");
}

// The letters a send asks about: those that go as "?", each once. What the code page holds,
// closest forms and dropped emoji are not asked about.
TEST(Text, CharactersSentAsQuestionMarks)
{
    const struct
    {
        const char* Typed;
        std::vector<const char*> Asked;
    } cases[] = {
        {"Grüße aus Köln, 5 € für „Äpfel“ – ß", {}},
        {"Ayşe Yılmaz, Dağ, Şule, Ğ", {}},
        {"Łódź, Привет, Καλημέρα", {}},
        {"Hallo 😀👍🏽", {}},
        {"مرحبا", {"م", "ر", "ح", "ب", "ا"}},
        {"你好，你好", {"你", "好"}},
        {"Ni hao 你好 😀 Ayşe", {"你", "好"}},
        {"שלום", {"ש", "ל", "ו", "ם"}},
        {"𠀋 (an ideograph beyond the first plane)", {"𠀋"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> asked;
        for (const QString& ch : CharactersSentAsQuestionMarks(QString::fromUtf8(c.Typed)))
            asked.push_back(ch.toStdString());
        EXPECT_EQ(asked, std::vector<std::string>(c.Asked.begin(), c.Asked.end())) << c.Typed;
    }
}
