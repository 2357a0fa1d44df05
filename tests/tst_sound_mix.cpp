// The game's sounds as samples and their mix, which every system's player
// hands on: the game's own sound files read, other files refused, a few
// sounds at once and no more, each one ending in silence.
#include "sound/mix/sound_mix.h"

#include <QFile>
#include <QtEndian>
#include <QtTest>

namespace {

// A RIFF/WAVE file around count samples of value, in the given format.
QByteArray wave(int channels, int rate, int bits, int count, qint16 value = 1000)
{
    QByteArray data;
    for (int i = 0; i < count * channels; ++i) {
        char sample[2];
        qToLittleEndian<qint16>(value, sample);
        data.append(sample, bits / 8);
    }
    QByteArray format(16, '\0');
    qToLittleEndian<quint16>(1, format.data());
    qToLittleEndian<quint16>(quint16(channels), format.data() + 2);
    qToLittleEndian<quint32>(quint32(rate), format.data() + 4);
    qToLittleEndian<quint32>(quint32(rate * channels * bits / 8), format.data() + 8);
    qToLittleEndian<quint16>(quint16(channels * bits / 8), format.data() + 12);
    qToLittleEndian<quint16>(quint16(bits), format.data() + 14);
    auto chunk = [](const char *id, const QByteArray &body) {
        char size[4];
        qToLittleEndian<quint32>(quint32(body.size()), size);
        return QByteArray(id, 4) + QByteArray(size, 4) + body;
    };
    const QByteArray body = "WAVE" + chunk("fmt ", format) + chunk("data", data);
    return chunk("RIFF", body);
}

// A clip of length samples, each of value.
SoundClip clip(std::size_t length, qint16 value)
{
    return SoundClip(length, value);
}

} // namespace

class TestSoundMix : public QObject {
    Q_OBJECT
private slots:
    void gameSoundsAreRead_data();
    void gameSoundsAreRead();
    void trailingSilenceIsLeftOff();
    void otherFilesAreRefused_data();
    void otherFilesAreRefused();
    void fewSoundsAtOnce();
    void soundsAddUpAndEnd();
};

void TestSoundMix::gameSoundsAreRead_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"swap", "lock", "shuffle", "win"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestSoundMix::gameSoundsAreRead()
{
    QFETCH(QString, name);
    QFile file(QStringLiteral(TILVANE_SOUNDS_DIR "/") + name + QStringLiteral(".wav"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const std::optional<SoundClip> samples = DecodeSoundClip(file.readAll());
    QVERIFY(samples);
    // Every one of them is heard: a tenth of a second and more, loud.
    QVERIFY(samples->size() > SoundMix::Rate / 10);
    QVERIFY(std::any_of(samples->begin(), samples->end(), [](qint16 s) { return qAbs(int(s)) > 3000; }));
}

void TestSoundMix::trailingSilenceIsLeftOff()
{
    // The knock is over long before its file ends: the mix is free again
    // once it is no longer heard.
    QByteArray file = wave(1, SoundMix::Rate, 16, 100, 0);
    const QByteArray loud = wave(1, SoundMix::Rate, 16, 10, 500);
    file.replace(44, 20, loud.mid(44, 20));
    const std::optional<SoundClip> samples = DecodeSoundClip(file);
    QVERIFY(samples);
    QCOMPARE(samples->size(), std::size_t(10));
}

void TestSoundMix::otherFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    const QByteArray good = wave(1, SoundMix::Rate, 16, 100);
    QVERIFY(DecodeSoundClip(good));
    QCOMPARE(DecodeSoundClip(good)->size(), std::size_t(100));
    // clang-format off
    QTest::newRow("stereo")           << wave(2, SoundMix::Rate, 16, 100);
    QTest::newRow("another rate")     << wave(1, 44100, 16, 100);
    QTest::newRow("8-bit")            << wave(1, SoundMix::Rate, 8, 100);
    QTest::newRow("cut short")        << good.left(good.size() - 10);
    QTest::newRow("no samples")       << good.left(36);
    QTest::newRow("not a RIFF file")  << QByteArray("RIFX") + good.mid(4);
    QTest::newRow("empty")            << QByteArray();
    // clang-format on
    QByteArray samplesFirst = good;
    // The samples' chunk named before the format's.
    samplesFirst.replace(12, 4, "data");
    samplesFirst.replace(36, 4, "fmt ");
    QTest::newRow("samples before the format") << samplesFirst;
}

void TestSoundMix::otherFilesAreRefused()
{
    QFETCH(QByteArray, file);
    QVERIFY(!DecodeSoundClip(file));
}

void TestSoundMix::fewSoundsAtOnce()
{
    SoundMix mix({clip(100, 1), clip(300, 10)});
    QVERIFY(!mix.sounding());
    for (int i = 0; i < SoundMix::MostAtOnce; ++i)
        QVERIFY(mix.start(i % 2));
    // Clicks quicker than the sounds last: the next one is not heard.
    QVERIFY(!mix.start(0));
    QVERIFY(!mix.start(1));
    std::vector<qint16> out(100);
    mix.mix(out.data(), out.size());
    // Two of each: 2 * 1 + 2 * 10.
    QCOMPARE(out.front(), qint16(22));
    // The two short ones have ended, and make room for two more.
    QVERIFY(mix.start(0));
    QVERIFY(mix.start(0));
    QVERIFY(!mix.start(0));
    // Nor is a sound that is not one of them.
    SoundMix other({clip(100, 1)});
    QVERIFY(!other.start(1));
    QVERIFY(!other.sounding());
}

void TestSoundMix::soundsAddUpAndEnd()
{
    SoundMix mix({clip(50, 20000), clip(30, -7)});
    QVERIFY(mix.start(0));
    QVERIFY(mix.start(0));
    QVERIFY(mix.start(1));
    QVERIFY(mix.sounding());
    std::vector<qint16> out(80, 123);
    mix.mix(out.data(), 40);
    // 20000 + 20000 - 7 is held within 16 bits.
    QCOMPARE(out[0], qint16(32767));
    mix.mix(out.data() + 40, 40);
    QCOMPARE(out[35], qint16(32767));
    QCOMPARE(out[45], qint16(32767));
    // Past the end of every sound: silence, and nothing sounds.
    QVERIFY(std::all_of(out.begin() + 50, out.end(), [](qint16 s) { return s == 0; }));
    QVERIFY(!mix.sounding());
    const SoundClip negative = clip(10, -30000);
    SoundMix low({negative});
    QVERIFY(low.start(0));
    QVERIFY(low.start(0));
    low.mix(out.data(), 10);
    QCOMPARE(out[0], qint16(-32768));
}

QTEST_GUILESS_MAIN(TestSoundMix)
#include "tst_sound_mix.moc"
