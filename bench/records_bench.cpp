// The records file of a player with a thousand pictures, each won at every
// level: its size, the time to read it (what the completion window waits
// for), and the time to count one more game (read, weigh, write back whole).
// Given picture files, also the time of their content key, which is worked
// out beside the window's thread when a picture is opened.
//
//   tilvane_records_bench [picture ...]
#include "board/records.h"
#include "records/records_file.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int Pictures = 1000;
constexpr int Runs = 31;

// The median of runs of work, in milliseconds.
double medianMs(const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));

    // Long figures for every record: the file at its largest for these pictures.
    GameRecords records;
    for (int i = 0; i < Pictures; ++i) {
        const QByteArray picture = RecordPicture::ContentKey(QByteArray::number(i));
        for (int level : {8, 15, 24})
            records.add({picture, level, GameRecords::MaxSeconds - i, GameRecords::MaxMoves - i});
    }
    const QString path = RecordsFilePath();
    QString why;
    if (!WriteRecordsFile(path, records, &why)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(why));
        return 1;
    }

    GameRecords read;
    const double loadMs = medianMs([&] { ReadRecordsFile(path, &read, &why); });
    if (!(read == records)) {
        std::fprintf(stderr, "the file read back differs\n");
        return 1;
    }
    qint64 seconds = GameRecords::MaxSeconds;
    const double countMs = medianMs([&] { CountWonGame({RecordPicture::BuiltIn.toByteArray(), 8, --seconds, 5}); });

    std::printf("| figure | median of %d runs |\n|---|---|\n", Runs);
    std::printf("| records file, %d pictures x 3 levels (%lld records) | %lld bytes |\n", Pictures,
                qint64(records.size()), QFileInfo(path).size());
    std::printf("| read it (ReadRecordsFile) | %.3f ms |\n", loadMs);
    std::printf("| count a won game (read, weigh, write whole) | %.3f ms |\n", countMs);

    for (int i = 1; i < argc; ++i) {
        QFile file(QString::fromLocal8Bit(argv[i]));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        const double keyMs = medianMs([&] { RecordPicture::ContentKey(bytes); });
        std::printf("| content key of %s (%.1f MB, beside the window's thread) | %.3f ms |\n", argv[i],
                    double(bytes.size()) / 1e6, keyMs);
    }
    return 0;
}
