// The Persian captions of the settings and about windows, as drawn: each
// ends at its label's right edge, and a caption that opens with its colon
// shows the colon at its left end, next to what it introduces.
#include "main_window/frm_main.h"
#include "support/test_support.h"
#include "windows/frm_about.h"
#include "windows/frm_settings.h"

#include <QLabel>
#include <QtTest>

namespace {

bool isInk(QRgb pixel)
{
    return qGray(pixel) < 150;
}

// The columns of area that hold ink, left to right.
QList<int> inkColumns(const QImage &image, const QRect &area)
{
    QList<int> columns;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (isInk(image.pixel(x, y))) {
                columns << x;
                break;
            }
    return columns;
}

// The number of separate vertical runs of ink in columns [left, right].
int inkRuns(const QImage &image, const QRect &area, int left, int right)
{
    int runs = 0;
    bool inRun = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        bool ink = false;
        for (int x = left; x <= right && !ink; ++x)
            ink = isInk(image.pixel(x, y));
        if (ink && !inRun)
            ++runs;
        inRun = ink;
    }
    return runs;
}

} // namespace

class TestCaptionLabels : public QObject {
    Q_OBJECT
private slots:
    void captionsEndAtTheRightEdgeWithTheColonAtTheLeft();
};

void TestCaptionLabels::captionsEndAtTheRightEdgeWithTheColonAtTheLeft()
{
    TestEnvironment env;
    FrmMain frm;
    FrmSettings settings(frm);
    FrmAbout about(frm);
    struct Caption {
        QWidget *window;
        QLabel *label;
    };
    const QList<Caption> captions = {
        {&settings, settings.lblChk1},    {&settings, settings.lblChk2}, {&settings, settings.lblChk3},
        {&settings, settings.lblDefText}, {&about, about.LBL[1]},        {&about, about.LBL[7]},
    };
    for (const Caption &c : captions) {
        const QString name = c.label->text();
        const QRect area = c.label->geometry();
        const QImage shown = c.window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QList<int> columns = inkColumns(shown, area);
        QVERIFY2(!columns.isEmpty(), qPrintable(name));
        QVERIFY2(
            area.right() - columns.last() <= 3,
            qPrintable(
                QStringLiteral("%1: ends %2 px short of its right edge").arg(name).arg(area.right() - columns.last())));
        if (!name.startsWith(u':'))
            continue;
        // The leftmost glyph: the ink columns up to the first blank column.
        int end = 0;
        while (end + 1 < columns.size() && columns[end + 1] == columns[end] + 1)
            ++end;
        const int width = columns[end] - columns.first() + 1;
        QVERIFY2(width <= 3 && end + 1 < columns.size() && inkRuns(shown, area, columns.first(), columns[end]) == 2,
                 qPrintable(
                     QStringLiteral("%1: no colon at its left end (leftmost glyph %2 px wide)").arg(name).arg(width)));
    }
}

QTEST_MAIN(TestCaptionLabels)
#include "tst_caption_labels.moc"
