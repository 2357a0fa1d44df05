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
#include <ctime>
#include <functional>
#include <vector>

namespace {

constexpr int Pictures = 1000;
constexpr int Runs = 31;

// The processor time of this thread, in milliseconds: on a shared, busy
// machine it tells what the work costs, where the wall clock tells the wait.
double threadCpuMs()
{
#ifdef CLOCK_THREAD_CPUTIME_ID
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
#else
    return 0;
#endif
}

struct Figure {
    double wallMs;
    double cpuMs;
};

// The medians of runs of work, in milliseconds.
Figure medianMs(const std::function<void()> &work)
{
    std::vector<double> walls;
    std::vector<double> cpus;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer timer;
        const double cpu = threadCpuMs();
        timer.start();
        work();
        walls.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpus.push_back(threadCpuMs() - cpu);
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return {walls[walls.size() / 2], cpus[cpus.size() / 2]};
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
    const Figure load = medianMs([&] { ReadRecordsFile(path, &read, &why); });
    if (!(read == records)) {
        std::fprintf(stderr, "the file read back differs\n");
        return 1;
    }
    qint64 seconds = GameRecords::MaxSeconds;
    const Figure count = medianMs([&] { CountWonGame({RecordPicture::BuiltIn.toByteArray(), 8, --seconds, 5}); });

    std::printf("| figure | median of %d runs | processor time |\n|---|---|---|\n", Runs);
    std::printf("| records file, %d pictures x 3 levels (%lld records) | %lld bytes | |\n", Pictures,
                qint64(records.size()), QFileInfo(path).size());
    std::printf("| read it (ReadRecordsFile) | %.3f ms | %.3f ms |\n", load.wallMs, load.cpuMs);
    std::printf("| count a won game (read, weigh, write whole) | %.3f ms | %.3f ms |\n", count.wallMs, count.cpuMs);

    for (int i = 1; i < argc; ++i) {
        QFile file(QString::fromLocal8Bit(argv[i]));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        const Figure key = medianMs([&] { RecordPicture::ContentKey(bytes); });
        std::printf("| content key of %s (%.1f MB, beside the window's thread) | %.3f ms | %.3f ms |\n", argv[i],
                    double(bytes.size()) / 1e6, key.wallMs, key.cpuMs);
    }
    return 0;
}
