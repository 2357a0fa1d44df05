// Hostile picture files through both ways a picture reaches the board: the
// open command and the reopening of the last picture at start-up. The corpus
// is made here at run time: damaged, lying, empty and random files under
// every accepted extension, and things that are not files at all.
#include "board/board_text.h"
#include "board/random_source.h"
#include "main_window/frm_main.h"
#include "records/kept_game_file.h"
#include "settings/settings_store.h"
#include "support/test_files.h"
#include "support/test_pictures.h"
#include "support/test_support.h"

#include <QImageReader>
#include <QImageWriter>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

// What the game makes of a file.
enum Outcome {
    Refused, // the open command leaves the game and shows a message; start-up keeps the built-in picture
    Opens,   // the picture replaces the board's
};

enum Special { RegularFile, Directory, Fifo, SymlinkLoop, Device };

const QString Ordered = QStringLiteral("0* 1* 2* / 3* 4* 5* / 6* 7* 8*");
const QSize BuiltInSize(800, 600);

// A case that runs longer than this has hung: the process ends with the
// case's name rather than waiting for the test runner's own limit.
constexpr std::chrono::seconds HangLimit(20);
// Every case together stays far below this peak of resident memory; a
// picture allowed to decode at its header's word would pass it at once.
constexpr qint64 MemoryLimitKiB = 1536 * 1024;

class Watchdog {
public:
    explicit Watchdog(const QByteArray &name) : name_(name), thread_([this] { watch(); }) {}
    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    void watch()
    {
        std::unique_lock lock(mutex_);
        if (!wake_.wait_for(lock, HangLimit, [this] { return done_; })) {
            std::fprintf(stderr, "FAIL: case \"%s\" still running after %lld s: it hangs\n", name_.constData(),
                         static_cast<long long>(HangLimit.count()));
            std::fflush(stderr);
            std::_Exit(3);
        }
    }

    QByteArray name_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

qint64 peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

void put16be(QByteArray &b, int at, quint32 v)
{
    b[at] = char((v >> 8) & 0xff);
    b[at + 1] = char(v & 0xff);
}

// Noise compresses badly, so the pixel data of every format is long enough
// to be cut at several places.
QImage noise(QSize size, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(random.bounded(256), random.bounded(256), random.bounded(256)));
    return image;
}

// 128-colour noise: every code is one byte, so the file's size is known
// from its pixels.
QByteArray gifNoise(QSize size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray colours;
    for (int i = 0; i < 128 * 3; ++i)
        colours += char(random.bounded(256));
    QByteArray indices;
    const int pixels = size.width() * size.height();
    for (int i = 0; i < pixels; ++i)
        indices += char(random.bounded(128));
    return Gif128(size, colours, QByteArray(), indices);
}

QByteArray validPicture(const QString &format)
{
    const QImage picture = noise(QSize(96, 72), 7);
    if (format == QLatin1String("gif"))
        return gifNoise(QSize(96, 72), 7);
    return Encoded(picture, format == QLatin1String("jpg") ? "JPG" : format.toUpper().toLatin1().constData());
}

QByteArray progressiveJpeg()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    if (!writer.write(noise(QSize(96, 72), 8)))
        qFatal("cannot encode a progressive JPEG");
    return bytes;
}

// The same pictures with headers that claim width x height pixels: the
// pixel data stays small, only the claim is huge.
QByteArray claiming(const QString &format, int width, int height)
{
    QByteArray b = validPicture(format);
    if (format == QLatin1String("bmp")) {
        put32le(b, 18, quint32(width));
        put32le(b, 22, quint32(height));
    } else if (format == QLatin1String("jpg")) {
        const qsizetype sof = b.indexOf("\xff\xc0");
        Q_ASSERT(sof > 0);
        put16be(b, int(sof) + 5, quint32(height));
        put16be(b, int(sof) + 7, quint32(width));
    } else if (format == QLatin1String("gif")) {
        put16le(b, 6, quint32(width));
        put16le(b, 8, quint32(height));
        const int descriptor = 13 + 128 * 3;
        put16le(b, descriptor + 5, quint32(width));
        put16le(b, descriptor + 7, quint32(height));
    } else { // ico: the entry's bytes say 256, the bitmap inside says the rest
        b[6] = 0;
        b[7] = 0;
        const int bitmap = int(qFromLittleEndian<quint32>(b.constData() + 18));
        put32le(b, bitmap + 4, quint32(width));
        put32le(b, bitmap + 8, quint32(height) * 2); // colour rows and mask rows
    }
    return b;
}

