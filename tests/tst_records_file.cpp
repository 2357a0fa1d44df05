// The records of won games through the real game: which games count, what
// the completion window's records line says, the file they are kept in,
// and that file damaged, hostile or out of reach. A hang shows as this
// test's timeout.
#include "board/records.h"
#include "main_window/frm_main.h"
#include "main_window/mod_main.h"
#include "main_window/tile_widget.h"
#include "platform/system/files.h"
#include "records/kept_game_file.h"
#include "records/records_file.h"
#include "settings/settings_store.h"
#include "support/completion_watch.h"
#include "support/test_files.h"
#include "support/test_pictures.h"
#include "support/test_support.h"

#include <QtTest>

#ifdef Q_OS_UNIX
#include <QProcess>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const QString FirstRecord = QStringLiteral("نخستین رکورد");
const QString NewRecord = QStringLiteral("رکورد تازه!");

QString bestLine(int seconds, int moves)
{
    return QStringLiteral("بهترین: %1 ثانیه، %2 حرکت").arg(seconds).arg(moves);
}

// A shuffle that swaps tiles 1 and 2, then tile 1 with itself sixteen
// times: one swap wins.
std::deque<double> oneSwapShuffle(int lastTile)
{
    std::deque<double> draws{0.5 / lastTile, 1.5 / lastTile};
    while (draws.size() < 34)
        draws.push_back(0.5 / lastTile);
    return draws;
}

// Shuffles, lets seconds pass on the game clock and wins with one swap, as
// a player clicks; the line the completion window showed.
QString winGame(FrmMain &frm, int seconds)
{
    frm.setRandomSource(std::make_unique<ScriptedRandomSource>(oneSwapShuffle(frm.board.lastTile)));
    frm.imgRandom_Click();
    for (int i = 0; i < seconds; ++i)
        frm.session.tick();
    CompletionWatch watch(frm);
    QTest::mouseClick(frm.PicObjects[1], Qt::LeftButton);
    QTest::mouseClick(frm.PicObjects[2], Qt::LeftButton);
    if (watch.seen.size() != 1 || watch.seen.first().time != QString::number(seconds) + QStringLiteral(" Sec."))
        return QStringLiteral("(no completion window for this game)");
    return watch.seen.first().record;
}

