#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace riz {

class TNokiaRingTone;

// Raised for a wave that cannot be built: a negative or overlong duration, a tempo that is not
// positive, a pitch out of range.
class EWaveError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A mono PCM wave file image in one block, sized once at creation for its duration: the 44-byte
// header, the data area and 74 bytes of slack, zero-filled. Tones are appended in place.
class TWave final
{
public:
    // The longest wave the preview builds; longer tunes raise EWaveError.
    static constexpr std::int32_t kMaxDurationMs = 10 * 60 * 1000;
    static constexpr std::int32_t kHeaderSize = 44;

    TWave(std::int32_t sampleRate, bool sixteenBit, std::int32_t durationMs);
    TWave(const TWave&) = delete;
    TWave& operator=(const TWave&) = delete;

    // A tone of the waveform kind (0 sine, 1 sine with a swinging amplitude, 2 square,
    // 3 triangle, 4 sawtooth) with a linear fade-in over attack ms and a linear fade-out: over
    // the last -decay ms for a negative decay, else from decay ms after its start. A frequency
    // of 0 appends silence.
    void AddTone(std::int32_t frequency, std::int32_t durationMs, float purity, float decay,
                 float attack, int kind);
    void AddSilence(std::int32_t durationMs);
    // Writes the whole image; false when the file cannot be written.
    bool SaveToFile(const std::string& path) const;

    std::int32_t SampleRate() const { return m_sampleRate; }
    bool SixteenBit() const { return m_sixteenBit; }
    std::int32_t Duration() const { return m_duration; }
    std::int32_t DataSize() const { return m_dataSize; }
    std::int32_t RiffSize() const { return m_riffSize; }
    std::int32_t WritePosition() const { return m_writePos; }
    // The file image: RiffSize() + 8 bytes.
    const std::uint8_t* Data() const { return m_buffer.get(); }
    std::size_t Size() const { return m_size; }

private:
    // Samples of a tone or a pause of that many ms; never more than the buffer still holds.
    std::int32_t SampleCount(std::int32_t durationMs) const;

    std::int32_t m_sampleRate;
    bool m_sixteenBit;
    std::int32_t m_duration;
    std::int32_t m_channels = 1;
    std::int32_t m_blockAlign;
    std::int32_t m_bytesPerSecond;
    std::int32_t m_dataSize;
    std::int32_t m_riffSize;
    std::size_t m_size;
    std::unique_ptr<std::uint8_t[]> m_buffer;
    std::int32_t m_writePos = kHeaderSize;
};

// The preview of a tune: every note as a kind-1 tone of four times its pitch, purity 0.6, with
// the envelope of the tune's style. None when the tune has no notes. Raises EWaveError for a
// tune that cannot be played (tempo not positive, too long, a pitch out of range).
std::unique_ptr<TWave> MakeWave(const TNokiaRingTone& tone, std::int32_t sampleRate,
                                bool sixteenBit);

} // namespace riz
