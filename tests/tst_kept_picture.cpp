// The board's picture of the last photograph, kept between starts: read
// back only when it is exactly what decoding the photograph would give.
#include "board/records.h"
#include "main_window/frm_main.h"
#include "main_window/mod_main.h"
#include "pictures/kept_picture.h"
#include "pictures/picture_read_ahead.h"
#include "support/test_pictures.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QThreadPool>
#include <QtTest>

namespace {

// A photograph of noise, so that reducing it is no mere copy. At its
// default size it is read at 533 x 400 for this fit (1066 x 800 at twice the
// density); the window on its 1920 x 1080 screen reads 1600 x 1200 smaller.
const BoardFit Fit{6000, 9000, 1};

QByteArray NoisePhoto(QSize size = QSize(1200, 900))
{
    const QByteArray noise = RandomBytes(size.width() * size.height() * 4, 11);
    return Encoded(
        QImage(reinterpret_cast<const uchar *>(noise.constData()), size.width(), size.height(), QImage::Format_RGB32),
        "JPEG");
}

QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestKeptPicture : public QObject {
    Q_OBJECT
private slots:
    void readsBackAsDecoded();
    void anythingAmissMeansNothingKept_data();
    void anythingAmissMeansNothingKept();
    void keptOnlyWhatTheNextStartReopens_data();
    void keptOnlyWhatTheNextStartReopens();
    void nextStartTakesTheKeptPicture();
    void aLinkInItsPlaceIsReplaced();
};

// Kept from a decoding, read back: the same pixels, sizes, density and
// content key, and the photograph's bytes kept for a later fit.
void TestKeptPicture::readsBackAsDecoded()
{
    TestEnvironment env;
    const QByteArray photo = NoisePhoto();
    const QString path = env.file(QStringLiteral("photo.jpg"), photo);
    const BoardPictureRead decoded = ReadBoardPictureFor(Fit, path);
    QVERIFY2(!decoded.picture.isNull(), qPrintable(decoded.why));
    QCOMPARE(decoded.picture.size(), QSize(533, 400));
    QVERIFY(!ReadKeptBoardPictureFor(Fit, photo));

    const KeptPictureKey key{RecordPicture::ContentKey(photo), photo.size(), QSize(1200, 900), QSize(533, 400), 1};
    QVERIFY(KeepPicture(KeptPicturePath(), key, decoded.picture));
    QVERIFY(KeptPicturePath().startsWith(env.cacheHome() + QLatin1Char('/')));
#ifdef Q_OS_UNIX
    // A copy of the player's picture: theirs alone to read.
    QCOMPARE(QFile::permissions(KeptPicturePath()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
    // Kept already: not written again.
    QVERIFY(!KeepPicture(KeptPicturePath(), key, decoded.picture));

    const std::optional<BoardPictureRead> kept = ReadKeptBoardPictureFor(Fit, photo);
    QVERIFY(kept);
    QCOMPARE(kept->picture, decoded.picture);
    QCOMPARE(kept->picture.devicePixelRatio(), decoded.picture.devicePixelRatio());
    QCOMPARE(kept->origin.fullSize, QSize(1200, 900));
    QCOMPARE(kept->origin.readSize, QSize(533, 400));
    QCOMPARE(kept->origin.key, kept->picture.cacheKey());
    QCOMPARE(kept->origin.data, photo);
    QCOMPARE(kept->origin.contentKey.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    QCOMPARE(kept->origin.contentKey.get(), RecordPicture::ContentKey(photo));

    // At twice the density the same photograph is read at another size.
    const BoardPictureRead dense = ReadBoardPictureFor(BoardFit{6000, 9000, 2}, path);
    QVERIFY(!ReadKeptBoardPictureFor(BoardFit{6000, 9000, 2}, photo));
    QVERIFY(KeepPicture(KeptPicturePath(), {key.contentKey, key.dataSize, QSize(1200, 900), dense.origin.readSize, 2},
                        dense.picture));
    const std::optional<BoardPictureRead> keptDense = ReadKeptBoardPictureFor(BoardFit{6000, 9000, 2}, photo);
    QVERIFY(keptDense);
    QCOMPARE(keptDense->picture, dense.picture);
    QCOMPARE(keptDense->picture.devicePixelRatio(), 2.0);
    QVERIFY(!ReadKeptBoardPictureFor(Fit, photo));
}

// Whatever differs from what would be decoded now, and whatever is wrong
// with the file, leaves the photograph to be decoded.
void TestKeptPicture::anythingAmissMeansNothingKept_data()
{
    QTest::addColumn<QString>("how");
    for (const char *how : {"other bytes of the same length", "bytes added", "smaller screen", "denser screen",
                            "cut short", "a byte more", "another file's", "another version", "empty", "header only",
                            "a folder in its place", "read for another size"})
        QTest::newRow(how) << QString::fromLatin1(how);
}

void TestKeptPicture::anythingAmissMeansNothingKept()
{
    QFETCH(QString, how);
    TestEnvironment env;
    QByteArray photo = NoisePhoto();
    const BoardPictureRead decoded = ReadBoardPictureDataFor(Fit, photo);
    QVERIFY(!decoded.picture.isNull());
    const QString kept = KeptPicturePath();
    QVERIFY(KeepPicture(kept, {RecordPicture::ContentKey(photo), photo.size(), QSize(1200, 900), QSize(533, 400), 1},
                        decoded.picture));
    QVERIFY(ReadKeptBoardPictureFor(Fit, photo));
    QByteArray file = FileBytes(kept);
    BoardFit fit = Fit;
    if (how == QLatin1String("other bytes of the same length"))
        photo[photo.size() / 2] = char(photo[photo.size() / 2] ^ 0x55);
    else if (how == QLatin1String("bytes added"))
        photo += "x";
    else if (how == QLatin1String("smaller screen"))
        fit.windowHeight = 4500;
    else if (how == QLatin1String("denser screen"))
        fit.density = 1.25;
    else if (how == QLatin1String("cut short"))
        file.chop(1);
    else if (how == QLatin1String("a byte more"))
        file += '\0';
    else if (how == QLatin1String("another file's"))
        file[0] = 'X';
    else if (how == QLatin1String("another version"))
        file[7] = char(file[7] + 1); // the version follows the four bytes of the mark, big-endian
    else if (how == QLatin1String("empty"))
        file.clear();
    else if (how == QLatin1String("header only"))
        file.truncate(file.size() - 533 * 400 * 4);
    if (how == QLatin1String("a folder in its place")) {
        QVERIFY(QFile::remove(kept));
        QVERIFY(QDir().mkpath(kept));
    } else if (how == QLatin1String("read for another size")) {
        // Kept whole, but at a size this fit does not give.
        QVERIFY(QFile::remove(kept));
        QImage taller(533, 401, QImage::Format_RGB32);
        taller.fill(Qt::red);
        QVERIFY(KeepPicture(
            kept, {RecordPicture::ContentKey(photo), photo.size(), QSize(1200, 900), QSize(533, 401), 1}, taller));
    } else {
        WriteBytes(kept, file);
    }
    QVERIFY(!ReadKeptBoardPictureFor(fit, photo));
}

// The window keeps a JPEG read at a reduced size, and only while it reopens
// its last picture at a start.
void TestKeptPicture::keptOnlyWhatTheNextStartReopens_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<QByteArray>("reopen");
    QTest::addColumn<bool>("kept");
    const QByteArray photo = NoisePhoto(QSize(1600, 1200));
    QTest::newRow("large JPEG") << photo << QByteArray("1") << true;
    QTest::newRow("not reopened") << photo << QByteArray("0") << false;
    QTest::newRow("small JPEG") << EncodedPicture("JPG", QSize(40, 30)) << QByteArray("1") << false;
    QTest::newRow("large PNG") << EncodedPicture("PNG", QSize(3000, 2000)) << QByteArray("1") << false;
}

void TestKeptPicture::keptOnlyWhatTheNextStartReopens()
{
    QFETCH(QByteArray, picture);
    QFETCH(QByteArray, reopen);
    QFETCH(bool, kept);
    TestEnvironment env;
    env.writeSettingsFile("[Settings]\nInstalled=1\n2.6=1\nOpenLastImage=" + reopen + "\n");
    FrmMain frm;
    frm.startUp();
    QVERIFY(!KeepBoardPicture(frm)); // the built-in picture
    OpenImageFile(frm, env.file(QStringLiteral("picture"), picture));
    QTRY_COMPARE_WITH_TIMEOUT(frm.picturesUnderWay, 0, 30000);
    QVERIFY(!frm.picturePath.isEmpty());
    // A moment after the picture landed, the window keeps it by itself.
    if (kept) {
        QTRY_VERIFY_WITH_TIMEOUT(KeptPictureKeyIn(KeptPicturePath()), 30000);
        QCOMPARE(KeptPictureKeyIn(KeptPicturePath())->readSize, frm.SourcePicture.size());
    }
    QCOMPARE(KeepBoardPicture(frm), kept);
    // Nothing written once the fixture's folder is gone.
    QThreadPool::globalInstance()->waitForDone();
}

// A start that reopens a kept photograph shows the kept pixels, and one
// that decodes it keeps what it decoded.
void TestKeptPicture::nextStartTakesTheKeptPicture()
{
    TestEnvironment env;
    const QByteArray photo = NoisePhoto(QSize(1600, 1200));
    const QString path = env.file(QStringLiteral("photo.jpg"), photo);
    env.writeSettingsFile("[Settings]\nInstalled=1\n2.6=1\nOpenLastImage=1\nLastImage=" + path.toUtf8() + "\n");
    QImage decoded;
    {
        FrmMain frm;
        frm.startUp();
        QTRY_COMPARE(frm.picturePath, path);
        decoded = frm.SourcePicture;
        QTRY_VERIFY_WITH_TIMEOUT(KeptPictureKeyIn(KeptPicturePath()), 30000);
    }
    const std::optional<KeptPictureKey> key = KeptPictureKeyIn(KeptPicturePath());
    QCOMPARE(key->readSize, decoded.size());
    QCOMPARE(key->contentKey, RecordPicture::ContentKey(photo));

    // Kept pixels that differ from the photograph's show that the start
    // read them rather than decoding it.
    QImage marked = decoded.copy();
    marked.setDevicePixelRatio(1);
    marked.fill(Qt::red);
    QVERIFY(QFile::remove(KeptPicturePath()));
    QVERIFY(KeepPicture(KeptPicturePath(), *key, marked));
    // As the program does before there is a window.
    PictureReadAhead::start(path);
    FrmMain frm;
    frm.startUp();
    QTRY_COMPARE(frm.picturePath, path);
    QCOMPARE(frm.SourcePicture.pixel(10, 10), QColor(Qt::red).rgb());
    QCOMPARE(frm.SourcePicture.devicePixelRatio(), decoded.devicePixelRatio());
    QCOMPARE(frm.recordPicture(), RecordPicture::ContentKey(photo));
    QThreadPool::globalInstance()->waitForDone();
}

// A symbolic link where the kept picture goes (a cache file no dotfile
// manager links) is replaced by the picture, never written through to
// wherever it points.
void TestKeptPicture::aLinkInItsPlaceIsReplaced()
{
#ifndef Q_OS_UNIX
    QSKIP("symbolic links are made here on Unix systems only");
#endif
    TestEnvironment env;
    const QByteArray photo = NoisePhoto();
    const BoardPictureRead decoded = ReadBoardPictureDataFor(Fit, photo);
    QVERIFY(!decoded.picture.isNull());
    const QString elsewhere = env.file(QStringLiteral("elsewhere/a file of someone's"), "not to be touched");
    QVERIFY(QDir().mkpath(QFileInfo(KeptPicturePath()).path()));
    QVERIFY(QFile::link(elsewhere, KeptPicturePath()));

    QVERIFY(KeepPicture(KeptPicturePath(),
                        {RecordPicture::ContentKey(photo), photo.size(), QSize(1200, 900), QSize(533, 400), 1},
                        decoded.picture));
    QCOMPARE(FileBytes(elsewhere), QByteArray("not to be touched"));
    QVERIFY(!QFileInfo(KeptPicturePath()).isSymLink());
    QCOMPARE(QFile::permissions(KeptPicturePath()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QVERIFY(ReadKeptBoardPictureFor(Fit, photo));
}

QTEST_MAIN(TestKeptPicture)
#include "tst_kept_picture.moc"