// The completion window shown without a won game behind it.
QString completionLine(FrmMain &frm)
{
    CompletionWatch watch(frm);
    frm.ShowCompletion(frm.snapshot());
    return watch.seen.size() == 1 ? watch.seen.first().record : QStringLiteral("(no completion window)");
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The records as the file keeps them, its first line left out.
QByteArray recordLines(const QString &path)
{
    QByteArray text = contentsOf(path);
    return text.startsWith('#') ? text.mid(text.indexOf('\n') + 1) : text;
}

#ifdef Q_OS_UNIX
// Root writes through permissions: an immutable folder stands for a
// read-only one there, where the file system allows it.
bool makeReadOnly(const QString &path)
{
    if (::geteuid() != 0)
        return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    return QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
}

void undoReadOnly(const QString &path)
{
    if (::geteuid() == 0)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
    else
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
#endif

} // namespace

class TestRecordsFile : public QObject {
    Q_OBJECT
private slots:
    void wonTwiceTheSecondFaster();
    void onlyAWonShuffledGameCounts();
    void picturesAreKnownByTheirContent();
    void hostileFile_data();
    void hostileFile();
    void oversizedFilesAreNotRead_data();
    void oversizedFilesAreNotRead();
    void pastedPictureHasARecordOfItsOwn();
    void stalledFileHoldsUpNothing();
    void writersMergingTogetherKeepBoth();
};

// A 3 x 3 game with the built-in picture won twice, the second faster, then
// a slower one, then one after the next start of the game.
void TestRecordsFile::wonTwiceTheSecondFaster()
{
    TestEnvironment env;
    const QString path = RecordsFilePath();
    QVERIFY2(path.startsWith(env.dataHome()), qPrintable(path));
    {
        FrmMain frm;
        frm.startUp();
        QCOMPARE(frm.board.lastTile, 8);
        // Nothing is read or written before a game is won.
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(winGame(frm, 45), FirstRecord);
        QCOMPARE(recordLines(path), QByteArray("built-in Easy 45 1\n"));
        QCOMPARE(winGame(frm, 30), NewRecord);
        QCOMPARE(winGame(frm, 40), bestLine(30, 1));
        QCOMPARE(winGame(frm, 30), bestLine(30, 1));
        QVERIFY(frm.close());
    }
    QCOMPARE(contentsOf(path), QByteArray("# Tilvane: best seconds and fewest moves, per picture and level\n"
                                          "built-in Easy 30 1\n"));
    FrmMain again;
    again.startUp();
    QCOMPARE(winGame(again, 50), bestLine(30, 1));
    // Another level is another record.
    again.setLevel(Level::Hard);
    QCOMPARE(winGame(again, 200), FirstRecord);
    QCOMPARE(recordLines(path), QByteArray("built-in Easy 30 1\nbuilt-in Hard 200 1\n"));
    QVERIFY(env.platform().notices.isEmpty());
}

// A game that a new shuffle, a picture, a level change or quitting ends is
// never counted, nor a completion window that no shuffled game opened.
void TestRecordsFile::onlyAWonShuffledGameCounts()
{
    TestEnvironment env;
    const QString path = RecordsFilePath();
    const QString picture = env.file(QStringLiteral("p.png"), EncodedPicture("PNG", QSize(300, 300)));
    {
        FrmMain frm;
        frm.startUp();
        QCOMPARE(completionLine(frm), QString());

        frm.imgRandom_Click();
        frm.setLevel(Level::Normal);
        QCOMPARE(completionLine(frm), QString());

        frm.imgRandom_Click();
        OpenImageFile(frm, picture);
        QTRY_COMPARE_WITH_TIMEOUT(frm.picturesUnderWay, 0, 30000);
        QCOMPARE(completionLine(frm), QString());

        frm.imgRandom_Click();
        frm.imgRandom_Click();
        frm.imgRandom_Click();
        QVERIFY(frm.close());
    }
    QVERIFY(!QFileInfo::exists(path));
    // The game the close left unfinished would come back: this start is a
    // fresh one.
    QVERIFY(QFile::remove(KeptGameFilePath()));

    // The shuffled game counts once, however often its window is shown.
    FrmMain frm;
    frm.startUp();
    QCOMPARE(winGame(frm, 20), FirstRecord);
    QCOMPARE(completionLine(frm), QString());
    QCOMPARE(recordLines(path), QByteArray("built-in Easy 20 1\n"));
}

// A picture of the player's own is known by its bytes: a copy under another
// name shares its records, a changed file under the same name starts afresh.
void TestRecordsFile::picturesAreKnownByTheirContent()
{
    TestEnvironment env;
    const QByteArray red = EncodedPicture("PNG", QSize(300, 300), qRgb(200, 0, 0));
    const QByteArray blue = EncodedPicture("PNG", QSize(300, 300), qRgb(0, 0, 200));
    const QString photo = env.file(QStringLiteral("photo.png"), red);
    const QString copy = env.file(QStringLiteral("elsewhere/copy of photo.png"), red);
    FrmMain frm;
    frm.startUp();

    OpenImageFile(frm, photo);
    QTRY_COMPARE_WITH_TIMEOUT(frm.picturesUnderWay, 0, 30000);
    QCOMPARE(winGame(frm, 45), FirstRecord);
    OpenImageFile(frm, copy);
    QTRY_COMPARE_WITH_TIMEOUT(frm.picturesUnderWay, 0, 30000);
    QCOMPARE(winGame(frm, 50), bestLine(45, 1));
    QVERIFY(writeFile(photo, blue));
    OpenImageFile(frm, photo);
    QTRY_COMPARE_WITH_TIMEOUT(frm.picturesUnderWay, 0, 30000);
    QCOMPARE(winGame(frm, 60), FirstRecord);
    OpenImageFile(frm, copy);
    QTRY_COMPARE_WITH_TIMEOUT(frm.picturesUnderWay, 0, 30000);
    QCOMPARE(winGame(frm, 40), NewRecord);

    QList<QByteArray> expected{RecordPicture::ContentKey(red) + " Easy 40 1",
                               RecordPicture::ContentKey(blue) + " Easy 60 1"};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(recordLines(RecordsFilePath()), expected.join('\n') + '\n');
}

enum class Hostile {
    Text,           // the file holds the given bytes
    SparseGigabyte, // a gigabyte of nothing, without a line end
    Pipe,
    Folder,
    ReadOnlyFolder,
    UnreadableFile,
};

void TestRecordsFile::hostileFile_data()
{
    QTest::addColumn<Hostile>("kind");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("firstLine"); // the records line of the first game won, in 45 seconds
    QTest::addColumn<QByteArray>(
        "keptText");                     // the records after two games, the second in 20 seconds; null: file untouched
    QTest::addColumn<QString>("reason"); // in the notice; null: no notice

    const QByteArray after = "built-in Easy 20 1\n";
    QByteArray garbage = RandomBytes(10 << 20, 22);
    // clang-format off
    QTest::newRow("damaged: noise among the records")
        << Hostile::Text << "built-in Easy 30 1\n\x01\xff\xfe garbage\n" + QByteArray("built-in Ea\0sy 3 1\n", 19) + "built-in Hard 300 40\n"
        << bestLine(30, 1) << QByteArray("built-in Easy 20 1\nbuilt-in Hard 300 40\n") << QString();
    QTest::newRow("truncated in a number")
        << Hostile::Text << QByteArray("built-in Hard 300 40\nbuilt-in Easy 3")
        << FirstRecord << QByteArray("built-in Easy 20 1\nbuilt-in Hard 300 40\n") << QString();
    QTest::newRow("huge numbers")
        << Hostile::Text << QByteArray("built-in Easy 99999999999999999999999 1\nbuilt-in Easy 1 18446744073709551617\n")
        << FirstRecord << after << QString();
    QTest::newRow("negative numbers")
        << Hostile::Text << QByteArray("built-in Easy -5 1\nbuilt-in Easy 5 -1\nbuilt-in Easy -0 -0\n")
        << FirstRecord << after << QString();
    QTest::newRow("10 MB of garbage") << Hostile::Text << garbage << FirstRecord << after << QString();
    // Far over the bound: not read, nor cut to it and written back.
    QTest::newRow("a gigabyte of nothing") << Hostile::SparseGigabyte << QByteArray() << FirstRecord << QByteArray() << QCoreApplication::translate("Files", "%1 MB").arg(16);
#ifdef Q_OS_UNIX
    QTest::newRow("a pipe in its place") << Hostile::Pipe << QByteArray() << FirstRecord << QByteArray() << "یک پایپ هست";
    QTest::newRow("a folder in its place") << Hostile::Folder << QByteArray() << FirstRecord << QByteArray() << "یک پوشه هست";
    QTest::newRow("a read-only folder") << Hostile::ReadOnlyFolder << QByteArray() << FirstRecord << QByteArray() << "";
    if (::geteuid() != 0)
        QTest::newRow("a file it cannot read")
            << Hostile::UnreadableFile << QByteArray("built-in Easy 30 7\n") << FirstRecord << QByteArray() << "خوانده نمی‌شود";
#endif
    // clang-format on
}

// Whatever the file holds or whatever stands in its place, the game starts,
// plays and wins; it reads what records it can and keeps the run's records
// in memory when it cannot save them, telling the player once.
void TestRecordsFile::hostileFile()
{
    QFETCH(Hostile, kind);
    QFETCH(QByteArray, text);
    QFETCH(QString, firstLine);
    QFETCH(QByteArray, keptText);
    QFETCH(QString, reason);
    TestEnvironment env;
    const QString path = RecordsFilePath();
    const QString folder = QFileInfo(path).path();
    QVERIFY(QDir().mkpath(folder));
    QString readOnly;
    switch (kind) {
    case Hostile::Text: QVERIFY(writeFile(path, text)); break;
    case Hostile::SparseGigabyte: {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(1) << 30));
        break;
    }
#ifdef Q_OS_UNIX
    case Hostile::Pipe: QVERIFY(MakeNamedPipe(path)); break;
    case Hostile::Folder: QVERIFY(QDir().mkpath(path)); break;
    case Hostile::ReadOnlyFolder: readOnly = folder; break;
    case Hostile::UnreadableFile:
        QVERIFY(writeFile(path, text));
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        break;
    default: break;
#else
    default: QSKIP("no such file-system shape here");
#endif
    }