// An icon directory of count entries that all point at one small bitmap,
// or that each claim a huge bitmap.
QByteArray icoWithEntries(int count, bool huge)
{
    const QByteArray single = Encoded(noise(QSize(32, 32), 3), "ICO");
    const int bitmapOffset = int(qFromLittleEndian<quint32>(single.constData() + 18));
    QByteArray bitmap = single.mid(bitmapOffset);
    if (huge) {
        put32le(bitmap, 4, 30000);
        put32le(bitmap, 8, 60000);
    }
    // An entry's width and height bytes of 0 stand for 256 and leave the
    // bitmap's own header to tell the size.
    QByteArray b(6, '\0');
    put16le(b, 2, 1);
    put16le(b, 4, quint32(count));
    const int dataAt = 6 + 16 * count;
    for (int i = 0; i < count; ++i) {
        QByteArray entry = single.mid(6, 16);
        put32le(entry, 12, quint32(dataAt));
        if (huge) {
            entry[0] = 0;
            entry[1] = 0;
        }
        b += entry;
    }
    b += bitmap;
    return b;
}

} // namespace

class TestHostilePictures : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void bothEntries_data();
    void bothEntries();
    void cleanupTestCase();

private:
    int tried_ = 0;
    int opened_ = 0;
};

void TestHostilePictures::initTestCase()
{
    // The corpus leans on the encoders being there.
    for (const char *format : {"bmp", "jpeg", "gif", "ico"})
        QVERIFY2(QImageReader::supportedImageFormats().contains(format), format);
}

void TestHostilePictures::bothEntries_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("special");
    QTest::addColumn<int>("outcome");

    const QStringList formats = {QStringLiteral("bmp"), QStringLiteral("jpg"), QStringLiteral("gif"),
                                 QStringLiteral("ico")};
    for (const QString &format : formats) {
        const QByteArray good = validPicture(format);
        const QString file = QStringLiteral("picture.") + format;
        // The reference: the same file whole opens.
        QTest::addRow("%s whole", qPrintable(format)) << file << good << int(RegularFile) << int(Opens);
        // Cut anywhere, the file is refused: inside the header nothing can
        // be decoded, and a picture missing its end is not the player's.
        for (int cut : {3, 12, 40}) {
            QTest::addRow("%s cut at %d", qPrintable(format), cut)
                << file << good.left(cut) << int(RegularFile) << int(Refused);
        }
        for (qsizetype cut : {good.size() / 3, good.size() / 2, good.size() - 2}) {
            QTest::addRow("%s cut at %lld of %lld", qPrintable(format), qlonglong(cut), qlonglong(good.size()))
                << file << good.left(cut) << int(RegularFile) << int(Refused);
        }
        for (int side : {10000, 30000, 65535}) {
            QTest::addRow("%s claims %d x %d", qPrintable(format), side, side)
                << file << claiming(format, side, side) << int(RegularFile) << int(Refused);
        }
    }
    const QStringList extensions = {QStringLiteral("bmp"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                    QStringLiteral("gif"), QStringLiteral("ico")};
    quint32 seed = 11;
    for (const QString &extension : extensions) {
        QTest::addRow("zero bytes .%s", qPrintable(extension))
            << QStringLiteral("empty.") + extension << QByteArray() << int(RegularFile) << int(Refused);
        for (int size : {1, 64, 65536}) {
            // clang-format off
            QTest::addRow("%d random bytes .%s", size, qPrintable(extension))
                << QStringLiteral("random.") + extension << RandomBytes(size, seed++) << int(RegularFile)
                << int(Refused);
            // clang-format on
        }
    }
    // What follows a JPEG's end is not part of it (phones append a video).
    // clang-format off
    QTest::newRow("jpg with data after its end") << QStringLiteral("motion.jpg")
                                                 << validPicture(QStringLiteral("jpg")) + RandomBytes(100000, 99)
                                                 << int(RegularFile) << int(Opens);
    QTest::newRow("progressive jpg") << QStringLiteral("progressive.jpg") << progressiveJpeg()
                                     << int(RegularFile) << int(Opens);
    QTest::newRow("progressive jpg cut") << QStringLiteral("progressive.jpg") << progressiveJpeg().chopped(300)
                                         << int(RegularFile) << int(Refused);
    // The content decides the format, not the name.
    QTest::newRow("png named .jpg") << QStringLiteral("png.jpg") << Encoded(noise(QSize(50, 40), 5), "PNG")
                                    << int(RegularFile) << int(Opens);
    QTest::newRow("text named .jpg") << QStringLiteral("notes.jpg")
                                     << QByteArray("Dear diary,\nthis is not a picture.\n").repeated(40)
                                     << int(RegularFile) << int(Refused);
    QTest::newRow("directory x.jpg") << QStringLiteral("x.jpg") << QByteArray() << int(Directory) << int(Refused);
    QTest::newRow("fifo x.gif") << QStringLiteral("x.gif") << QByteArray() << int(Fifo) << int(Refused);
    QTest::newRow("symbolic link loop") << QStringLiteral("loop.jpg") << QByteArray() << int(SymlinkLoop)
                                        << int(Refused);
    QTest::newRow("/dev/zero") << QStringLiteral("/dev/zero") << QByteArray() << int(Device) << int(Refused);
    QTest::newRow("ico with 200 entries") << QStringLiteral("many.ico") << icoWithEntries(200, false)
                                          << int(RegularFile) << int(Opens);
    QTest::newRow("ico with 65535 huge entries") << QStringLiteral("huge.ico") << icoWithEntries(65535, true)
                                                 << int(RegularFile) << int(Refused);
    // clang-format on
}

