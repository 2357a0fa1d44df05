// Draws the large pictures the benchmarks open: a 6000 x 4000 photograph
// (the built-in one enlarged, with fine grain so that it compresses and
// decodes like a real camera picture rather than a smooth gradient), as a
// JPEG and as a BMP. The same seed gives the same pictures every time.
//
// Usage: tilvane_bench_pictures <source picture> <out.jpg> <out.bmp>
#include <QCoreApplication>
#include <QImage>

#include <cstdio>
#include <random>

int main(int argc, char *argv[])
{
    // The image format plugins are found through the application object.
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <source picture> <out.jpg> <out.bmp>\n", argv[0]);
        return 2;
    }
    const QImage source(QString::fromLocal8Bit(argv[1]));
    if (source.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QSize size(6000, 4000);
    QImage picture = source.convertToFormat(QImage::Format_RGB888)
                         .scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    picture = picture.copy((picture.width() - size.width()) / 2, (picture.height() - size.height()) / 2, size.width(),
                           size.height());

    // Sensor-like grain: a little luminance noise shared by the channels and
    // a little more per channel.
    std::mt19937 random(20240601u);
    std::uniform_int_distribution<int> grain(-8, 8);
    for (int y = 0; y < picture.height(); ++y) {
        uchar *line = picture.scanLine(y);
        for (int x = 0; x < picture.width(); ++x) {
            const int shared = grain(random);
            for (int channel = 0; channel < 3; ++channel) {
                const int value = line[3 * x + channel] + shared + grain(random) / 2;
                line[3 * x + channel] = uchar(qBound(0, value, 255));
            }
        }
    }

    if (!picture.save(QString::fromLocal8Bit(argv[2]), "JPEG", 92)) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    if (!picture.save(QString::fromLocal8Bit(argv[3]), "BMP")) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
