#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace riz {

// Raised by the parse for a note of duration 0 (its length is 1 / duration).
class EZeroDivide : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One note of a tune: its name as read in upper case ("C#", "P" for a pause), its pitch and its
// length as a fraction of a whole note (0.25 a quarter note, times 1.5 when dotted).
struct TNote
{
    std::string Name;
    double Frequency = 0; // hertz; 0 for a pause and for a name the table does not know
    double Length = 0;
};

// A ringtone in the catalog's text form "name:d=4,o=6,b=63,s=n,l=0:8c6,4d#.,p,...", parsed into
// its notes, tempo and style for the preview.
class TNokiaRingTone final
{
public:
    static constexpr int kNoFirstColon = -10001;
    static constexpr int kNoSecondColon = -10002;

    TNokiaRingTone() = default;
    // Parses a non-empty text at once; its result code is not kept (a text without the two
    // colons gives a tone without notes). A bad number or a duration of 0 raises.
    explicit TNokiaRingTone(const std::string& text);

    // 0, kNoFirstColon or kNoSecondColon. Raises riz::EConvertError for a "d", "o", "b" or "l"
    // value that is not a decimal integer and EZeroDivide for a note of duration 0. The notes
    // of an earlier parse go first.
    std::int32_t Parse(const std::string& text);

    int NoteCount() const { return static_cast<int>(m_notes.size()); }
    const TNote& Note(int index) const { return m_notes.at(static_cast<std::size_t>(index)); }

    const std::string& Name() const { return m_name; }
    const std::string& Defaults() const { return m_defaults; }
    const std::string& NoteText() const { return m_noteText; }
    std::int32_t DefaultDuration() const { return m_defaultDuration; }
    std::int32_t DefaultOctave() const { return m_defaultOctave; }
    std::int32_t Tempo() const { return m_tempo; }
    const std::string& Style() const { return m_style; }
    std::int32_t Loop() const { return m_loop; }

    // Pitch of a note name in an octave: 13.75 Hz doubled once per octave, times the
    // equal-tempered factor of the name relative to A; 0 for "P" and unknown names.
    static double NoteFrequency(const std::string& name, std::int32_t octave);

private:
    void ParseDefaults();
    void ParseNotes();

    std::vector<TNote> m_notes;
    std::string m_name;
    std::string m_defaults;
    std::string m_noteText;
    std::int32_t m_defaultDuration = 4;
    std::int32_t m_defaultOctave = 6;
    std::int32_t m_tempo = 63;
    std::string m_style = "n";
    std::int32_t m_loop = 0;
};

} // namespace riz
