// Ctrl+V never makes the game wait on the clipboard's owner or on a large
// picture, says why whenever it cannot take what was copied, and never
// loses the picture pasted before.
#include "main_window/frm_main.h"
#include "main_window/mod_main.h"
#include "support/test_pictures.h"
#include "support/test_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QRandomGenerator>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Presses Ctrl+V and lets its command run; what it pastes may still be on
// its way.
void pressCtrlV(FrmMain &frm, RecordingPlatform &platform)
{
    platform.keys.press(Platform::KeyControl);
    platform.keys.press(Platform::KeyV);
    frm.TimerHotKey_Timer();
    platform.keys.releaseAll();
    QCoreApplication::processEvents();
}

void copyData(const QByteArray &data, const QString &format = QStringLiteral("image/png"))
{
    auto *mime = new QMimeData;
    mime->setData(format, data);
    QGuiApplication::clipboard()->setMimeData(mime);
}

void copyFiles(const QStringList &paths)
{
    auto *mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    mime->setUrls(urls);
    QGuiApplication::clipboard()->setMimeData(mime);
}

QByteArray noisePng(QSize size, quint32 seed)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = 0xFF000000u | (random.generate() & 0xFFFFFFu);
    }
    return Encoded(image, "PNG");
}

void put32be(QByteArray &b, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (24 - 8 * i));
}

quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A one-pixel PNG whose header claims size: what it claims alone refuses it.
QByteArray pngClaiming(QSize size)
{
    QByteArray png = EncodedPicture("PNG", QSize(1, 1));
    put32be(png, 16, quint32(size.width()));
    put32be(png, 20, quint32(size.height()));
    put32be(png, 29, crc32(png.mid(12, 17)));
    return png;
}

struct DataHome {
    explicit DataHome(const TestEnvironment &env)
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(env.dir() + QStringLiteral("/data")));
    }
    ~DataHome() { qunsetenv("XDG_DATA_HOME"); }
};

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestPaste : public QObject {
    Q_OBJECT
private slots:
    // First: a photograph pasted before any other picture was read.
    void largePhotographPastesOnAFreshStart();
    void largePhotographPastesAfterAnother();
    void refused_data();
    void refused();
    void fullDiskKeepsTheLastPastedPicture();
    void silentOwnerBlocksNothing();
    void laterCommandWins_data();
    void laterCommandWins();
    void pastedPictureIsThePlayersAlone();
};

namespace {
// 48 and 24 megapixels.
const QSize Photo48(8000, 6000);
const QSize Photo24(6000, 4000);

void pastesWhole(QSize size)
{
    TestEnvironment env;
    const DataHome data(env);
    FrmMain frm;
    StartPlaying(frm);
    // TIFF is decoded whole before it is fitted, so the whole picture must
    // fit within the reader's allocation limit.
    copyData(EncodedPicture("TIFF", size), QStringLiteral("image/tiff"));
    pressCtrlV(frm, env.platform());
    QTRY_COMPARE_WITH_TIMEOUT(frm.picturesUnderWay, 0, 60000);
    QVERIFY2(env.platform().messages.isEmpty(), qPrintable(env.platform().messages.join(QLatin1Char('\n'))));
    QCOMPARE(frm.picturePath, PastedPicturePath());
    QCOMPARE(frm.SourcePictureOrigin.fullSize, size);
}
} // namespace

// Whether a large picture can be read must not depend on what was read
// before it in the same run.
void TestPaste::largePhotographPastesOnAFreshStart()
{
    pastesWhole(Photo48);
}

void TestPaste::largePhotographPastesAfterAnother()
{
    pastesWhole(Photo24);
    pastesWhole(Photo48);
}

