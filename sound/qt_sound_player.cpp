// The sound player module: the game's sounds through Qt Multimedia's sound
// effects, which play through the desktop's sound server. Loaded by the
// game's sound thread at the first sound, never at start.
#include "sound/sound_player.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSoundEffect>
#include <QThread>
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
        for (std::size_t i = 0; i < effects_.size(); ++i)
            effects_[i] = make(i);
    }

    void play(GameSound sound) override
    {
        const auto i = static_cast<std::size_t>(sound);
        if (i >= effects_.size())
            return;
        // An effect whose stream failed (the server went away) stays failed:
        // a new one tries the server again.
        if (effects_[i]->status() == QSoundEffect::Error)
            effects_[i] = make(i);
        effects_[i]->play();
    }

private:
    static std::unique_ptr<QSoundEffect> make(std::size_t i)
    {
        auto effect = std::make_unique<QSoundEffect>();
        effect->setSource(QUrl(QString::fromLatin1(Sources[i])));
        return effect;
    }

    std::array<std::unique_ptr<QSoundEffect>, 4> effects_;
};

} // namespace

extern "C" Q_DECL_EXPORT SoundPlayer *tilvane_create_sound_player()
{
    return new QtSoundPlayer;
}
