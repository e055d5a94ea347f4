// The ringtone text: sections, the five default keys, the note scanner and its frequency table.
#include "media/nokiaringtone.h"
#include "platform/calendar.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace riz;

namespace {

struct ExpectedNote
{
    const char* name;
    double frequency;
    double length;
};

struct ParseCase
{
    const char* text;
    std::int32_t code;
    std::vector<ExpectedNote> notes;
    std::int32_t tempo = 63;
    const char* style = "n";
    std::int32_t loop = 0;
    std::int32_t defaultDuration = 4;
};

const double kC6 = 13.75 * 64 * 0.5946035575; // about 523.25 Hz
const double kE6 = 880 * 0.7491535384;

class ParseTable : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseTable, NotesTempoStyleAndLoop)
{
    const ParseCase& c = GetParam();
    TNokiaRingTone tone;
    EXPECT_EQ(tone.Parse(c.text), c.code);
    ASSERT_EQ(tone.NoteCount(), static_cast<int>(c.notes.size()));
    for (int i = 0; i < tone.NoteCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tone.Note(i).Name, c.notes[i].name);
        EXPECT_NEAR(tone.Note(i).Frequency, c.notes[i].frequency, 1e-9);
        EXPECT_DOUBLE_EQ(tone.Note(i).Length, c.notes[i].length);
    }
    EXPECT_EQ(tone.Tempo(), c.tempo);
    EXPECT_EQ(tone.Style(), c.style);
    EXPECT_EQ(tone.Loop(), c.loop);
    EXPECT_EQ(tone.DefaultDuration(), c.defaultDuration);
    // The constructor parses the same way and keeps no result code.
    TNokiaRingTone constructed(c.text);
    EXPECT_EQ(constructed.NoteCount(), tone.NoteCount());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseTable,
    ::testing::Values(
        ParseCase{"Test:d=4,o=5,b=120:8a,c6", 0, {{"A", 440, 0.125}, {"C", kC6, 0.25}}, 120},
        ParseCase{"Test::a", 0, {{"A", 880, 0.25}}},
        // A pause and a dotted E: 1 / (4 x 2/3).
        ParseCase{"x:d=8:p,4e.", 0, {{"P", 0, 0.125}, {"E", kE6, 0.375}}, 63, "n", 0, 8},
        // A dot before the letter is skipped.
        ParseCase{"x::4.e", 0, {{"E", kE6, 0.25}}},
        // Note text in lower case reads as upper case.
        ParseCase{"x::c#6,h5,b",
                  0,
                  {{"C#", 13.75 * 64 * 0.6299605249, 0.25},
                   {"H", 440 * 1.1224620483, 0.25},
                   {"B", 880 * 1.1224620483, 0.25}}},
        // Keys are case-sensitive: "D=8" is no duration.
        ParseCase{"x:D=8:c", 0, {{"C", 880 * 0.5946035575, 0.25}}},
        ParseCase{"x:b=100,s=s:c", 0, {{"C", 880 * 0.5946035575, 0.25}}, 100, "s"},
        ParseCase{"x:l=2:c", 0, {{"C", 880 * 0.5946035575, 0.25}}, 63, "n", 2},
        ParseCase{"no colon at all", TNokiaRingTone::kNoFirstColon, {}},
        ParseCase{"x:d=4,o=5,b=120", TNokiaRingTone::kNoSecondColon, {}},
        // A dot after the octave is skipped and does not lengthen the note.
        ParseCase{"x:d=4:c6.", 0, {{"C", kC6, 0.25}}},
        // Blanks anywhere are skipped; line breaks too.
        ParseCase{"x:: 8c , 8d\r\n",
                  0,
                  {{"C", 880 * 0.5946035575, 0.125}, {"D", 880 * 0.6674199271, 0.125}}},
        // A comma before any letter keeps the duration read before it for the next note.
        ParseCase{"x::8,c", 0, {{"C", 880 * 0.5946035575, 0.125}}},
        // A second letter is skipped; a third colon stays in the note text and is skipped.
        ParseCase{"x::cd:e", 0, {{"C", 880 * 0.5946035575, 0.25}}},
        // Names outside the table sound as pauses; E# has no pitch either.
        ParseCase{"x::x,e#,h#", 0, {{"X", 0, 0.25}, {"E#", 0, 0.25}, {"H#", 0, 0.25}}}));

TEST(NokiaRingTone, BadNumbersAndZeroDurationRaise)
{
    for (const char* text : {"x:b=fast:c", "x:d=8x:c", "x:o=z,b=90:c", "x:l=1.5:c", "x:b=+:c"}) {
        SCOPED_TRACE(text);
        TNokiaRingTone tone;
        EXPECT_THROW(tone.Parse(text), EConvertError);
        EXPECT_THROW(TNokiaRingTone{text}, EConvertError);
    }
    // "o=" gives an empty value the first time it is found, which keeps the default.
    EXPECT_EQ(TNokiaRingTone("x:o=,b=90:c").Tempo(), 90);
    TNokiaRingTone tone;
    EXPECT_THROW(tone.Parse("x:d=0:c"), EZeroDivide);
    EXPECT_THROW(tone.Parse("x::0c"), EZeroDivide);
}

TEST(NokiaRingTone, DefaultsComeBackForEachParseAndNotesAreReplaced)
{
    TNokiaRingTone tone("x:d=8,o=4,b=200,s=c:c,d,e");
    ASSERT_EQ(tone.NoteCount(), 3);
    EXPECT_EQ(tone.Style(), "c");
    EXPECT_EQ(tone.Parse("y::g"), 0);
    ASSERT_EQ(tone.NoteCount(), 1);
    EXPECT_EQ(tone.Tempo(), 63);
    EXPECT_EQ(tone.Style(), "n");
    EXPECT_DOUBLE_EQ(tone.Note(0).Frequency, 880 * 0.8908987181);
    EXPECT_EQ(tone.Name(), "y");
    EXPECT_EQ(tone.Parse("no sections"), TNokiaRingTone::kNoFirstColon);
    EXPECT_EQ(tone.NoteCount(), 0);
}

TEST(NokiaRingTone, FrequencyTableIsTheEqualTemperedScale)
{
    const char* names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "H"};
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE(names[k]);
        EXPECT_NEAR(TNokiaRingTone::NoteFrequency(names[k], 5), 440 * std::pow(2.0, (k - 9) / 12.0),
                    1e-6);
    }
    EXPECT_EQ(TNokiaRingTone::NoteFrequency("P", 5), 0);
    EXPECT_EQ(TNokiaRingTone::NoteFrequency("B", 3), TNokiaRingTone::NoteFrequency("H", 3));
}

} // namespace
