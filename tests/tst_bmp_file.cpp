// The common kinds of BMP file are read by the game's own reader: at full
// size pixel for pixel as Qt's decoder reads them, reduced close to what
// Qt's smooth scaling of the full picture gives, and hostile headers
// refused with the same reasons as before.
#include "pictures/bmp_file.h"
#include "pictures/picture_file.h"
#include "support/picture_bytes.h"

#include <QBuffer>
#include <QImageReader>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// How a hand-made file stores its pixels.
struct Kind {
    int headerBytes = 40;
    int bits = 24;
    bool ownMasks = false; // compression 3 with the standard masks
    bool alpha = false;    // an alpha mask (headers of 108 bytes and more)
    bool topDown = false;
    int gap = 0; // bytes between the headers and the pixels
};
} // namespace
Q_DECLARE_METATYPE(Kind)

namespace {

// Gradients with noise over them, so that a row or a column out of place,
// or a soft copy, shows; with alpha, opacity varies as well.
QImage picture(QSize size, bool alpha, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const int noise = int(random.bounded(40)) - 20;
            const auto clamp = [](int v) { return std::clamp(v, 0, 255); };
            image.setPixel(x, y,
                           qRgba(clamp(x * 255 / size.width() + noise), clamp(y * 255 / size.height() - noise),
                                 clamp(128 + noise * 3),
                                 alpha ? clamp((x + y) * 255 / (size.width() + size.height())) : 255));
        }
    return image;
}

QByteArray bmpFile(const QImage &image, const Kind &kind)
{
    const int width = image.width();
    const int height = image.height();
    const int rowBytes = ((width * kind.bits + 31) / 32) * 4;
    const int masks = kind.ownMasks && kind.headerBytes == 40 ? 12 : 0;
    const int pixelsAt = 14 + kind.headerBytes + masks + kind.gap;
    QByteArray b(pixelsAt + rowBytes * height, '\0');
    b[0] = 'B';
    b[1] = 'M';
    put32le(b, 2, quint32(b.size()));
    put32le(b, 10, quint32(pixelsAt));
    put32le(b, 14, quint32(kind.headerBytes));
    put32le(b, 18, quint32(width));
    put32le(b, 22, quint32(kind.topDown ? -height : height));
    put16le(b, 26, 1);
    put16le(b, 28, quint32(kind.bits));
    put32le(b, 30, kind.ownMasks ? 3 : 0);
    put32le(b, 34, quint32(rowBytes * height));
    if (kind.ownMasks) {
        put32le(b, 54, 0x00FF0000);
        put32le(b, 58, 0x0000FF00);
        put32le(b, 62, 0x000000FF);
    }
    if (kind.headerBytes >= 108) {
        put32le(b, 66, kind.alpha ? 0xFF000000 : 0);
        put32le(b, 70, 0x73524742); // sRGB
    }
    for (int y = 0; y < height; ++y) {
        const int stored = kind.topDown ? y : height - 1 - y;
        char *row = b.data() + pixelsAt + stored * rowBytes;
        for (int x = 0; x < width; ++x) {
            const QRgb p = image.pixel(x, y);
            char *at = row + x * (kind.bits / 8);
            at[0] = char(qBlue(p));
            at[1] = char(qGreen(p));
            at[2] = char(qRed(p));
            if (kind.bits == 32)
                at[3] = char(qAlpha(p));
        }
    }
    return b;
}

QImage qtDecode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    return reader.read();
}

// The largest difference of a colour or opacity channel, premultiplied.
int largestDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int largest = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

} // namespace

class TestBmpFile : public QObject {
    Q_OBJECT
private slots:
    void commonKinds_data();
    void commonKinds();
    void otherKindsAreLeftToQt_data();
    void otherKindsAreLeftToQt();
    void hostileHeaders_data();
    void hostileHeaders();
    void layoutBeyondTheBytesIsRefused();
};

void TestBmpFile::commonKinds_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("24-bit") << Kind{};
    QTest::newRow("24-bit, top row first") << Kind{40, 24, false, false, true};
    QTest::newRow("24-bit after a gap") << Kind{40, 24, false, false, false, 10};
    QTest::newRow("32-bit") << Kind{40, 32};
    QTest::newRow("32-bit, masks after the header") << Kind{40, 32, true};
    QTest::newRow("version 4, opacity") << Kind{108, 32, true, true};
    QTest::newRow("version 4, 24-bit") << Kind{108, 24};
    QTest::newRow("version 5, no opacity") << Kind{124, 32, true, false};
    QTest::newRow("version 5, opacity, top row first") << Kind{124, 32, true, true, true};
}