#ifdef Q_OS_UNIX
    if (!readOnly.isEmpty() && !makeReadOnly(readOnly))
        QSKIP("this file system cannot make a folder read-only for root");
    auto cleanup = qScopeGuard([&] {
        if (!readOnly.isEmpty())
            undoReadOnly(readOnly);
    });
#endif

    FrmMain frm;
    frm.startUp();
    QVERIFY(env.platform().notices.isEmpty());
    QCOMPARE(winGame(frm, 45), firstLine);
    // Kept for the run, saved or not.
    QCOMPARE(winGame(frm, 20), NewRecord);
    QCOMPARE(winGame(frm, 30), bestLine(20, 1));

    if (reason.isNull()) {
        QVERIFY(env.platform().notices.isEmpty());
        QCOMPARE(recordLines(path), keptText);
        QVERIFY(QFileInfo(path).size() < 1000);
        return;
    }
    // The records' own notice (a folder that cannot be written also keeps
    // no game in progress, and says so in a notice of its own).
    const QStringList notices = env.platform().notices.filter(path);
    QCOMPARE(notices.size(), 1);
    const QString notice = notices.first();
    QVERIFY2(notice.contains(path) && notice.contains(reason), qPrintable(notice));
#ifdef Q_OS_UNIX
    // What stands in the file's place stays as it was.
    struct stat st {};
    const int found = ::stat(QFile::encodeName(path).constData(), &st);
    switch (kind) {
    case Hostile::Pipe: QVERIFY(found == 0 && S_ISFIFO(st.st_mode)); break;
    case Hostile::Folder: QVERIFY(found == 0 && S_ISDIR(st.st_mode)); break;
    case Hostile::ReadOnlyFolder: QVERIFY(found != 0); break;
    case Hostile::SparseGigabyte: QVERIFY(found == 0 && S_ISREG(st.st_mode) && st.st_size == qint64(1) << 30); break;
    case Hostile::UnreadableFile:
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(contentsOf(path), text);
        break;
    default: break;
    }