void TestHostilePictures::bothEntries()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, special);
    QFETCH(int, outcome);
    const Watchdog watchdog(QTest::currentDataTag());
    ++tried_;

    TestEnvironment env;
    QString path;
    switch (special) {
    case RegularFile: path = env.file(name, bytes); break;
    case Directory:
        path = env.dir() + QLatin1Char('/') + name;
        QVERIFY(QDir().mkpath(path));
        break;
    case Fifo:
        // Nobody ever writes to it: a read would wait for ever.
        path = env.dir() + QLatin1Char('/') + name;
        if (!HasNamedPipes())
            QSKIP("this system has no named pipes in its file system");
        QVERIFY(MakeNamedPipe(path));
        break;
    case SymlinkLoop: {
        path = env.dir() + QLatin1Char('/') + name;
        const QString other = env.dir() + QStringLiteral("/loop-back.jpg");
        QVERIFY(QFile::link(other, path));
        QVERIFY(QFile::link(path, other));
        break;
    }
    case Device: path = name; break;
    }

    // The open command, in the middle of a game.
    bool openedByCommand = false;
    {
        FrmMain frm;
        StartPlaying(frm);
        const QString boardBefore = BoardText(frm.board);
        frm.picturePath = QStringLiteral("/earlier/picture.jpg");
        env.platform().dialogAnswers.enqueue(path);
        frm.imgOpen_Click();
        QTRY_COMPARE_WITH_TIMEOUT(frm.picturesUnderWay, 0, 30000);

        openedByCommand = frm.picturePath == path;
        if (outcome == Opens)
            QVERIFY2(openedByCommand, qPrintable(env.platform().messages.value(0)));
        if (outcome == Refused)
            QVERIFY2(!openedByCommand, "a refused file became the picture");
        if (openedByCommand) {
            QVERIFY(env.platform().messages.isEmpty());
            QCOMPARE(BoardText(frm.board), Ordered);
            QVERIFY(!frm.session.clockRunning());
            QCOMPARE(frm.session.seconds(), qint64(0));
            QVERIFY(!frm.SourcePicture.isNull());
            QVERIFY(frm.SourcePicture.width() <= 256 && frm.SourcePicture.height() <= 256);
        } else {
            QCOMPARE(env.platform().messages.size(), 1);
            QVERIFY(
                env.platform().messages.first().contains(QStringLiteral("به‌عنوان تصویر باز نشد")));
            QCOMPARE(BoardText(frm.board), boardBefore);
            QCOMPARE(frm.picturePath, QStringLiteral("/earlier/picture.jpg"));
            QVERIFY(frm.session.clockRunning());
            QVERIFY2(frm.session.seconds() >= 37,
                     qPrintable(QString::number(frm.session.seconds()))); // goes on, never back to 0
            QCOMPARE(frm.session.moves(), qint64(2));
            QCOMPARE(frm.SourcePicture.size(), BuiltInSize);
        }
    }

    // The reopening at start-up, which a game left unfinished (the one the
    // refused picture did not end) would take the place of.
    QFile::remove(KeptGameFilePath());
    WriteSetting(QString::fromLatin1(SettingKey::OpenLastImage), QStringLiteral("1"));
    WriteSetting(QString::fromLatin1(SettingKey::LastImage), path);
    {
        FrmMain frm;
        frm.startUp();
        const bool reopened = frm.picturePath == path;
        // A damaged file goes the same way through both entries.
        QCOMPARE(reopened, openedByCommand);
        QCOMPARE(BoardText(frm.board), Ordered);
        if (reopened) {
            QVERIFY(frm.SourcePicture.width() <= 256 && frm.SourcePicture.height() <= 256);
        } else {
            QCOMPARE(frm.picturePath, QString());
            QCOMPARE(frm.SourcePicture.size(), BuiltInSize);
            QCOMPARE(frm.board.picMainPicture().size(), BuiltInSize);
        }
        frm.close();
        // A refused picture is forgotten at exit, so the next start does not
        // try it again.
        QCOMPARE(ReadSetting(QString::fromLatin1(SettingKey::LastImage)), reopened ? path : QString());
    }
    opened_ += openedByCommand ? 1 : 0;

    const qint64 peak = peakResidentKiB();
    QVERIFY2(peak < MemoryLimitKiB, qPrintable(QStringLiteral("peak resident memory %1 MiB").arg(peak / 1024)));
}

void TestHostilePictures::cleanupTestCase()
{
    qInfo("%d hostile pictures tried through both entries, %d of them opened; peak resident memory %lld MiB", tried_,
          opened_, peakResidentKiB() / 1024);
}

QTEST_MAIN(TestHostilePictures)
#include "tst_hostile_pictures.moc"