void TestBmpFile::commonKinds()
{
    QFETCH(Kind, kind);
    const QImage source = picture(QSize(301, 203), kind.alpha, 5);
    const QByteArray bytes = bmpFile(source, kind);
    const std::optional<BmpLayout> layout = CommonBmpLayout(bytes);
    QVERIFY(layout.has_value());
    QCOMPARE(ReadCommonBmp(bytes, *layout, source.size()), qtDecode(bytes));

    // Full size: Qt's decode, pixel for pixel and format for format, and
    // the picture that was stored.
    const QImage qt = qtDecode(bytes);
    QVERIFY(!qt.isNull());
    QString why;
    const QImage full = ReadPictureData(bytes, &why);
    QVERIFY2(!full.isNull(), qPrintable(why));
    QCOMPARE(full.format(), qt.format());
    QCOMPARE(full, qt);
    QCOMPARE(full.convertToFormat(QImage::Format_ARGB32),
             kind.alpha ? source : source.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32));

    // Reduced: what smooth scaling of the full picture gives, within the
    // rounding of the two ways of averaging.
    for (const QSize reduced : {QSize(97, 64), QSize(150, 101), QSize(300, 202), QSize(1, 1)}) {
        const QImage small = ReadPictureData(bytes, &why, [reduced](QSize) { return reduced; });
        QVERIFY2(!small.isNull(), qPrintable(why));
        QCOMPARE(small.size(), reduced);
        QVERIFY(largestDifference(small, qt.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)) <= 2);
    }
}

void TestBmpFile::otherKindsAreLeftToQt_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QImage source = picture(QSize(40, 30), false, 9);
    QTest::newRow("palette") << Encoded(source.convertToFormat(QImage::Format_Indexed8), "BMP");
    QByteArray sixteen = bmpFile(source, Kind{40, 24});
    put16le(sixteen, 28, 16);
    QTest::newRow("16-bit") << sixteen;
    QByteArray otherMasks = bmpFile(source, Kind{40, 32, true});
    put32le(otherMasks, 54, 0x000000FF);
    put32le(otherMasks, 62, 0x00FF0000);
    QTest::newRow("red and blue masks swapped") << otherMasks;
    QByteArray early = bmpFile(source, Kind{40, 24});
    put32le(early, 10, 40);
    QTest::newRow("pixels said to begin inside the header") << early;
}

void TestBmpFile::otherKindsAreLeftToQt()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!CommonBmpLayout(bytes).has_value());
    QString why, qtWhy;
    const QImage ours = ReadPictureData(bytes, &why);
    QCOMPARE(ours, qtDecode(bytes));
}

// Headers that claim more than the file holds, however large or odd the
// claim: refused for what they are, before any pixel is allocated.
void TestBmpFile::hostileHeaders_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray whole = bmpFile(picture(QSize(40, 30), true, 3), Kind{124, 32, true, true});
    QTest::newRow("one byte short") << whole.chopped(1);
    QTest::newRow("headers only") << whole.left(14 + 124);
    QByteArray past = whole;
    put32le(past, 10, 0x7FFFFFF0);
    QTest::newRow("pixels past the end") << past;
    QByteArray wide = whole;
    put32le(wide, 18, 0x7FFFFFFF);
    put32le(wide, 22, 1);
    QTest::newRow("a row wider than 32 bits count") << wide;
    QByteArray tall = whole;
    put32le(tall, 18, 1);
    put32le(tall, 22, 0x80000001); // top row first, very tall
    QTest::newRow("very tall, top row first") << tall;
    QByteArray claim = whole;
    put32le(claim, 18, 20000);
    put32le(claim, 22, 20000);
    QTest::newRow("more pixels than the bound") << claim;
    QByteArray rows = whole;
    put32le(rows, 18, 4000);
    put32le(rows, 22, 4000);
    QTest::newRow("more rows than the file holds") << rows;
}

void TestBmpFile::hostileHeaders()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.bmp"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QVERIFY(!CommonBmpLayout(bytes).has_value());
    for (const bool reduced : {false, true}) {
        QString said;
        const auto half = [](QSize full) { return full / 2; };
        const QImage image = reduced ? ReadPictureFile(path, &said, half) : ReadPictureFile(path, &said);
        QVERIFY(image.isNull());
        QCOMPARE(said, QCoreApplication::translate("PictureFile", "the file ends before its picture does"));
    }
}

// The reader checks the layout it is given against the bytes itself.
void TestBmpFile::layoutBeyondTheBytesIsRefused()
{
    const QByteArray bytes = bmpFile(picture(QSize(40, 30), false, 4), Kind{});
    const BmpLayout layout = *CommonBmpLayout(bytes);
    QVERIFY(!ReadCommonBmp(bytes, layout, QSize(40, 30)).isNull());
    for (const auto &forge : std::initializer_list<std::function<void(BmpLayout &)>>{
             [](BmpLayout &l) { ++l.height; }, [](BmpLayout &l) { l.rowBytes += 4; },
             [](BmpLayout &l) { l.pixelsAt = 1 << 20; }, [](BmpLayout &l) { l.rowBytes = 4; }}) {
        BmpLayout forged = layout;
        forge(forged);
        QVERIFY(ReadCommonBmp(bytes, forged, QSize(40, 30)).isNull());
        QVERIFY(ReadCommonBmp(bytes, forged, QSize(20, 15)).isNull());
    }
    QVERIFY(ReadCommonBmp(bytes, layout, QSize(41, 30)).isNull());
    QVERIFY(ReadCommonBmp(bytes, layout, QSize(0, 30)).isNull());
}

QTEST_GUILESS_MAIN(TestBmpFile)
#include "tst_bmp_file.moc"
