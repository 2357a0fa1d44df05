// The sound player module on Linux: the game's sounds, mixed here, through
// the desktop's sound server (PulseAudio, or PipeWire's PulseAudio service)
// over libpulse. Loaded by the game's sound thread at the first sound, never
// at start.
//
// One stream, opened with the player and kept while the game runs, carries
// every sound. A stream opened for each sound and closed after it lets the
// server fall back to its idle latency between sounds (two seconds for a
// null sink, which the server then holds back before it plays the next
// sound); a stream that stays, corked while nothing sounds, keeps the
// server's latency at ours, so a sound is heard a few tens of milliseconds
// after its click.
//
// libpulse runs the stream on a thread of its own, and that thread does
// everything: a sound asked for is a count bumped and a wake-up sent, so
// the asking thread never waits for a lock, and a busy machine has one
// thread less to schedule between a click and its sound.
#include "sound/mix/sound_mix.h"
#include "sound/sound_player.h"

#include <QFile>

#include <pulse/pulseaudio.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// In the order of GameSound.
const char *const Sources[] = {":/sounds/swap.wav", ":/sounds/lock.wav", ":/sounds/shuffle.wav", ":/sounds/win.wav"};
constexpr std::size_t SoundCount = std::size(Sources);

// What the stream keeps queued at the server: a new sound waits behind at
// most this much of the ones already sounding, and the server is asked
// for about half of it as its own latency. Less lets a busy machine run
// the stream dry in the middle of a sound.
constexpr pa_usec_t Queued = 30 * PA_USEC_PER_MSEC;
// The first sound, which loads the player, waits this long at most for the
// server; a server that takes longer is heard from a later sound on.
constexpr auto FirstConnection = std::chrono::seconds(1);
// A server that failed or went away is asked again no more often than this.
constexpr auto RetryAfter = std::chrono::seconds(2);

std::vector<SoundClip> readClips()
{
    std::vector<SoundClip> clips;
    for (const char *source : Sources) {
        QFile file(QString::fromLatin1(source));
        std::optional<SoundClip> clip;
        if (file.open(QIODevice::ReadOnly))
            clip = DecodeSoundClip(file.readAll());
        clips.push_back(clip.value_or(SoundClip()));
    }
    return clips;
}

// All but play() runs on libpulse's thread or with its lock held.
class PulseSoundPlayer final : public SoundPlayer {
public:
    PulseSoundPlayer(pa_threaded_mainloop *loop, int wake) : loop_(loop), wake_(wake), mix_(readClips())
    {
        const Clock::time_point deadline = Clock::now() + FirstConnection;
        pa_threaded_mainloop_lock(loop_);
        pa_mainloop_api *api = pa_threaded_mainloop_get_api(loop_);
        woken_ = api->io_new(api, wake_, PA_IO_EVENT_INPUT, &PulseSoundPlayer::asked, this);
        connect();
        while (context_ && !streamReady() && !failed() && Clock::now() < deadline) {
            pa_threaded_mainloop_unlock(loop_);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            pa_threaded_mainloop_lock(loop_);
        }
        pa_threaded_mainloop_unlock(loop_);
    }

    ~PulseSoundPlayer() override
    {
        pa_threaded_mainloop_lock(loop_);
        disconnect();
        if (woken_)
            pa_threaded_mainloop_get_api(loop_)->io_free(woken_);
        pa_threaded_mainloop_unlock(loop_);
        // Nothing here waits for the server: a stopped one only loses its
        // connection.
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
        ::close(wake_);
    }

