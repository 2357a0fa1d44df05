#include "records/records_file.h"

#include "platform/files.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace {

// The games won in this run, kept whatever becomes of the file, and
// whether the player has heard that it cannot be saved. They belong to one
// file: another location starts afresh.
struct RunRecords {
    QString path;
    GameRecords won;
    bool playerTold = false;
};

RunRecords &runRecordsFor(const QString &path)
{
    static RunRecords run;
    if (run.path != path)
        run = RunRecords{path, {}, false};
    return run;
}

// Says once per run, without stopping the game, that the records stay in
// memory, naming the file and the reason.
void tellPlayer(RunRecords &run, const QString &why)
{
    if (run.playerTold)
        return;
    run.playerTold = true;
    const QString text = QCoreApplication::translate("Records", "The records cannot be saved in \"%1\": %2.\n"
                                                                "New records are kept until the game is closed.")
                             .arg(QDir::toNativeSeparators(run.path), why);
    platform().showNotice(QStringLiteral("Tilvane"), text);
}

} // namespace

QString RecordsFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/records.txt");
}

bool ReadRecordsFile(const QString &path, GameRecords *records, QString *why)
{
    *records = GameRecords();
    QFile file;
    if (!OpenRegularFile(path, &file, why)) {
        // Nothing there (or a link to nothing): no game has been won yet.
        if (!QFileInfo::exists(path))
            return true;
        // Something other than a file is named for what it is.
        IsRegularFileOrAbsent(path, why);
        return false;
    }
    // As much as the file holds, up to the limit: a buffer of the limit's
    // size would be made for every read otherwise.
    const QByteArray text = file.read(std::min(file.size(), MaxRecordsFileBytes));
    if (file.error() != QFileDevice::NoError) {
        *why = file.errorString();
        return false;
    }
    *records = GameRecords::fromText(text);
    return true;
}

bool WriteRecordsFile(const QString &path, const GameRecords &records, QString *why)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        *why = QCoreApplication::translate("Files", "its folder \"%1\" cannot be created")
                   .arg(QDir::toNativeSeparators(folder));
        return false;
    }
    // Whatever stands in the file's place, other than a file, is left alone.
    if (!IsRegularFileOrAbsent(path, why))
        return false;
    return SaveFileWhole(path, records.toText(), why);
}

RecordVerdict CountWonGame(const FinishedGame &game)
{
    const QString path = RecordsFilePath();
    RunRecords &run = runRecordsFor(path);
    GameRecords records;
    QString why = QCoreApplication::translate("Records", "the system names no data folder for this user");
    const bool read = !path.isEmpty() && ReadRecordsFile(path, &records, &why);
    records.merge(run.won);
    const RecordVerdict verdict = records.add(game);
    if (!verdict.counted)
        return verdict;
    run.won.add(game);
    // A file that could not be read is not replaced: it may hold records
    // that a write of what was read would lose.
    if (!read || !WriteRecordsFile(path, records, &why))
        tellPlayer(run, why);
    return verdict;
}