#endif
}

// The game's files that have a bound, each read by the same reader.
enum class BoundedFile { Records, KeptGame };

void TestRecordsFile::oversizedFilesAreNotRead_data()
{
    QTest::addColumn<BoundedFile>("file");
    QTest::addColumn<qint64>("size"); // of a sparse file; -1: a file that holds more than its size says
    QTest::addColumn<bool>("taken");

    // clang-format off
    QTest::newRow("records, 1 GB") << BoundedFile::Records << (qint64(1) << 30) << false;
    QTest::newRow("records, a byte over the bound") << BoundedFile::Records << MaxRecordsFileBytes + 1 << false;
    QTest::newRow("records, at the bound") << BoundedFile::Records << MaxRecordsFileBytes << true;
    QTest::newRow("kept game, 2 GB") << BoundedFile::KeptGame << (qint64(2) << 30) << false;
    QTest::newRow("kept game, a byte over the bound") << BoundedFile::KeptGame << MaxKeptGameFileBytes + 1 << false;
#ifdef Q_OS_LINUX
    QTest::newRow("kept game, larger than its size says") << BoundedFile::KeptGame << qint64(-1) << false;
#endif
    // clang-format on
}

// A file over its bound is judged by its size before a byte of it is read,
// so a sparse file of gigabytes costs no memory; one that holds more than
// its size says (as a file growing while it is read does) is read no
// further than its bound. Either is refused, its size named.
void TestRecordsFile::oversizedFilesAreNotRead()
{
    QFETCH(BoundedFile, file);
    QFETCH(qint64, size);
    QFETCH(bool, taken);
    const qint64 bound = file == BoundedFile::Records ? MaxRecordsFileBytes : MaxKeptGameFileBytes;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bounded"));
    qint64 named = size;
    if (size < 0) {
        // A process's own memory map: a regular file whose size says 0.
        const QString map = QStringLiteral("/proc/self/smaps");
        QVERIFY(QFile::link(map, path));
        if (contentsOf(map).size() <= bound)
            QSKIP("this process's memory map is smaller than the bound");
        named = bound + 1;
    } else {
        QFile sparse(path);
        QVERIFY(sparse.open(QIODevice::WriteOnly) && sparse.resize(size));
    }
    if (!RestartPeakMemory())
        QSKIP("this system cannot measure the peak memory afresh");
    const qint64 peakBefore = PeakMemoryKiB();

    QString why;
    bool read = false;
    if (file == BoundedFile::Records) {
        GameRecords records;
        bool tooLarge = false;
        read = ReadRecordsFile(path, &records, &why, &tooLarge);
        QCOMPARE(tooLarge, !taken);
    } else {
        read = ReadKeptGameFile(path, &why).has_value();
    }
    QCOMPARE(read, taken);
    if (taken)
        return;
    QCOMPARE(why, QCoreApplication::translate("Files", "it is %1, more than the %2 it may be")
                      .arg(DataSizeText(named, 1), DataSizeText(bound, 0)));
    // Far less than a records file read to its bound, let alone whole.
    const qint64 grewKiB = PeakMemoryKiB() - peakBefore;
    QVERIFY2(grewKiB < 4 * 1024, qPrintable(QStringLiteral("the peak memory grew by %1 KiB").arg(grewKiB)));
}

