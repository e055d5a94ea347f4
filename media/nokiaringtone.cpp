/*
 * Parses the catalog's ringtone text into a list of notes. Parse splits the text at its first two
 * colons into name, defaults and note text. ParseDefaults reads d, o, b, s and l, falling back to
 * 4, 6, 63 and "n" for the first four. ParseNotes walks the note text with a state machine, giving
 * each comma-separated note a name, a pitch from NoteFrequency and a length of 1 / duration.
 */
#include "media/nokiaringtone.h"

#include "platform/calendar.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace riz {
namespace {

struct TNoteFactor
{
    const char* Name;
    double Factor;
};

// 2^(k/12) relative to A, k = -9 for C up to +2 for H (B is the German H).
constexpr TNoteFactor kFactors[] = {
    {"C", 0.5946035575},  {"C#", 0.6299605249},
    {"D", 0.6674199271},  {"D#", 0.7071067812},
    {"E", 0.7491535384},  {"F", 0.793700526},
    {"F#", 0.8408964153}, {"G", 0.8908987181},
    {"G#", 0.9438743127}, {"A", 1},
    {"A#", 1.0594630944}, {"H", 1.1224620483},
    {"B", 1.1224620483},
};

// The value of a key of the defaults section: after the first "key=" up to the next comma.
std::string DefaultValue(const std::string& defaults, char key)
{
    // Example: for "d=4,o=6,b=63" and key 'o', at is 4, from is 6 and the next comma is at 7,
    // giving "6"; the last key's value runs to the end.
    const std::size_t at = defaults.find(std::string(1, key) + "=");
    if (at == std::string::npos)
        return {};
    const std::size_t from = at + 2;
    const std::size_t to = defaults.find(',', from);
    return defaults.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// A decimal integer with an optional sign, nothing else.
std::int32_t DecimalInteger(const std::string& text)
{
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars accepts a leading minus but not a plus, so a plus is stepped over here. An empty
    // text, a lone sign, trailing characters or a value outside int32 all raise.
    if (first != last && *first == '+')
        ++first;
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || first == last)
        throw EConvertError("'" + text + "' is not a valid integer value");
    return value;
}

void ReadDefault(const std::string& defaults, char key, std::int32_t& value)
{
    const std::string text = DefaultValue(defaults, key);
    // A key that is missing or has an empty value keeps the value already held.
    if (!text.empty())
        value = DecimalInteger(text);
}

// octave x 10 + digit, held at the largest integer instead of running over.
std::int32_t AppendDigit(std::int32_t value, int digit)
{
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    // Example: 214748364 with digit 7 gives 2147483647; with digit 8 it also gives 2147483647,
    // because 214748364 is above (2147483647 - 8) / 10 = 214748363.
    if (value > (kMax - digit) / 10)
        return kMax;
    return value * 10 + digit;
}

} // namespace

TNokiaRingTone::TNokiaRingTone(const std::string& text)
{
    if (!text.empty())
        Parse(text);
}

double TNokiaRingTone::NoteFrequency(const std::string& name, std::int32_t octave)
{
    for (const TNoteFactor& f : kFactors) {
        // Example: "A" in octave 5 is 13.75 x 32 = 440 Hz, and "C" in octave 6 is 13.75 x 64 x
        // 0.5946 ≈ 523.25 Hz; "P" is not in the table and gives 0.
        if (name == f.Name)
            return 13.75 * std::pow(2.0, octave) * f.Factor;
    }
    return 0;
}

std::int32_t TNokiaRingTone::Parse(const std::string& text)
{
    // Only the notes are cleared up front; when a colon is missing, name, defaults and note text
    // keep what an earlier parse left.
    m_notes.clear();
    const std::size_t first = text.find(':');
    if (first == std::string::npos)
        return kNoFirstColon;
    const std::size_t second = text.find(':', first + 1);
    if (second == std::string::npos)
        return kNoSecondColon;
    // Example: "tune:d=4,o=6,b=63:8c6,p" gives name "tune", defaults "d=4,o=6,b=63" and note text
    // "8c6,p". A third colon stays in the note text and is skipped there.
    m_name = text.substr(0, first);
    m_defaults = text.substr(first + 1, second - first - 1);
    m_noteText = text.substr(second + 1);
    ParseDefaults();
    ParseNotes();
    return 0;
}

void TNokiaRingTone::ParseDefaults()
{
    m_defaultDuration = 4;
    m_defaultOctave = 6;
    m_tempo = 63;
    ReadDefault(m_defaults, 'd', m_defaultDuration);
    ReadDefault(m_defaults, 'o', m_defaultOctave);
    ReadDefault(m_defaults, 'b', m_tempo);
    const std::string style = DefaultValue(m_defaults, 's');
    m_style = style.empty() ? std::string(1, 'n') : style;
    ReadDefault(m_defaults, 'l', m_loop);
}

void TNokiaRingTone::ParseNotes()
{
    enum
    {
        BeforeNote,
        InDuration,
        AfterLetter,
        AfterSharp,
        AfterDot,
        InOctave
    } state = BeforeNote;
    double duration = m_defaultDuration;
    std::int32_t octave = m_defaultOctave;
    std::string name;

    // One step more than the text has: the end mark (0) closes the last note.
    for (std::size_t i = 0; i <= m_noteText.size(); ++i) {
        char c = i < m_noteText.size() ? m_noteText[i] : '\0';
        // Upper-casing makes "c" and "C" read alike and turns "b" into "B", which the table treats
        // as H.
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        const bool digit = c >= '0' && c <= '9';
        if (digit && state == BeforeNote) {
            duration = c - '0';
            state = InDuration;
        } else if (digit && state == InDuration) {
            duration = duration * 10 + (c - '0');
        } else if (digit && (state == AfterLetter || state == AfterSharp || state == AfterDot)) {
            octave = c - '0';
            state = InOctave;
        } else if (digit && state == InOctave) {
            octave = AppendDigit(octave, c - '0');
        } else if (c >= 'A' && c <= 'Z' && (state == BeforeNote || state == InDuration)) {
            name = std::string(1, c);
            state = AfterLetter;
        } else if (c == '#' && state == AfterLetter) {
            name += '#';
            state = AfterSharp;
        } else if (c == '.' && (state == AfterLetter || state == AfterSharp)) {
            // A dot makes the duration 2/3 of itself, so the length 1 / duration grows by half:
            // "4c." has length 1 / (8/3) = 0.375.
            duration = duration * 2 / 3;
            state = AfterDot;
        } else if ((c == ',' || c == '\0') && state != BeforeNote && state != InDuration) {
            if (duration == 0)
                throw EZeroDivide("Floating point division by zero");
            m_notes.push_back({name, NoteFrequency(name, octave), 1 / duration});
            duration = m_defaultDuration;
            octave = m_defaultOctave;
            name.clear();
            state = BeforeNote;
        }
        // Anything else (blanks, line breaks, a character out of its place) is skipped.
    }
}

} // namespace riz
