#include "support/test_pictures.h"

#include "main_window/frm_main.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QtTest>

QByteArray Encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        qFatal("cannot encode %s", format);
    return bytes;
}

QByteArray RandomBytes(int count, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(count, '\0');
    for (char &b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

QByteArray EncodedPicture(const char *format, QSize size, QRgb colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return Encoded(image, format);
}

QByteArray BmpHeaderClaiming(int width, int height)
{
    QByteArray b(54, '\0');
    auto put32 = [&b](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((v >> (8 * i)) & 0xff);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, quint32(width));
    put32(22, quint32(height));
    b[26] = 1;
    b[28] = 24;
    return b;
}

void StartPlaying(FrmMain &frm)
{
    frm.setRandomSource(std::make_unique<ScriptedRandomSource>(
        std::deque<double>{0.05, 0.3, 0.55, 0.8, 0.2, 0.65, 0.4, 0.95, 0.15, 0.7, 0.35, 0.9}));
    frm.startUp();
    frm.imgRandom_Click();
    QList<int> away;
    for (int i = 0; i <= frm.board.lastTile; ++i)
        if (frm.board.tiles[i].enabled)
            away << i;
    // Three or more tiles away: one pair of clicks cannot finish the game.
    QVERIFY(away.size() >= 3);
    frm.PicObjects_Click(away[0]);
    frm.PicObjects_Click(away[1]);
    QCOMPARE(frm.moves, qint64(2));
    QVERIFY(frm.Timer1.isActive());
    frm.seconds = 37;
}

QByteArray Gif128(QSize size, const QByteArray &palette, const QByteArray &extensions, const QByteArray &indices)
{
    QByteArray b("GIF89a");
    b += QByteArray(7, '\0');
    put16le(b, 6, quint32(size.width()));
    put16le(b, 8, quint32(size.height()));
    b[10] = char(0xF6); // a global table of 128 colours
    b += palette;
    b += extensions;
    QByteArray descriptor(10, '\0');
    descriptor[0] = 0x2C;
    put16le(descriptor, 5, quint32(size.width()));
    put16le(descriptor, 7, quint32(size.height()));
    b += descriptor;
    b += char(7); // minimum code size
    QByteArray codes;
    for (qsizetype i = 0; i < indices.size(); ++i) {
        if (i % 100 == 0)
            codes += char(128); // clear
        codes += indices[i];
    }
    codes += char(129); // end of information
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        b += char(block.size());
        b += block;
    }
    b += '\0';
    b += ';';
    return b;
}

void put16le(QByteArray &b, qsizetype at, quint32 v)
{
    b[at] = char(v & 0xff);
    b[at + 1] = char((v >> 8) & 0xff);
}

void put32le(QByteArray &b, qsizetype at, quint32 v)
{
    put16le(b, at, v & 0xffff);
    put16le(b, at + 2, v >> 16);
}

double MeanDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * x.width() * x.height());
}