    void play(GameSound sound) override
    {
        const auto i = static_cast<std::size_t>(sound);
        if (i >= SoundCount)
            return;
        asked_[i].fetch_add(1, std::memory_order_relaxed);
        const std::uint64_t one = 1;
        // Only fails when a few billion wake-ups are already waiting.
        [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
    }

private:
    static void asked(pa_mainloop_api *, pa_io_event *, int, pa_io_event_flags_t, void *player)
    {
        static_cast<PulseSoundPlayer *>(player)->startAsked();
    }

    void startAsked()
    {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(wake_, &count, sizeof count);
        bool started = false;
        for (std::size_t i = 0; i < SoundCount; ++i)
            for (int n = asked_[i].exchange(0, std::memory_order_relaxed); n > 0; --n)
                started = (streamReady() && mix_.start(i)) || started;
        if (failed())
            disconnect();
        if (!context_ && Clock::now() - lastTry_ >= RetryAfter)
            connect();
        if (!started)
            return;
        if (corked_) {
            if (pa_operation *uncork = pa_stream_cork(stream_, 0, nullptr, nullptr))
                pa_operation_unref(uncork);
            corked_ = false;
        }
        feed(pa_stream_writable_size(stream_));
    }

    void connect()
    {
        lastTry_ = Clock::now();
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Tilvane");
        if (!context_)
            return;
        pa_context_set_state_callback(context_, &PulseSoundPlayer::contextChanged, this);
        // The game never starts a sound server of its own: with none, it is
        // silent.
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            disconnect();
    }

    void disconnect()
    {
        if (stream_) {
            pa_stream_set_write_callback(stream_, nullptr, nullptr);
            pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
            stream_ = nullptr;
        }
        if (context_) {
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
            context_ = nullptr;
        }
        corked_ = true;
    }

    bool failed() const
    {
        return context_
               && (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))
                   || (stream_ && !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))));
    }

    bool streamReady() const { return stream_ && pa_stream_get_state(stream_) == PA_STREAM_READY; }

    void openStream()
    {
        const pa_sample_spec spec{PA_SAMPLE_S16LE, SoundMix::Rate, 1};
        stream_ = pa_stream_new(context_, "Tilvane", &spec, nullptr);
        if (!stream_)
            return;
        pa_stream_set_write_callback(stream_, &PulseSoundPlayer::writeRequested, this);
        pa_stream_set_underflow_callback(stream_, &PulseSoundPlayer::ranDry, this);
        pa_buffer_attr buffer;
        buffer.maxlength = static_cast<std::uint32_t>(-1);
        buffer.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(Queued, &spec));
        buffer.prebuf = static_cast<std::uint32_t>(-1);
        buffer.minreq = static_cast<std::uint32_t>(-1);
        buffer.fragsize = static_cast<std::uint32_t>(-1);
        // Corked from the start: it holds the server to its latency without
        // playing anything until the first sound.
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED);
        corked_ = true;
        pa_stream_connect_playback(stream_, nullptr, &buffer, flags, nullptr, nullptr);
    }

    // Hands the server up to bytes of the mix while anything sounds; the
    // last stretch ends in silence.
    void feed(std::size_t bytes)
    {
        bytes -= bytes % sizeof(std::int16_t);
        while (bytes > 0 && mix_.sounding()) {
            void *data = nullptr;
            std::size_t size = bytes;
            if (pa_stream_begin_write(stream_, &data, &size) < 0 || !data || size < sizeof(std::int16_t))
                return;
            size -= size % sizeof(std::int16_t);
            mix_.mix(static_cast<std::int16_t *>(data), size / sizeof(std::int16_t));
            if (pa_stream_write(stream_, data, size, nullptr, 0, PA_SEEK_RELATIVE) < 0)
                return;
            bytes -= size;
        }
    }

    static void contextChanged(pa_context *context, void *player)
    {
        auto *self = static_cast<PulseSoundPlayer *>(player);
        if (pa_context_get_state(context) == PA_CONTEXT_READY && !self->stream_)
            self->openStream();
    }

    static void writeRequested(pa_stream *, std::size_t bytes, void *player)
    {
        static_cast<PulseSoundPlayer *>(player)->feed(bytes);
    }

    // The last sound has been played out: corked, the stream costs the
    // server nothing until the next one (and lets an idle sound card
    // sleep), while it still holds the latency.
    static void ranDry(pa_stream *stream, void *player)
    {
        auto *self = static_cast<PulseSoundPlayer *>(player);
        if (self->mix_.sounding() || self->corked_)
            return;
        if (pa_operation *cork = pa_stream_cork(stream, 1, nullptr, nullptr))
            pa_operation_unref(cork);
        self->corked_ = true;
    }

    pa_threaded_mainloop *loop_;
    int wake_;
    pa_io_event *woken_ = nullptr;
    std::array<std::atomic<int>, SoundCount> asked_{};
    SoundMix mix_;
    pa_context *context_ = nullptr;
    pa_stream *stream_ = nullptr;
    bool corked_ = true;
    Clock::time_point lastTry_;
};

} // namespace

extern "C" Q_DECL_EXPORT SoundPlayer *tilvane_create_sound_player()
{
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0)
        return nullptr;
    pa_threaded_mainloop *loop = pa_threaded_mainloop_new();
    if (!loop || pa_threaded_mainloop_start(loop) < 0) {
        if (loop)
            pa_threaded_mainloop_free(loop);
        ::close(wake);
        return nullptr;
    }
    return new PulseSoundPlayer(loop, wake);
}
