#pragma once

#include <QByteArrayView>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The game's sounds as samples, and the few of them that sound at once,
// mixed into one stream. Nothing here knows a sound system: a player on
// any of them asks for the next stretch of samples and hands it on.
//
// Every sound is mono, 16-bit, at Rate samples a second: the game's own
// sound files are made so, and a file that is not is refused rather than
// played at the wrong pitch.
using SoundClip = std::vector<std::int16_t>;

// The samples of a RIFF/WAVE file of 16-bit mono PCM at SoundMix::Rate,
// without the silence it ends with, or nothing for any other file.
std::optional<SoundClip> DecodeSoundClip(QByteArrayView wave);

class SoundMix {
public:
    static constexpr int Rate = 22050;
    // A few sounds at once are heard; more, from clicks quicker than a
    // sound lasts, are a din.
    static constexpr int MostAtOnce = 4;

    explicit SoundMix(std::vector<SoundClip> clips);

    // Starts clip from its beginning, beside those already sounding (the
    // same clip included); false, and nothing starts, while MostAtOnce are
    // sounding or clip is not one of the clips.
    bool start(std::size_t clip);
    // True while a started clip has samples left.
    bool sounding() const { return voiceCount_ > 0; }
    // The next count samples of everything sounding, added up (and held
    // within 16 bits), silence past their ends; a clip that has given its
    // last sample stops sounding.
    void mix(std::int16_t *out, std::size_t count);

private:
    std::vector<SoundClip> clips_;
    struct Voice {
        const SoundClip *clip = nullptr;
        std::size_t next = 0;
    };
    std::array<Voice, MostAtOnce> voices_{};
    int voiceCount_ = 0;
};
