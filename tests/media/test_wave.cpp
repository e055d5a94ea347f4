// The wave synthesiser: the file image's header and sizes, the samples of each waveform with
// their fade-in and fade-out, the envelopes of the styles and the guards against tunes that
// cannot be played.
#include "media/nokiaringtone.h"
#include "media/wave.h"
#include "tests/support/testpaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>

using namespace riz;

namespace {

std::int32_t Le32(const TWave& w, int at)
{
    const std::uint8_t* b = w.Data() + at;
    return static_cast<std::int32_t>(b[0] | b[1] << 8 | b[2] << 16 |
                                     static_cast<std::uint32_t>(b[3]) << 24);
}

int Le16(const TWave& w, int at)
{
    const std::uint8_t* b = w.Data() + at;
    return b[0] | b[1] << 8;
}

std::int16_t Sample16(const TWave& w, int index)
{
    return static_cast<std::int16_t>(Le16(w, TWave::kHeaderSize + 2 * index));
}

std::string Bytes(const TWave& w, int at, int n)
{
    return std::string(reinterpret_cast<const char*>(w.Data()) + at, static_cast<std::size_t>(n));
}

// The kind-1 sample of the preview (purity 0.6) written straight from its formula.
double Kind1(int i, double period)
{
    const double x = i / period;
    const double g = (1 - 0.6f) * 0.5;
    return std::sin(2 * std::numbers::pi * x) * (g * std::cos(std::numbers::pi * x) + 1 - g);
}

// Every 16-bit sample of a tone of n samples against the formula with its envelope.
void ExpectKind1Samples(const TWave& w, int first, int n, double period, int attack,
                        int releaseStart, int release)
{
    int mismatches = 0;
    for (int i = 0; i < n; ++i) {
        double v = Kind1(i, period);
        if (i < attack)
            v = v * i / attack;
        if (i > releaseStart)
            v = v * (n - i) / release;
        const int expected = static_cast<int>(v * 32767);
        if (std::abs(Sample16(w, first + i) - expected) > 1 && ++mismatches < 5)
            ADD_FAILURE() << "sample " << i << ": " << Sample16(w, first + i) << " instead of "
                          << expected;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(Wave, QuarterNoteAtTempo120IsHalfASecondAt1760Hz)
{
    const auto wave = MakeWave(TNokiaRingTone("Test:d=4,o=5,b=120:a"), 22050, true);
    ASSERT_TRUE(wave);
    const TWave& w = *wave;
    EXPECT_EQ(w.Duration(), 500);
    EXPECT_EQ(w.DataSize(), 22050);
    EXPECT_EQ(w.RiffSize(), 22160);
    EXPECT_EQ(w.Size(), 22168u);
    EXPECT_EQ(w.WritePosition(), 44 + 22050);

    // Header.
    EXPECT_EQ(Bytes(w, 0, 4), "RIFF");
    EXPECT_EQ(Le32(w, 4), 22160);
    EXPECT_EQ(Bytes(w, 8, 8), "WAVEfmt ");
    EXPECT_EQ(Le32(w, 16), 16);
    EXPECT_EQ(Le16(w, 20), 1);
    EXPECT_EQ(Le16(w, 22), 1);
    EXPECT_EQ(Le32(w, 24), 22050);
    EXPECT_EQ(Le32(w, 28), 44100);
    EXPECT_EQ(Le16(w, 32), 2);
    EXPECT_EQ(Le16(w, 34), 16);
    EXPECT_EQ(Bytes(w, 36, 4), "data");
    EXPECT_EQ(Le32(w, 40), 22050);
    // The slack after the data stays zero.
    EXPECT_EQ(Bytes(w, 44 + 22050, 74), std::string(74, '\0'));

    // 11025 samples, fade-in over 44, fade-out over the last 132.
    ExpectKind1Samples(w, 0, 11025, 22050.0 / 1760, 44, 11025 - 132, 132);
    EXPECT_EQ(Sample16(w, 0), 0);
    // Rising through the fade-in, near full height after it, faded at the very end.
    int peakIn = 0, peakMid = 0, peakEnd = 0;
    for (int i = 0; i < 13; ++i)
        peakIn = std::max(peakIn, std::abs(int{Sample16(w, i)}));
    for (int i = 5000; i < 5100; ++i)
        peakMid = std::max(peakMid, std::abs(int{Sample16(w, i)}));
    for (int i = 11025 - 13; i < 11025; ++i)
        peakEnd = std::max(peakEnd, std::abs(int{Sample16(w, i)}));
    EXPECT_LT(peakIn, 10000);
    EXPECT_GT(peakMid, 30000);
    EXPECT_LT(peakEnd, 4000);
    // The pitch: a 1760 Hz sine crosses zero twice per period, 1760 times in half a second.
    int crossings = 0;
    for (int i = 1; i < 11025; ++i)
        crossings += (Sample16(w, i - 1) < 0) != (Sample16(w, i) < 0);
    EXPECT_NEAR(crossings, 1760, 4);

    // The file is the whole image.
    const std::string path = test::TempDir("wave") + "/temp1.wav";
    ASSERT_TRUE(w.SaveToFile(path));
    EXPECT_EQ(std::filesystem::file_size(path), 22168u);
    std::ifstream in(path, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, Bytes(w, 0, 22168));
}

TEST(Wave, TotalIsTheTruncatedSumOfTheNotes)
{
    // Tempo 63: a whole note is truncate(240000 / 63) ms.
    const auto whole = MakeWave(TNokiaRingTone("x:d=1,o=5,b=63:a"), 22050, true);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->Duration(), 3809);
    EXPECT_EQ(whole->DataSize(), 167976);
    // Three eighths at tempo 63: 476 ms each, 1428 ms together (the sum is truncated once).
    const auto three = MakeWave(TNokiaRingTone("x:d=8,o=5,b=63:a,a,a"), 22050, true);
    ASSERT_TRUE(three);
    EXPECT_EQ(three->Duration(), 1428);
    EXPECT_LE(three->WritePosition(), 44 + three->DataSize());
    EXPECT_EQ(MakeWave(TNokiaRingTone("x:d=4:"), 22050, true), nullptr);
    EXPECT_EQ(MakeWave(TNokiaRingTone("no colon"), 22050, true), nullptr);
}

TEST(Wave, PauseIsSilenceIn16And8Bit)
{
    // A, pause, A at 120: 500 ms each.
    const auto w16 = MakeWave(TNokiaRingTone("x:d=4,o=5,b=120:a,p,a"), 22050, true);
    ASSERT_TRUE(w16);
    int nonZeroInPause = 0, nonZeroAround = 0;
    for (int i = 0; i < 11025; ++i) {
        nonZeroAround += Sample16(*w16, i) != 0;
        nonZeroInPause += Sample16(*w16, 11025 + i) != 0;
        nonZeroAround += Sample16(*w16, 22050 + i) != 0;
    }
    EXPECT_EQ(nonZeroInPause, 0);
    EXPECT_GT(nonZeroAround, 20000);

    const auto w8 = MakeWave(TNokiaRingTone("x:d=4,o=5,b=120:a,p,a"), 22050, false);
    ASSERT_TRUE(w8);
    EXPECT_EQ(Le16(*w8, 34), 8);
    EXPECT_EQ(Le16(*w8, 32), 1);
    EXPECT_EQ(w8->DataSize(), 33075);
    EXPECT_EQ(Bytes(*w8, 44 + 11025, 11025), std::string(11025, '\x80'));
    EXPECT_EQ(w8->Data()[44], 128); // the fade-in starts at the middle line
    EXPECT_NE(w8->Data()[44 + 5000], 128);

    TWave silence(8000, false, 100);
    silence.AddSilence(50);
    EXPECT_EQ(silence.WritePosition(), 44 + 400);
    EXPECT_EQ(Bytes(silence, 44, 400), std::string(400, '\x80'));
    EXPECT_EQ(silence.Data()[44 + 400], 0);
}

TEST(Wave, StaccatoFadesAfter100MsAndOtherStylesUseTheirEnvelope)
{
    const double period = 22050.0 / 1760;
    // 500 ms staccato: attack 1 ms (22 samples), fading from sample 2205 to the end.
    const auto longNote = MakeWave(TNokiaRingTone("x:d=4,o=5,b=120,s=s:a"), 22050, true);
    ASSERT_TRUE(longNote);
    ExpectKind1Samples(*longNote, 0, 11025, period, 22, 2205, 11025 - 2205);
    // 80 ms staccato (1764 samples) ends before 100 ms and never fades.
    const auto shortNote = MakeWave(TNokiaRingTone("x:d=8,o=5,b=375,s=s:a"), 22050, true);
    ASSERT_TRUE(shortNote);
    ASSERT_EQ(shortNote->Duration(), 80);
    ExpectKind1Samples(*shortNote, 0, 1764, period, 22, 2205, 1764 - 2205);
    EXPECT_GT(std::abs(int{Sample16(*shortNote, 1763)}), 1000);
    // Continuous: attack 1 ms, release over the last 1 ms (22 samples).
    const auto cont = MakeWave(TNokiaRingTone("x:d=4,o=5,b=120,s=c:a"), 22050, true);
    ASSERT_TRUE(cont);
    ExpectKind1Samples(*cont, 0, 11025, period, 22, 11025 - 22, 22);
    // "S" is not "s": the default envelope, as "n".
    const auto upper = MakeWave(TNokiaRingTone("x:d=4,o=5,b=120,s=S:a"), 22050, true);
    const auto normal = MakeWave(TNokiaRingTone("x:d=4,o=5,b=120,s=n:a"), 22050, true);
    ASSERT_TRUE(upper && normal);
    EXPECT_EQ(Bytes(*upper, 0, static_cast<int>(upper->Size())),
              Bytes(*normal, 0, static_cast<int>(normal->Size())));
    EXPECT_NE(Bytes(*upper, 0, static_cast<int>(upper->Size())),
              Bytes(*longNote, 0, static_cast<int>(longNote->Size())));
}

TEST(Wave, WaveformKindsAtKnownPhases)
{
    // 8000 Hz and 1000 Hz: eight samples per period, x = i / 8. No attack, no fade.
    struct KindCase
    {
        int kind;
        std::vector<int> samples16; // i = 0..7
        std::vector<int> samples8;
    };
    const KindCase cases[] = {
        {0,
         {0, 23169, 32767, 23169, 0, -23169, -32767, -23169},
         {128, 217, 255, 217, 128, 38, 1, 38}},
        {2,
         {32767, 32767, 32767, 32767, -32767, -32767, -32767, -32767},
         {255, 255, 255, 255, 1, 1, 1, 1}},
        {3,
         {0, 16383, 32767, 16383, 0, -16383, -32767, -16383},
         {128, 191, 255, 191, 128, 64, 1, 64}},
        {4,
         {0, 8191, 16383, 24575, -32767, -24575, -16383, -8191},
         {128, 159, 191, 223, 1, 32, 64, 96}},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.kind);
        TWave w16(8000, true, 1);
        w16.AddTone(1000, 1, 0.6f, 1e6f, 0, c.kind);
        TWave w8(8000, false, 1);
        w8.AddTone(1000, 1, 0.6f, 1e6f, 0, c.kind);
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(Sample16(w16, i), c.samples16[static_cast<std::size_t>(i)], 1);
            EXPECT_NEAR(w8.Data()[44 + i], c.samples8[static_cast<std::size_t>(i)], 1);
        }
    }
}

