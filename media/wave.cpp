/*
 * Builds a PCM wave file in memory and synthesises a ringtone into it. TWave allocates the whole
 * file at once and writes the 44-byte RIFF header. AddTone and AddSilence then append samples at
 * m_writePos, each clipped to the room left, and SaveToFile writes the buffer out. MakeWave sizes
 * the wave from the summed note lengths and the tempo, chooses attack and release from the tune's
 * style, and adds one tone per note.
 */
#include "media/wave.h"

#include "media/nokiaringtone.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>

namespace riz {
namespace {

// Bytes after the data area: the header's 44 and 74 of slack.
constexpr std::int64_t kExtraBytes = 118;

void Put16(std::uint8_t* at, std::int32_t value)
{
    // Values are stored low byte first, as RIFF requires: 0x1234 is written as 0x34 then 0x12.
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void Put32(std::uint8_t* at, std::int32_t value)
{
    Put16(at, value & 0xFFFF);
    Put16(at + 2, (value >> 16) & 0xFFFF);
}

// The fractional part, with the sign of x.
double Frac(double x)
{
    return x - std::trunc(x);
}

std::int32_t ToInt32(double value, const char* what)
{
    // The bounds accept every double whose truncation fits in int32: 2147483647.9 becomes
    // 2147483647, while NaN and infinities raise.
    if (!std::isfinite(value) || value >= 2147483648.0 || value <= -2147483649.0)
        throw EWaveError(std::string(what) + " out of range");
    return static_cast<std::int32_t>(value); // truncates towards zero
}

} // namespace

TWave::TWave(std::int32_t sampleRate, bool sixteenBit, std::int32_t durationMs)
    : m_sampleRate(sampleRate), m_sixteenBit(sixteenBit), m_duration(durationMs)
{
    if (sampleRate <= 0 || durationMs < 0)
        throw EWaveError("wave without samples");
    m_blockAlign = m_channels * (sixteenBit ? 2 : 1);
    const std::int64_t bytesPerSecond = std::int64_t{m_blockAlign} * sampleRate;
    const std::int64_t dataSize = bytesPerSecond * durationMs / 1000;
    if (bytesPerSecond > std::numeric_limits<std::int32_t>::max() ||
        dataSize + kExtraBytes > std::numeric_limits<std::int32_t>::max())
        throw EWaveError("wave too long");
    m_bytesPerSecond = static_cast<std::int32_t>(bytesPerSecond);
    m_dataSize = static_cast<std::int32_t>(dataSize);
    // The RIFF size counts everything after its own 8 bytes, so the buffer is the data plus 118
    // bytes, the total that kExtraBytes guards above.
    m_riffSize = m_dataSize + 110;
    m_size = static_cast<std::size_t>(m_riffSize) + 8;
    m_buffer = std::make_unique<std::uint8_t[]>(m_size); // zero-filled

    std::uint8_t* b = m_buffer.get();
    std::memcpy(b, "RIFF", 4);
    Put32(b + 4, m_riffSize);
    std::memcpy(b + 8, "WAVEfmt ", 8);
    Put32(b + 16, 16);
    Put16(b + 20, 1); // PCM
    Put16(b + 22, m_channels);
    Put32(b + 24, m_sampleRate);
    Put32(b + 28, m_bytesPerSecond);
    Put16(b + 32, m_blockAlign);
    Put16(b + 34, sixteenBit ? 16 : 8);
    std::memcpy(b + 36, "data", 4);
    Put32(b + 40, m_dataSize);
}

std::int32_t TWave::SampleCount(std::int32_t durationMs) const
{
    // Example: 22050 Hz and 250 ms give 5512 samples, with the half sample truncated; a negative
    // duration gives 0.
    const std::int64_t n = std::int64_t{m_sampleRate} * durationMs / 1000;
    return static_cast<std::int32_t>(std::max<std::int64_t>(n, 0));
}

void TWave::AddSilence(std::int32_t durationMs)
{
    const std::int64_t room = (static_cast<std::int64_t>(m_size) - m_writePos) / m_blockAlign;
    const std::int32_t n =
        static_cast<std::int32_t>(std::min<std::int64_t>(SampleCount(durationMs), room));
    // Silence is the middle of the sample range: 0 for signed 16-bit samples, 128 for unsigned
    // 8-bit ones.
    std::memset(m_buffer.get() + m_writePos, m_sixteenBit ? 0 : 128,
                static_cast<std::size_t>(n) * static_cast<std::size_t>(m_blockAlign));
    m_writePos += n * m_blockAlign;
}

void TWave::AddTone(std::int32_t frequency, std::int32_t durationMs, float purity, float decay,
                    float attack, int kind)
{
    if (frequency == 0) {
        AddSilence(durationMs);
        return;
    }
    const std::int32_t n = SampleCount(durationMs);
    const double rate = m_sampleRate;
    const double period = rate / frequency;
    // Example at 22050 Hz: a 2 ms attack fades in over 44 samples. A negative decay releases over
    // that many milliseconds at the end, so -6 fades the last 132 samples. A positive decay starts
    // the release that far in, so 100 starts it at sample 2205 and fades to the tone's end.
    const std::int32_t a = static_cast<std::int32_t>(rate * attack * 0.001);
    std::int32_t release;
    std::int32_t releaseStart;
    if (decay < 0) {
        release = static_cast<std::int32_t>(-decay * rate * 0.001);
        releaseStart = n - release;
    } else {
        releaseStart = static_cast<std::int32_t>(rate * decay * 0.001);
        release = n - releaseStart;
    }
    // With purity in 0..1, g lies in 0..0.5, so the factor g cos a + 1 - g stays within 0..1 and
    // kind 1 never exceeds full scale; purity 0.6 gives g = 0.2.
    const double g = (1 - purity) * 0.5;

    // The tones of a tune never need more than its data area; a tone that would run past the
    // end of the buffer is cut there.
    const std::int64_t room = (static_cast<std::int64_t>(m_size) - m_writePos) / m_blockAlign;
    const std::int32_t count = static_cast<std::int32_t>(std::min<std::int64_t>(n, room));
    std::uint8_t* out = m_buffer.get() + m_writePos;
    constexpr double kPi = std::numbers::pi;
    // Kind 1 is sin(2 pi x) (g cos(pi x) + 1 - g) = 2 sin a cos a (g cos a + 1 - g) with
    // a = pi x. Sine and cosine of a are carried from sample to sample by a rotation through
    // pi / period and taken afresh from a every 256 samples, before rounding errors could add
    // up to a step of the 16-bit samples.
    const double stepCos = std::cos(kPi / period);
    const double stepSin = std::sin(kPi / period);
    double sinA = 0;
    double cosA = 1;
    for (std::int32_t i = 0; i < count; ++i) {
        const double x = i / period;
        double v;
        switch (kind) {
        case 0:
            v = std::sin(2 * kPi * x);
            break;
        case 1: {
            if ((i & 255) == 0) {
                const double a = kPi * (x - 2 * std::floor(x * 0.5));
                sinA = std::sin(a);
                cosA = std::cos(a);
            }
            v = 2 * sinA * cosA * (g * cosA + 1 - g);
            const double nextSin = sinA * stepCos + cosA * stepSin;
            cosA = cosA * stepCos - sinA * stepSin;
            sinA = nextSin;
            break;
        }
        case 2:
            // Kinds 2, 3 and 4 are square, triangle and sawtooth waves with one period per unit of
            // x, each between -1 and 1.
            v = Frac(x) < 0.5 ? 1 : -1;
            break;
        case 3: {
            const double m = Frac(x);
            if (m < 0.25)
                v = 4 * m;
            else if (m < 0.5)
                v = 4 * (0.5 - m);
            else if (m < 0.75)
                v = -4 * (m - 0.5);
            else
                v = -4 * (1 - m);
            break;
        }
        case 4: {
            const double m = Frac(x);
            v = m < 0.5 ? 2 * m : -2 * (1 - m);
            break;
        }
        default:
            v = 0;
            break;
        }
        if (i < a)
            v = v * i / a;
        // The release falls linearly towards 0 at sample n; when releaseStart is at or past n, it
        // never applies.
        if (i > releaseStart)
            v = v * (n - i) / release;
        // v = -1..1 maps to -32767..32767 for 16 bits and to 1..255 around 128 for 8 bits.
        if (m_sixteenBit) {
            Put16(out, static_cast<std::int32_t>(v * 32767));
            out += 2;
        } else {
            *out++ = static_cast<std::uint8_t>(static_cast<std::int32_t>(v * 127 + 128));
        }
    }
    m_writePos += count * m_blockAlign;
}

bool TWave::SaveToFile(const std::string& path) const
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // The whole buffer is written, slack included, however much of it the tones filled; a failing
    // close also counts as failure.
    const bool written = std::fwrite(m_buffer.get(), 1, m_size, f) == m_size;
    return std::fclose(f) == 0 && written;
}

std::unique_ptr<TWave> MakeWave(const TNokiaRingTone& tone, std::int32_t sampleRate,
                                bool sixteenBit)
{
    if (tone.NoteCount() == 0)
        return nullptr;
    const double tempo = tone.Tempo();
    if (tempo <= 0)
        throw EWaveError("tempo not positive");
    double sum = 0;
    for (int i = 0; i < tone.NoteCount(); ++i)
        sum += tone.Note(i).Length;
    // A quarter note (length 0.25) is one beat of the tempo: at tempo 63 it lasts 0.25 x 4 x 60000
    // / 63 ≈ 952 ms. A NaN total also fails the check below.
    const double total = sum * 4 * 60000 / tempo;
    if (!(total >= 0 && total <= TWave::kMaxDurationMs))
        throw EWaveError("tune too long");
    auto wave = std::make_unique<TWave>(sampleRate, sixteenBit, static_cast<std::int32_t>(total));

    // The default style uses a 2 ms attack and a release over the last 6 ms; "c" shortens both to
    // 1 ms; "s" starts the release 100 ms into each note.
    float attack = 2;
    float decay = -6;
    if (tone.Style() == "c") {
        attack = 1;
        decay = -1;
    } else if (tone.Style() == "s") {
        attack = 1;
        decay = 100;
    }
    for (int i = 0; i < tone.NoteCount(); ++i) {
        const TNote& note = tone.Note(i);
        // The pitch is passed at four times the note frequency, truncated to whole hertz: A in
        // octave 5 becomes 1760 Hz.
        wave->AddTone(ToInt32(note.Frequency * 4, "pitch"),
                      ToInt32(note.Length * 4 * 60000 / tempo, "note length"), 0.6f, decay, attack,
                      1);
    }
    return wave;
}

} // namespace riz