void TestPaste::refused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("told");
    // clang-format off
    QTest::newRow("1000 copied files")          << "files"   << "در کلیپ‌بورد \u20681000\u2069 پرونده کپی شده است";
    QTest::newRow("20000 x 20000 PNG")          << "huge"    << "بیش از \u2068100\u2069 میلیون پیکسل";
    QTest::newRow("damaged picture data")       << "damaged" << "آسیب‌دیده یا ناقص";
    QTest::newRow("data that is no picture")    << "text"    << "در قالب تصویر نیست";
    QTest::newRow("a copied damaged file")      << "file"    << "به‌عنوان تصویر باز نشد: \u2068تصویر آسیب‌دیده";
    QTest::newRow("the owner does not answer")  << "silent"  << "پاسخ نمی‌دهد";
    // clang-format on
}

void TestPaste::refused()
{
    QFETCH(QString, kind);
    QFETCH(QString, told);
    TestEnvironment env;
    const DataHome data(env);
    FrmMain frm;
    StartPlaying(frm);
    const QByteArray cut = noisePng(QSize(200, 200), 7).left(3000);
    if (kind == QLatin1String("files")) {
        QStringList paths;
        for (int i = 0; i < 1000; ++i)
            paths << env.dir() + QStringLiteral("/copied-%1.png").arg(i);
        copyFiles(paths);
    } else if (kind == QLatin1String("huge")) {
        copyData(pngClaiming(QSize(20000, 20000)));
    } else if (kind == QLatin1String("damaged")) {
        copyData(cut);
    } else if (kind == QLatin1String("text")) {
        copyData("this is no picture", QStringLiteral("image/png"));
    } else if (kind == QLatin1String("file")) {
        copyFiles({env.file(QStringLiteral("cut.png"), cut)});
    } else {
        ClipboardContent silent;
        silent.kind = ClipboardContent::Kind::NoAnswer;
        env.platform().clipboardAnswer = silent;
    }

    pressCtrlV(frm, env.platform());
    QTRY_COMPARE(frm.picturesUnderWay, 0);

    QCOMPARE(env.platform().messages.size(), 1);
    QVERIFY2(env.platform().messages.constFirst().contains(told), qPrintable(env.platform().messages.constFirst()));
    // The game goes on as it was.
    QVERIFY(frm.picturePath.isEmpty());
    QVERIFY(frm.session.clockRunning());
    QVERIFY2(frm.session.seconds() >= 37,
             qPrintable(QString::number(frm.session.seconds()))); // goes on, never back to 0
    QVERIFY(!QFile::exists(PastedPicturePath()));
}

// A disk too full for the new picture: the one pasted before stays, byte
// for byte, on the board and on disk, and the player is told.
void TestPaste::fullDiskKeepsTheLastPastedPicture()
{
    TestEnvironment env;
    const DataHome data(env);
    FrmMain frm;
    StartPlaying(frm);
    copyData(EncodedPicture("PNG", QSize(120, 90)));
    pressCtrlV(frm, env.platform());
    QTRY_COMPARE(frm.picturesUnderWay, 0);
    QCOMPARE(frm.picturePath, PastedPicturePath());
    const QByteArray before = contentsOf(PastedPicturePath());
    QVERIFY(!before.isEmpty());

    // A file size limit cuts writes short as a full disk does, for root too.
    const QByteArray large = noisePng(QSize(200, 200), 11);
    QVERIFY(large.size() > 3 * before.size());
    rlimit sizeLimit{};
    ::getrlimit(RLIMIT_FSIZE, &sizeLimit);
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = sizeLimit;
    tight.rlim_cur = rlim_t(2 * before.size());
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    auto unlimit = qScopeGuard([&] { ::setrlimit(RLIMIT_FSIZE, &sizeLimit); });
    copyData(large);
    pressCtrlV(frm, env.platform());
    QTRY_COMPARE(frm.picturesUnderWay, 0);
    unlimit.dismiss();
    ::setrlimit(RLIMIT_FSIZE, &sizeLimit);

    QCOMPARE(env.platform().messages.size(), 1);
    QVERIFY2(env.platform().messages.constFirst().contains(QStringLiteral("ذخیره نمی‌شود")),
             qPrintable(env.platform().messages.constFirst()));
    QCOMPARE(contentsOf(PastedPicturePath()), before);
    QCOMPARE(frm.SourcePicture.size(), QSize(120, 90));
    QCOMPARE(frm.picturePath, PastedPicturePath());
    QVERIFY(frm.close());
    QVERIFY(env.storedSettings().contains(QStringLiteral("LastImage=") + PastedPicturePath()));
}

