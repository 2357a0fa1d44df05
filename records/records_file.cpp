#include "records/records_file.h"

#include "platform/platform.h"
#include "platform/system/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>

#include <mutex>

namespace {

// A lock held longer than this is no writer's (a folder in the lock file's
// place, a hung process): the run then keeps its records in memory. The
// count runs beside the window's thread, so it may wait out another copy
// of the game writing its own wins on a slow disk rather than lose one.
constexpr int LockWaitMs = 10000;

// The games won in this run, kept whatever becomes of the file, and
// whether the player has heard that it cannot be saved. They belong to one
// file: another location starts afresh.
struct RunRecords {
    QString path;
    GameRecords won;
    bool playerTold = false;
};

// Counting runs on threads beside the window's, one of which may wait on a
// mount for good; what it shares lives as long as the process, never torn
// down at exit under a thread still using it.
std::mutex &runMutex()
{
    static auto *mutex = new std::mutex;
    return *mutex;
}

RunRecords &runRecordsFor(const QString &path)
{
    static auto *run = new RunRecords;
    if (run->path != path)
        *run = RunRecords{path, {}, false};
    return *run;
}

// What the player is told, once per run, when the records stay in memory:
// which file and why.
QString noticeFor(RunRecords &run, const QString &why, bool tooLarge)
{
    if (run.playerTold)
        return QString();
    run.playerTold = true;
    const QString file = QDir::toNativeSeparators(run.path);
    if (tooLarge)
        return QCoreApplication::translate("RecordsFile", "The records file \"%1\" is left as it is: %2.\n"
                                                          "New records are kept until the game is closed.")
            .arg(file, why);
    return QCoreApplication::translate("RecordsFile", "The records cannot be saved in \"%1\": %2.\n"
                                                      "New records are kept until the game is closed.")
        .arg(file, why);
}

// Runs work on the application's thread: now when called there, later
// otherwise; never once the application is going.
void onApplicationThread(std::function<void()> work)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QCoreApplication::closingDown())
        return;
    if (QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

void showNotice(const QString &text)
{
    if (!text.isEmpty())
        onApplicationThread([text] { platform().showNotice({text}); });
}

// Under the file's lock: the records the file holds are read into
// *records, handed to change, and written back whole when it says so.
// False, with why, when the file cannot be locked, read or written.
bool changeUnderLock(const QString &path, const std::function<bool(GameRecords &)> &change, GameRecords *records,
                     QString *why, bool *tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!LockFileForChange(path, &lock, LockWaitMs, why))
        return false;
    if (!ReadRecordsFile(path, records, why, tooLarge))
        return false;
    if (!change(*records))
        return true;
    return WriteRecordsFile(path, *records, why);
}

// Counts the game against the file at path and this run's records; *notice
// is what the player is to be told, if anything.
RecordVerdict countWonGame(const QString &path, const FinishedGame &game, QString *notice)
{
    const std::lock_guard guard(runMutex());
    RunRecords &run = runRecordsFor(path);
    RecordVerdict verdict;
    bool weighed = false;
    const auto weigh = [&](GameRecords &records) {
        weighed = true;
        records.merge(run.won);
        verdict = records.add(game);
        return verdict.counted;
    };
    GameRecords records;
    QString why = QCoreApplication::translate("RecordsFile", "the system names no data folder for this user");
    bool tooLarge = false;
    const bool saved = !path.isEmpty() && changeUnderLock(path, weigh, &records, &why, &tooLarge);
    // A file that could not be read is not replaced: it may hold records
    // that a write of what was read would lose.
    if (!weighed) {
        records = GameRecords();
        weigh(records);
    }
    if (!verdict.counted)
        return verdict;
    run.won.add(game);
    if (!saved)
        *notice = noticeFor(run, why, tooLarge);
    return verdict;
}

} // namespace

QString RecordsFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/records.txt");
}

bool ReadRecordsFile(const QString &path, GameRecords *records, QString *why, bool *tooLarge)
{
    *records = GameRecords();
    QByteArray text;
    bool exists = false;
    // Nothing there (or a link to nothing): no game has been won yet.
    if (!ReadRegularFile(path, &text, &exists, why, MaxRecordsFileBytes, tooLarge))
        return false;
    *records = GameRecords::fromText(text);
    return true;
}

bool WriteRecordsFile(const QString &path, const GameRecords &records, QString *why)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        *why = QCoreApplication::translate("RecordsFile", "its folder \"%1\" cannot be created")
                   .arg(QDir::toNativeSeparators(folder));
        return false;
    }
    // Whatever stands in the file's place, other than a file, is left alone.
    if (!IsRegularFileOrAbsent(path, why))
        return false;
    return SaveFileWhole(path, records.toText(), why);
}

bool MergeIntoRecordsFile(const QString &path, const GameRecords &records, GameRecords *merged, QString *why,
                          bool *tooLarge)
{
    return changeUnderLock(
        path,
        [&records](GameRecords &held) {
            held.merge(records);
            return true;
        },
        merged, why, tooLarge);
}

RecordVerdict CountWonGame(const FinishedGame &game)
{
    QString notice;
    const RecordVerdict verdict = countWonGame(RecordsFilePath(), game, &notice);
    showNotice(notice);
    return verdict;
}

void CountWonGameBeside(const FinishedGame &game, QObject *receiver, std::function<void(const RecordVerdict &)> done)
{
    platform().runBeside([path = RecordsFilePath(), game, receiver = QPointer<QObject>(receiver), done] {
        QString notice;
        const RecordVerdict verdict = countWonGame(path, game, &notice);
        onApplicationThread([notice, receiver, done, verdict] {
            if (!notice.isEmpty())
                platform().showNotice({notice});
            if (receiver)
                done(verdict);
        });
    });
}
