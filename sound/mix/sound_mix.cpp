/*
 * Decodes the game's WAVE files into sample vectors and sums up to MostAtOnce of them into one
 * 16-bit stream. DecodeSoundClip walks the RIFF chunks and returns the first data chunk that
 * follows a valid fmt chunk. Each voice made by start() points into clips_, which never changes
 * after construction, and mix() advances the voices and drops the finished ones.
 */
#include "sound/mix/sound_mix.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace {

std::uint32_t le32(const char *p)
{
    return qFromLittleEndian<quint32>(p);
}

std::uint16_t le16(const char *p)
{
    return qFromLittleEndian<quint16>(p);
}

} // namespace

std::optional<SoundClip> DecodeSoundClip(QByteArrayView wave)
{
    if (wave.size() < 12 || std::memcmp(wave.data(), "RIFF", 4) != 0 || std::memcmp(wave.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    bool formatSeen = false;
    // Chunks follow one another, each padded to an even size; the format
    // comes before the samples.
    for (qsizetype at = 12; at + 8 <= wave.size();) {
        const char *chunk = wave.data() + at;
        const qsizetype size = le32(chunk + 4);
        // Checked as a difference so that a huge declared size cannot overflow; a chunk that
        // reaches past the end refuses the whole file.
        if (size > wave.size() - at - 8)
            return std::nullopt;
        const char *body = chunk + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            constexpr std::uint16_t Pcm = 1;
            // Fields read: format tag at 0, channel count at 2, sample rate at 4, bits per sample
            // at 14.
            if (size < 16 || le16(body) != Pcm || le16(body + 2) != 1 || le32(body + 4) != SoundMix::Rate
                || le16(body + 14) != 16)
                return std::nullopt;
            formatSeen = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!formatSeen)
                return std::nullopt;
            // An odd byte count drops its last byte: 7 bytes give 3 samples.
            SoundClip clip(std::size_t(size / 2));
            for (std::size_t i = 0; i < clip.size(); ++i)
                clip[i] = std::int16_t(le16(body + 2 * i));
            // The silence a file ends with is left off: a sound is over
            // once it is no longer heard, and makes room for the next.
            while (!clip.empty() && clip.back() == 0)
                clip.pop_back();
            return clip;
        }
        // A 5-byte chunk at 12 puts the next one at 12 + 8 + 5 + 1 = 26.
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

SoundMix::SoundMix(std::vector<SoundClip> clips) : clips_(std::move(clips)) {}

bool SoundMix::start(std::size_t clip)
{
    if (clip >= clips_.size() || clips_[clip].empty() || voiceCount_ >= MostAtOnce)
        return false;
    voices_[std::size_t(voiceCount_++)] = Voice{&clips_[clip], 0};
    return true;
}

void SoundMix::mix(std::int16_t *out, std::size_t count)
{
    constexpr int Low = std::numeric_limits<std::int16_t>::min();
    constexpr int High = std::numeric_limits<std::int16_t>::max();
    const auto sounding = voices_.begin() + voiceCount_;
    for (std::size_t i = 0; i < count; ++i) {
        int sum = 0;
        for (auto voice = voices_.begin(); voice != sounding; ++voice)
            if (voice->next + i < voice->clip->size())
                sum += (*voice->clip)[voice->next + i];
        out[i] = std::int16_t(std::clamp(sum, Low, High));
    }
    for (auto voice = voices_.begin(); voice != sounding; ++voice)
        voice->next = std::min(voice->clip->size(), voice->next + count);
    // The voices that gave their last sample make room for the next sounds.
    const auto over =
        std::remove_if(voices_.begin(), sounding, [](const Voice &voice) { return voice.next == voice.clip->size(); });
    // remove_if keeps the surviving voices in order at the front; the slots after them hold stale
    // voices until start overwrites them.
    voiceCount_ = int(over - voices_.begin());
}
