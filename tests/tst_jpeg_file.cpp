// A JPEG larger than the board is read by the game's own reader straight to
// the board's size: what Qt's full decode, turned as the file asks and
// smoothly scaled, gives, within the rounding of a decoder that scales as
// it decodes; broken data is refused as the general decoder refuses it.
#include "pictures/jpeg_file.h"
#include "pictures/picture_file.h"
#include "support/picture_bytes.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QtTest>

namespace {

// Different in every quarter and along both directions, so that a picture
// turned or mirrored the wrong way, or a region out of place, shows.
QImage lopsidedPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height() / 3.0);
    gradient.setColorAt(0, QColor(220, 40, 30));
    gradient.setColorAt(1, QColor(30, 70, 210));
    p.fillRect(image.rect(), gradient);
    p.fillRect(QRect(0, 0, size.width() / 3, size.height() / 4), QColor(20, 200, 40));
    p.fillRect(QRect(size.width() * 3 / 4, size.height() * 2 / 3, size.width() / 4, size.height() / 3),
               QColor(250, 240, 60));
    return image;
}

QByteArray jpeg(const QImage &image, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image))
        qFatal("cannot encode a JPEG: %s", qPrintable(writer.errorString()));
    return bytes;
}

// bytes with a camera's note of how the picture is to be turned (the Exif
// orientation, 1 to 8) after its first marker. Qt's writer turns the
// pixels themselves instead of noting it.
QByteArray withOrientation(const QByteArray &bytes, int orientation)
{
    QByteArray exif = QByteArrayLiteral("\xFF\xE1\x00\x22"
                                        "Exif\x00\x00"
                                        "II\x2A\x00\x08\x00\x00\x00"       // little-endian, first directory at 8
                                        "\x01\x00"                         // one entry:
                                        "\x12\x01\x03\x00\x01\x00\x00\x00" // orientation, one short
                                        "\x00\x00\x00\x00"                 // its value, below
                                        "\x00\x00\x00\x00");               // no next directory
    exif[4 + 6 + 8 + 2 + 8] = char(orientation);
    return bytes.left(2) + exif + bytes.mid(2);
}

// Qt's reading of the whole picture, turned as the file asks.
QImage qtDecode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoTransform(true);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// Where the start of scan marker (FF DA) is: the picture's coded data
// follows its segment.
qsizetype scanStart(const QByteArray &bytes)
{
    return bytes.indexOf(QByteArrayLiteral("\xFF\xDA"));
}

} // namespace

class TestJpegFile : public QObject {
    Q_OBJECT
private slots:
    void readStraightToSize_data();
    void readStraightToSize();
    void brokenDataIsRefused_data();
    void brokenDataIsRefused();
};

void TestJpegFile::readStraightToSize_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("wanted"); // as shown, after any turn
    const QImage picture = lopsidedPicture(QSize(1203, 802));
    // Between scales of the decoder, at one of them, and a single pixel.
    QTest::newRow("colour, between halves and quarters") << jpeg(picture) << QSize(401, 267);
    QTest::newRow("colour, exactly a half") << jpeg(lopsidedPicture(QSize(1200, 800))) << QSize(600, 400);
    QTest::newRow("colour, one pixel") << jpeg(picture) << QSize(1, 1);
    QTest::newRow("colour, one pixel short of whole") << jpeg(picture) << QSize(1202, 801);
    QTest::newRow("grey") << jpeg(picture.convertToFormat(QImage::Format_Grayscale8)) << QSize(500, 333);
    QTest::newRow("progressive") << jpeg(picture, true) << QSize(500, 333);
    // Every turn and mirror a camera notes in the file.
    const QByteArray plain = jpeg(picture);
    for (int orientation = 2; orientation <= 8; ++orientation) {
        const bool upright = orientation >= 5;
        QTest::addRow("orientation %d", orientation)
            << withOrientation(plain, orientation) << (upright ? QSize(333, 500) : QSize(500, 333));
    }
}