// A picture pasted as picture data has no file of the player's: it is known
// by the bytes it is kept in, its records are its own (never the built-in
// photograph's), and the next start that reopens it finds them again.
void TestRecordsFile::pastedPictureHasARecordOfItsOwn()
{
    TestEnvironment env;
    const QString path = RecordsFilePath();
    QVERIFY(writeFile(path, "built-in Easy 30 7\n"));
    // A BMP handed over, kept in PNG: the key is that of the kept bytes.
    env.platform().clipboardAnswer =
        ClipboardContent{ClipboardContent::Kind::Picture, {}, EncodedPicture("BMP", QSize(300, 300)), {}};
    QByteArray key;
    {
        FrmMain frm;
        frm.startUp();
        frm.PastePicture();
        QTRY_COMPARE_WITH_TIMEOUT(frm.picturePath, PastedPicturePath(), 30000);
        key = RecordPicture::ContentKey(contentsOf(PastedPicturePath()));
        QCOMPARE(winGame(frm, 45), FirstRecord);
        QList<QByteArray> lines = recordLines(path).split('\n');
        lines.removeAll(QByteArray());
        std::sort(lines.begin(), lines.end());
        QList<QByteArray> expected{"built-in Easy 30 7", key + " Easy 45 1"};
        std::sort(expected.begin(), expected.end());
        QCOMPARE(lines, expected);
        WriteSetting(QStringLiteral("OpenLastImage"), QStringLiteral("1"));
        QVERIFY(frm.close());
    }
    env.reopenSettings();
    FrmMain again;
    again.startUp();
    QTRY_COMPARE_WITH_TIMEOUT(again.picturePath, PastedPicturePath(), 30000);
    QCOMPARE(again.recordPicture(), key);
    QCOMPARE(winGame(again, 50), bestLine(45, 1));
    QVERIFY(env.platform().notices.isEmpty());
}