// An owner that never answers: the game plays on and ends on request, with
// the last picture stored.
void TestPaste::silentOwnerBlocksNothing()
{
    TestEnvironment env;
    const DataHome data(env);
    const QString picture = env.file(QStringLiteral("mine.png"), EncodedPicture("PNG", QSize(300, 200)));
    FrmMain frm;
    StartPlaying(frm);
    env.platform().clipboardSilent = true;
    pressCtrlV(frm, env.platform());
    QCOMPARE(env.platform().clipboardFetches, 1);
    QCOMPARE(frm.picturesUnderWay, 1);

    env.platform().dialogAnswers.enqueue(picture);
    frm.imgOpen_Click();
    QTRY_COMPARE_WITH_TIMEOUT(frm.picturePath, picture, 30000);
    frm.imgRandom_Click();
    QVERIFY(frm.session.clockRunning());
    QVERIFY(frm.close());
    QCOMPARE(env.platform().endProcessCalls, 1);
    QVERIFY(env.storedSettings().contains(QStringLiteral("LastImage=") + picture));
}

void TestPaste::laterCommandWins_data()
{
    QTest::addColumn<QString>("later");
    QTest::newRow("a picture opened") << "open";
    QTest::newRow("a shuffle") << "shuffle";
    QTest::newRow("another paste") << "paste";
}

// A paste still on its way gives way to what the player did after it: it
// lands nowhere and writes nothing.
void TestPaste::laterCommandWins()
{
    QFETCH(QString, later);
    TestEnvironment env;
    const DataHome data(env);
    const QString picture = env.file(QStringLiteral("mine.png"), EncodedPicture("PNG", QSize(300, 200)));
    FrmMain frm;
    StartPlaying(frm);
    copyData(EncodedPicture("PNG", QSize(320, 240)));
    env.platform().clipboardSilent = true;
    pressCtrlV(frm, env.platform());
    QCOMPARE(frm.picturesUnderWay, 1);
    env.platform().clipboardSilent = false;

    if (later == QLatin1String("open")) {
        env.platform().dialogAnswers.enqueue(picture);
        frm.imgOpen_Click();
        QTRY_COMPARE_WITH_TIMEOUT(frm.picturesUnderWay, 1, 30000);
    } else if (later == QLatin1String("shuffle")) {
        frm.imgRandom_Click();
    } else {
        copyFiles({picture});
        pressCtrlV(frm, env.platform());
        QTRY_COMPARE(frm.picturesUnderWay, 1);
        copyData(EncodedPicture("PNG", QSize(320, 240)));
    }
    // The first paste's clipboard answers only now.
    env.platform().answerHeldClipboardFetches();
    QTRY_COMPARE(frm.picturesUnderWay, 0);

    QVERIFY(env.platform().messages.isEmpty());
    QVERIFY(!QFile::exists(PastedPicturePath()));
    if (later == QLatin1String("shuffle")) {
        QVERIFY(frm.picturePath.isEmpty());
        QVERIFY(frm.session.clockRunning());
    } else {
        QCOMPARE(frm.picturePath, picture);
        QCOMPARE(frm.SourcePicture.size(), QSize(300, 200));
    }
}

// The pasted picture is a copy of the player's picture: readable by its
// owner alone, as the kept board picture is.
void TestPaste::pastedPictureIsThePlayersAlone()
{
    TestEnvironment env;
    const DataHome data(env);
    FrmMain frm;
    StartPlaying(frm);
    copyData(EncodedPicture("PNG", QSize(320, 240)));
    pressCtrlV(frm, env.platform());
    QTRY_COMPARE_WITH_TIMEOUT(frm.picturesUnderWay, 0, 30000);
    QCOMPARE(frm.picturePath, PastedPicturePath());
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(PastedPicturePath()).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
}

QTEST_MAIN(TestPaste)
#include "tst_paste.moc"