void TestJpegFile::readStraightToSize()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, wanted);
    const QImage qt = qtDecode(bytes);
    QVERIFY(!qt.isNull());
    QVERIFY(wanted.width() < qt.width() && wanted.height() < qt.height());

    // The reader itself, at the size as stored, before the turn.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const bool turned = QImageReader(&buffer, "jpeg").transformation() & QImageIOHandler::TransformationRotate90;
    const QSize stored = turned ? wanted.transposed() : wanted;
    const JpegRead read = ReadReducedJpeg(bytes, stored);
    QCOMPARE(int(read.outcome), int(JpegRead::Outcome::Read));
    QCOMPARE(read.picture.size(), stored);

    // Through the picture reader, turned as the file asks.
    QString why;
    const QImage ours = ReadPictureData(bytes, &why, [wanted](QSize) { return wanted; });
    QVERIFY2(!ours.isNull(), qPrintable(why));
    QCOMPARE(ours.size(), wanted);
    QCOMPARE(ours.format(), QImage::Format_RGB32);
    const QImage expected = qt.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // A scaled decode differs from a scaled full one by a level or two; a
    // wrong turn or region, by tens.
    const double difference = MeanDifference(ours, expected);
    QVERIFY2(difference < 3, qPrintable(QString::number(difference)));
}

void TestJpegFile::brokenDataIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("why");
    const QString damaged = QCoreApplication::translate("PictureFile", "the picture is damaged or incomplete");
    const QString endsEarly = QCoreApplication::translate("PictureFile", "the file ends before its picture does");
    const QByteArray whole = jpeg(lopsidedPicture(QSize(1200, 800)));
    QVERIFY(whole.endsWith("\xFF\xD9"));
    const qsizetype scan = scanStart(whole);
    QVERIFY(scan > 0);
    // The picture's data cut off in the middle, its end marker kept: the
    // decoder meets the end of the data before the end of the picture.
    const qsizetype middle = scan + (whole.size() - scan) / 2;
    QTest::newRow("data cut short") << whole.left(middle) + QByteArrayLiteral("\xFF\xD9") << damaged;
    // Every row there, only the end marker missing; and a file cut off with
    // nothing after: the player is told the file ends early.
    QTest::newRow("end marker missing") << whole.chopped(2) << endsEarly;
    QTest::newRow("file cut short") << whole.left(middle) << endsEarly;
    // After the picture's data, a comment claims more bytes than follow.
    QTest::newRow("last segment cut short") << whole.chopped(2)
                                                   + QByteArrayLiteral("\xFF\xFE\x03\xE8"
                                                                       "abc")
                                            << endsEarly;
    // The scan asks for a code table the file never defines: the decoder
    // gives up before the first row.
    QByteArray undefined = whole;
    // After FFDA: length (2), component count (1), then per component its
    // id and table selectors; every component set to tables 3 and 3.
    const int components = uchar(undefined[scan + 4]);
    for (int c = 0; c < components; ++c)
        undefined[scan + 6 + 2 * c] = char(0x33);
    QTest::newRow("undefined code table") << undefined << damaged;
}

void TestJpegFile::brokenDataIsRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);
    const JpegRead read = ReadReducedJpeg(bytes, QSize(300, 200));
    QCOMPARE(int(read.outcome), int(JpegRead::Outcome::Damaged));
    QVERIFY(read.picture.isNull());
    QString told;
    QVERIFY(ReadPictureData(bytes, &told, [](QSize) { return QSize(300, 200); }).isNull());
    QCOMPARE(told, why);
    // Read at its own size, by the general decoder, which fills in what is
    // missing and reports success: refused all the same.
    QString toldWhole;
    QVERIFY(ReadPictureData(bytes, &toldWhole).isNull());
    QCOMPARE(toldWhole, why);
}

QTEST_MAIN(TestJpegFile)
#include "tst_jpeg_file.moc"
