// The sound player module: the game's sounds through Qt Multimedia's sound
// effects, which play through the desktop's sound server. Loaded by the
// game's sound thread at the first sound, never at start.
#include "sound/sound_player.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSoundEffect>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <array>
#include <memory>

namespace {

const char *const Sources[] = {"qrc:/sounds/swap.wav", "qrc:/sounds/lock.wav", "qrc:/sounds/shuffle.wav",
                               "qrc:/sounds/win.wav"};

QThread *soundThread = nullptr;
QtMessageHandler earlierHandler = nullptr;

// A missing, refusing or stopped sound server means silence, not messages:
// what the multimedia library says of it on the sound thread, or on the
// sound server connection's own thread, goes nowhere.
void quietAboutSound(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QThread *here = QThread::currentThread();
    const bool mainThread = QCoreApplication::instance() && here == QCoreApplication::instance()->thread();
    const bool aboutSound = here == soundThread
                            || (!mainThread
                                && (message.contains(QLatin1String("PulseAudio"))
                                    || message.contains(QLatin1String("audio"), Qt::CaseInsensitive)));
    if (aboutSound && type != QtFatalMsg)
        return;
    if (earlierHandler)
        earlierHandler(type, context, message);
    else
        qt_message_output(type, context, message);
}

class QtSoundPlayer : public SoundPlayer {
public:
    QtSoundPlayer()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("qt.multimedia*=false"));
        soundThread = QThread::currentThread();
        earlierHandler = qInstallMessageHandler(quietAboutSound);
        // Never played: they keep the decoded sounds in the library's cache,
        // so each sound is read from the resources once.
        for (std::size_t i = 0; i < std::size(Sources); ++i)
            held_[i] = make(i);
    }

    void play(GameSound sound) override
    {
        const auto i = static_cast<std::size_t>(sound);
        if (i >= std::size(Sources))
            return;
        // A few sounds at once are heard; more, from clicks quicker than a
        // sound lasts, are a din, and the multimedia library aborts the
        // whole process when the server turns down a stream it asked for.
        if (playing_ >= MostAtOnce)
            return;
        // A fresh effect, with a stream of its own, for each sound, gone once
        // it has played: an effect played again after its stream ran dry
        // may stay silent, and a stream left open keeps ticking.
        QSoundEffect *effect = make(i).release();
        ++playing_;
        QObject::connect(effect, &QObject::destroyed, &counting_, [this] { --playing_; });
        // It says it is done once it has handed the server its last
        // samples; the server still has a buffer of them to play.
        QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
            if (!effect->isPlaying())
                QTimer::singleShot(500, effect, &QObject::deleteLater);
        });
        QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
            if (effect->status() == QSoundEffect::Error)
                effect->deleteLater();
        });
        // Whatever happens to the stream, the effect is gone in a few seconds.
        QTimer::singleShot(5000, effect, [effect] { effect->deleteLater(); });
        effect->play();
    }

private:
    static std::unique_ptr<QSoundEffect> make(std::size_t i)
    {
        auto effect = std::make_unique<QSoundEffect>();
        effect->setSource(QUrl(QString::fromLatin1(Sources[i])));
        return effect;
    }

    static constexpr int MostAtOnce = 4;
    int playing_ = 0;
    std::array<std::unique_ptr<QSoundEffect>, std::size(Sources)> held_;
    // Gone first: an effect that outlives the player counts nothing.
    QObject counting_;
};

} // namespace

extern "C" Q_DECL_EXPORT SoundPlayer *tilvane_create_sound_player()
{
    // Sound effects need no media framework: the FFmpeg backend starts
    // without GStreamer's plugin registry (scanned, and on a first run
    // built, as its backend starts), and its audio goes to the same server.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    return new QtSoundPlayer;
}
