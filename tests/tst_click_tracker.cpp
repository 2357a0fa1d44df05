// Press-then-release clicks, as the toolbar's hit areas, the tiles and the
// clickable labels of the settings and about windows take them.
#include "ui/click_tracker.h"

#include <QMouseEvent>
#include <QTest>
#include <QWidget>

using Mode = ClickTracker::OtherButtonPress;

class TestClickTracker : public QObject {
    Q_OBJECT
private slots:
    void clicks_data();
    void clicks();
};

// Events written as text, one per word: L or R for the button, + for a
// press and - for a release, a or b for the control, and o for a release
// outside the control. "L+a L-a" is a plain click on a.
void TestClickTracker::clicks_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("events");
    QTest::addColumn<int>("clicks");

    for (Mode mode : {Mode::Cancels, Mode::Ignored}) {
        const char *name = mode == Mode::Cancels ? "cancels" : "ignored";
        auto row = [&](const char *what, const char *events, int clicks) {
            QTest::addRow("%s: %s", name, what) << int(mode) << QString::fromLatin1(events) << clicks;
        };
        row("click", "L+a L-a", 1);
        row("two clicks", "L+a L-a L+a L-a", 2);
        row("dragged off before release", "L+a L-ao", 0);
        row("release without a press", "L-a", 0);
        row("right click", "R+a R-a", 0);
        row("right press and release during a left press", "L+a R+a R-a L-a", 0);
        row("press on one control, release on another", "L+a L-b", 0);
        row("a press starts over on another control", "L+a L+b L-b", 1);
        row("release outside ends the press", "L+a L-ao L-a", 0);
        // The one difference between the two: a right press while the left
        // is still down.
        row("right press during a left press", "L+a R+a L-a", mode == Mode::Cancels ? 0 : 1);
    }
}

void TestClickTracker::clicks()
{
    QFETCH(int, mode);
    QFETCH(QString, events);
    QFETCH(int, clicks);

    QWidget a;
    QWidget b;
    a.resize(40, 20);
    b.resize(40, 20);
    ClickTracker tracker{Mode(mode)};
    int seen = 0;
    for (const QString &word : events.split(QLatin1Char(' '))) {
        const Qt::MouseButton button = word[0] == QLatin1Char('L') ? Qt::LeftButton : Qt::RightButton;
        const bool press = word[1] == QLatin1Char('+');
        QWidget *control = word[2] == QLatin1Char('a') ? &a : &b;
        const QPointF at = word.endsWith(QLatin1Char('o')) ? QPointF(-5, 10) : QPointF(10, 10);
        QMouseEvent event(press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, at, at, button,
                          press ? Qt::MouseButtons(button) : Qt::NoButton, Qt::NoModifier);
        if (press)
            tracker.press(control, &event);
        else if (tracker.release(control, &event))
            ++seen;
    }
    QCOMPARE(seen, clicks);
}

QTEST_MAIN(TestClickTracker)
#include "tst_click_tracker.moc"