TEST(Wave, TunesThatCannotBePlayedRaiseOrStayInsideTheBuffer)
{
    EXPECT_THROW(MakeWave(TNokiaRingTone("x:b=0:c"), 22050, true), EWaveError);
    EXPECT_THROW(MakeWave(TNokiaRingTone("x:b=-5:c"), 22050, true), EWaveError);
    // Three whole notes at tempo 1 would need twelve minutes.
    EXPECT_THROW(MakeWave(TNokiaRingTone("x:d=1,b=1:c,c,c"), 22050, true), EWaveError);
    // An octave whose pitch does not fit a 32-bit number of hertz.
    EXPECT_THROW(MakeWave(TNokiaRingTone("x::c99"), 22050, true), EWaveError);
    EXPECT_THROW(TWave(22050, true, -1), EWaveError);
    // A negative default duration makes notes of negative length: the other notes then exceed
    // the total. They are cut at the end of the buffer instead of running past it.
    const auto w = MakeWave(TNokiaRingTone("x:d=-4,o=5:8c,8c,8c,c"), 22050, true);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Duration(), 476);
    const auto end = static_cast<std::size_t>(w->WritePosition());
    EXPECT_LE(end, w->Size());
    EXPECT_GE(end + 2, w->Size());
}

TEST(Wave, SaveToAFolderThatIsNotThereFailsQuietly)
{
    TWave w(22050, true, 10);
    EXPECT_FALSE(w.SaveToFile(test::TempDir("wave-missing") + "/no/such/folder/temp1.wav"));
}

} // namespace