// The records file on a mount that stops answering (the work beside the
// window's thread held, never run): the completion window shows at once
// without its records line, the game's clocks keep turning, and a close
// request still ends the game. Once the mount answers, the line fills in.
void TestRecordsFile::stalledFileHoldsUpNothing()
{
    TestEnvironment env;
    FrmMain frm;
    frm.startUp();
    env.platform().holdWorkBeside = true;
    frm.setRandomSource(std::make_unique<ScriptedRandomSource>(oneSwapShuffle(frm.board.lastTile)));
    frm.imgRandom_Click();
    bool clockTurned = false;
    QString lineWhileStalled = QStringLiteral("(not shown)");
    QString lineOnceAnswered;
    {
        CompletionWatch watch(frm, CompletionWatch::CloseWay::Button, [&](FrmComplete &window) {
            lineWhileStalled = window.lblRecord->text();
            const QString shown = frm.lblTime->text();
            clockTurned = QTest::qWaitFor([&] { return frm.lblTime->text() != shown; }, 10000);
            // The kept game's writes and the count, in the order asked.
            while (!env.platform().heldWork.isEmpty())
                env.platform().heldWork.dequeue()();
            QCoreApplication::processEvents();
            lineOnceAnswered = window.lblRecord->text();
        });
        QTest::mouseClick(frm.PicObjects[1], Qt::LeftButton);
        QTest::mouseClick(frm.PicObjects[2], Qt::LeftButton);
        QCOMPARE(watch.seen.size(), 1);
    }
    QCOMPARE(lineWhileStalled, QString());
    QVERIFY(clockTurned);
    QCOMPARE(lineOnceAnswered, FirstRecord);

    // Won again while the mount hangs for good: nothing waits on it.
    frm.setRandomSource(std::make_unique<ScriptedRandomSource>(oneSwapShuffle(frm.board.lastTile)));
    frm.imgRandom_Click();
    CompletionWatch stalled(frm);
    QTest::mouseClick(frm.PicObjects[1], Qt::LeftButton);
    QTest::mouseClick(frm.PicObjects[2], Qt::LeftButton);
    QCOMPARE(stalled.seen.size(), 1);
    QCOMPARE(stalled.seen.first().record, QString());
    // The won game's write to the kept game's file, and its count.
    QCOMPARE(env.platform().heldWork.size(), 2);
    frm.close();
    QCOMPARE(env.platform().endProcessCalls, 1);
}

// Two writers (two copies of the game winning at the same moment) merging
// into one file, each many times over: every record of both is kept.
void TestRecordsFile::writersMergingTogetherKeepBoth()
{
    TestEnvironment env;
    const QString path = RecordsFilePath();
    constexpr int Wins = 60;
    const auto writer = [&path](char name) {
        return QThread::create([&path, name] {
            for (int i = 0; i < Wins; ++i) {
                GameRecords won;
                won.add({RecordPicture::ContentKey(QByteArray(1, name) + QByteArray::number(i)), 8, 10 + i, 1});
                GameRecords merged;
                QString why;
                if (!MergeIntoRecordsFile(path, won, &merged, &why))
                    qWarning("merge failed: %s", qPrintable(why));
            }
        });
    };
    std::unique_ptr<QThread> first(writer('a'));
    std::unique_ptr<QThread> second(writer('b'));
    first->start();
    second->start();
    QVERIFY(first->wait(120000) && second->wait(120000));
    GameRecords kept;
    QString why;
    QVERIFY2(ReadRecordsFile(path, &kept, &why), qPrintable(why));
    QCOMPARE(kept.size(), 2 * Wins);
    QVERIFY(!QFileInfo::exists(path + QStringLiteral(".lock")));
}

QTEST_MAIN(TestRecordsFile)
#include "tst_records_file.moc"
