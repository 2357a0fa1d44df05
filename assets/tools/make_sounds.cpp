// make_sounds: synthesises the game's sounds and writes them as WAV files.
//
//   make_sounds DIR
//
// Each sound is a sum of a few decaying sine partials (and, for the shuffle,
// filtered noise), computed from fixed numbers and a fixed seed, so two runs
// give the same bytes. Mono, 16-bit, 22050 Hz: the sounds are soft and short
// and need no more. Every sound is scaled to a fixed peak well below full
// scale and faded in and out over a few milliseconds, so none clicks or clips.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int Rate = 22050;

using Samples = std::vector<double>;

Samples silence(double seconds)
{
    return Samples(std::size_t(seconds * Rate + 0.5), 0.0);
}

// A struck partial: a quick rise (no click at the start) and an exponential
// fall with the given time constant.
void addPartial(Samples &out, double start, double frequency, double level, double decay, double attack = 0.004)
{
    const std::size_t first = std::size_t(start * Rate);
    for (std::size_t i = first; i < out.size(); ++i) {
        const double t = double(i - first) / Rate;
        const double rise = t < attack ? std::sin(0.5 * Pi * t / attack) : 1.0;
        out[i] += level * rise * std::exp(-t / decay) * std::sin(2 * Pi * frequency * t);
    }
}

// A soft bell: the fundamental with two quieter, faster-fading overtones.
void addBell(Samples &out, double start, double frequency, double level, double decay)
{
    addPartial(out, start, frequency, level, decay);
    addPartial(out, start, frequency * 2.0, level * 0.25, decay * 0.5);
    addPartial(out, start, frequency * 3.01, level * 0.08, decay * 0.3);
}

// Silence after the sound: the player's stream may be closed while the
// server still holds its last tenth of a second or so unplayed, and what it
// drops must be silence.
constexpr double TrailingSilence = 0.2;

// Scales to the peak (in dBFS), fades the last milliseconds to silence and
// adds the trailing silence.
void finish(Samples &out, double peakDb)
{
    const std::size_t fade = std::min<std::size_t>(out.size(), Rate * 15 / 1000);
    for (std::size_t i = 0; i < fade; ++i)
        out[out.size() - 1 - i] *= double(i) / double(fade);
    double peak = 0;
    for (double s : out)
        peak = std::max(peak, std::abs(s));
    if (peak > 0) {
        const double gain = std::pow(10.0, peakDb / 20.0) / peak;
        for (double &s : out)
            s *= gain;
    }
    out.resize(out.size() + std::size_t(TrailingSilence * Rate), 0.0);
}

// The swap: a short wooden knock, two low partials that die in a tenth of a
// second.
Samples swapSound()
{
    Samples s = silence(0.14);
    addPartial(s, 0, 392, 1.0, 0.028, 0.002);
    addPartial(s, 0, 784 * 1.02, 0.35, 0.015, 0.002);
    addPartial(s, 0.004, 196, 0.4, 0.035, 0.003);
    finish(s, -10);
    return s;
}

// A tile locking home: a small two-note chime, rising a fifth.
Samples lockSound()
{
    Samples s = silence(0.32);
    addBell(s, 0, 880, 0.8, 0.07);
    addBell(s, 0.06, 1318.5, 1.0, 0.08);
    finish(s, -12);
    return s;
}

// The shuffle: a soft rustle, noise through a band-pass that sweeps down,
// rising and falling in loudness like cards riffled once.
Samples shuffleSound()
{
    Samples s = silence(0.42);
    std::mt19937 random(20240611u);
    double low = 0, band = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / Rate;
        const double noise = double(random() >> 8) / 8388608.0 - 1.0;
        // A state-variable band-pass, its centre from 3 kHz down to 900 Hz.
        const double centre = 3000.0 * std::pow(900.0 / 3000.0, t / 0.42);
        const double f = 2 * std::sin(Pi * centre / Rate);
        const double q = 0.6;
        const double high = noise - low - q * band;
        band += f * high;
        low += f * band;
        // Riffled: a fast flutter over a hump.
        const double hump = std::sin(Pi * std::min(1.0, t / 0.42));
        const double flutter = 0.6 + 0.4 * std::sin(2 * Pi * 38 * t);
        s[i] = band * hump * hump * flutter;
    }
    finish(s, -14);
    return s;
}

// The win: a major arpeggio of soft bells, its last note held.
Samples winSound()
{
    Samples s = silence(1.5);
    const double notes[] = {523.25, 659.25, 783.99, 1046.5};
    for (int i = 0; i < 4; ++i)
        addBell(s, 0.11 * i, notes[i], i == 3 ? 1.0 : 0.8, i == 3 ? 0.45 : 0.2);
    // The chord under the last note.
    addBell(s, 0.33, 523.25, 0.35, 0.5);
    addBell(s, 0.33, 783.99, 0.3, 0.45);
    finish(s, -8);
    return s;
}

void put16(std::FILE *f, std::uint16_t v)
{
    const unsigned char b[2] = {static_cast<unsigned char>(v & 0xff), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

void put32(std::FILE *f, std::uint32_t v)
{
    put16(f, static_cast<std::uint16_t>(v & 0xffff));
    put16(f, static_cast<std::uint16_t>(v >> 16));
}

bool writeWav(const std::string &path, const Samples &samples)
{
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    const std::uint32_t bytes = std::uint32_t(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    put32(f, 36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put16(f, 1); // PCM
    put16(f, 1); // mono
    put32(f, Rate);
    put32(f, Rate * 2);
    put16(f, 2);
    put16(f, 16);
    std::fwrite("data", 1, 4, f);
    put32(f, bytes);
    for (double s : samples) {
        const long v = std::lround(std::clamp(s, -1.0, 1.0) * 32767.0);
        put16(f, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
    }
    const bool ok = std::fclose(f) == 0;
    std::printf("%s: %.3f s, of it %.3f s sound\n", path.c_str(), double(samples.size()) / Rate,
                double(samples.size()) / Rate - TrailingSilence);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sounds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;
    ok &= writeWav(dir + "/swap.wav", swapSound());
    ok &= writeWav(dir + "/lock.wav", lockSound());
    ok &= writeWav(dir + "/shuffle.wav", shuffleSound());
    ok &= writeWav(dir + "/win.wav", winSound());
    return ok ? 0 : 1;
}
