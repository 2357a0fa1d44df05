// Hostile values in every settings key, one key at a time, and damaged
// settings files: start-up and every window survive them, each key keeps
// the meaning its readers give it, and what the game writes afterwards
// never leaves the file worse than it was.
#include "board/board_text.h"
#include "main_window/frm_main.h"
#include "main_window/tile_widget.h"
#include "platform/platform.h"
#include "settings/settings_store.h"
#include "support/test_pictures.h"
#include "support/test_support.h"
#include "windows/frm_about.h"
#include "windows/frm_complete.h"
#include "windows/frm_preview.h"
#include "windows/frm_settings.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QtTest>

#include <optional>

namespace {

// A hostile value and what the numeric readers must make of it, written
// out by hand rather than asked of the conversions under test.
struct Hostile {
    const char *name;
    QByteArray bytes;
    bool isNumber;                 // "Trans" compares it with 1
    std::optional<int> int16;      // "TransValue"
    std::optional<int> edgePixels; // "Top" / "Left", twips to whole pixels
};

const QList<Hostile> &hostileValues()
{
    static const QList<Hostile> values = {
        {"empty", "", false, {}, {}},
        {"spaces", "    ", false, {}, {}},
        {"abc", "abc", false, {}, {}},
        {"-1", "-1", true, -1, 0},
        {"32768", "32768", true, {}, 2185},
        {"70000", "70000", true, {}, 4667},
        {"1e400", "1e400", false, {}, {}},
        {"NaN", "NaN", false, {}, {}},
        {"a megabyte of text", QByteArray("Tilvane ").repeated(128 * 1024), false, {}, {}},
        {"bytes that are not UTF-8", "\xff\xfe\xc3\x28\x80", false, {}, {}},
    };
    return values;
}

// The values a healthy store holds; each row spoils one of them.
constexpr int GoodTransValue = 200;
const QString GoodLevel = QStringLiteral("Hard");
const int GoodTopPixels = 100;  // 1500 twips
const int GoodLeftPixels = 200; // 3000 twips

QByteArray escapedKey(const QString &key)
{
    return key == QLatin1String("Play Sound") ? QByteArray("Play%20Sound") : key.toLatin1();
}

QByteArray settingsFile(const QString &picture, const QString &spoiltKey, const QByteArray &spoiltValue)
{
    const QList<std::pair<QString, QByteArray>> good = {
        {QStringLiteral("Installed"), "1"},
        {QStringLiteral("2.6"), "1"},
        {QStringLiteral("Trans"), "1"},
        {QStringLiteral("TransValue"), QByteArray::number(GoodTransValue)},
        {QStringLiteral("Play Sound"), "1"},
        {QStringLiteral("Level"), GoodLevel.toLatin1()},
        {QStringLiteral("PuzzleBorder"), "1"},
        {QStringLiteral("OpenLastImage"), "1"},
        {QStringLiteral("LastImage"), picture.toUtf8()},
        {QStringLiteral("Top"), "1500"},
        {QStringLiteral("Left"), "3000"},
    };
    QByteArray file = "[Settings]\n";
    for (const auto &[key, value] : good)
        file += escapedKey(key) + '=' + (key == spoiltKey ? spoiltValue : value) + '\n';
    return file;
}

// Whether text is a value the game itself writes under key.
bool isGameValue(const QString &key, const QString &text, const QString &picture)
{
    bool ok = false;
    const int number = text.toInt(&ok);
    if (key == QLatin1String("Installed") || key == QLatin1String("2.6"))
        return text == QLatin1String("1");
    // The settings window's check boxes, "Play Sound" among them, store "0" or "1".
    if (key == QLatin1String("Trans") || key == QLatin1String("PuzzleBorder") || key == QLatin1String("OpenLastImage")
        || key == QLatin1String("Play Sound"))
        return text == QLatin1String("0") || text == QLatin1String("1");
    if (key == QLatin1String("TransValue"))
        return ok && number >= 10 && number <= 255 && text == QString::number(number);
    if (key == QLatin1String("Level"))
        return text == QLatin1String("Easy") || text == QLatin1String("Normal") || text == QLatin1String("Hard");
    if (key == QLatin1String("LastImage"))
        return text.isEmpty() || text == picture;
    // Top and Left: whole pixels in twips.
    return ok && number % 15 == 0 && text == QString::number(number);
}

bool layered(RecordingPlatform &p, QWidget *window)
{
    return p.styles.value(window) & Platform::LayeredStyle;
}

int alphaOf(RecordingPlatform &p, QWidget *window)
{
    return layered(p, window) ? p.alphas.value(window, -1) : -1;
}

// Where a preview stands when nothing has moved it.
QPoint systemPlace(FrmMain &frm)
{
    FrmPreview plain(frm);
    plain.setAttribute(Qt::WA_DeleteOnClose, false);
    plain.show();
    return plain.pos();
}

} // namespace

class TestHostileSettings : public QObject {
    Q_OBJECT
private slots:
    void everyKey_data();
    void everyKey();
    void damagedFiles_data();
    void damagedFiles();
    void cleanupTestCase();

private:
    // Every window in turn, a pointer moving over the preview, a save, then
    // shutdown.
    void playThroughEveryWindow(TestEnvironment &env, FrmMain &frm);
    int valuesTried_ = 0;
    int filesTried_ = 0;
};

void TestHostileSettings::playThroughEveryWindow(TestEnvironment &env, FrmMain &frm)
{
    RecordingPlatform &p = env.platform();
    {
        FrmSettings settings(frm);
        settings.show();
        QTest::mouseClick(settings.CmdBack, Qt::LeftButton);
    }
    {
        FrmAbout about(frm);
        about.show();
        about.close();
    }
    {
        FrmComplete complete(frm, frm.snapshot());
        complete.show();
        complete.close();
    }
    frm.ImgThumbToolBar_Click();
    FrmPreview *preview = frm.Preview();
    QTRY_VERIFY(preview->isActiveWindow());
    // The pointer resting over the picture stores the window's place.
    const QPoint at(5, 5);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(preview->ImgThumb->mapToGlobal(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(preview->ImgThumb, &move);
    frm.ImgThumbToolBar_Click();
    QCOMPARE(frm.previewShown, false);
    {
        FrmSettings settings(frm);
        settings.show();
        QTest::mouseClick(settings.cmdOK, Qt::LeftButton);
    }
    QCOMPARE(p.endProcessCalls, 0);
    frm.close();
    QCOMPARE(p.endProcessCalls, 1);
}

void TestHostileSettings::everyKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("value"); // index into hostileValues()
    for (const QString &key : AllSettingKeys)
        for (int i = 0; i < hostileValues().size(); ++i)
            QTest::addRow("%s = %s", qPrintable(key), hostileValues()[i].name) << key << i;
}

void TestHostileSettings::everyKey()
{
    QFETCH(QString, key);
    QFETCH(int, value);
    const Hostile &hostile = hostileValues()[value];
    ++valuesTried_;
    TestEnvironment env;
    RecordingPlatform &p = env.platform();
    const QString picture =
        env.file(QStringLiteral("garden.bmp"), EncodedPicture("BMP", QSize(300, 240), qRgb(40, 160, 90)));
    env.writeSettingsFile(settingsFile(picture, key, hostile.bytes));
    const QHash<QString, QString> before = ReadAllSettings();

    // What each reader should make of the store. Only the spoilt key differs
    // from a healthy store.
    const bool installedSpoilt = key == QLatin1String("Installed");
    // The first-run defaults replace "Trans" and "TransValue" when
    // "Installed" does not read "1".
    const bool transIsNumber = installedSpoilt || key != QLatin1String("Trans") || hostile.isNumber;
    const bool transOn = key == QLatin1String("Trans") ? false : !installedSpoilt; // no hostile number is 1
    const std::optional<int> alpha = installedSpoilt                      ? 255
                                     : key == QLatin1String("TransValue") ? hostile.int16
                                                                          : GoodTransValue;
    const bool alphaInRange = alpha && *alpha >= 0 && *alpha <= 255;

    FrmMain frm;
    frm.startUp();

    // Start-up.
    QCOMPARE(frm.level(), key == QLatin1String("Level") ? Level::Easy : Level::Hard);
    QCOMPARE(frm.board.tiles[0].border(), key != QLatin1String("PuzzleBorder"));
    const bool reopens = key != QLatin1String("OpenLastImage") && key != QLatin1String("LastImage");
    QCOMPARE(frm.picturePath, reopens ? picture : QString());
    QCOMPARE(frm.SourcePicture.size(), reopens ? QSize(300, 240) : QSize(800, 600));
    QCOMPARE(p.openedUrls.size(), key == QLatin1String("2.6") ? 1 : 0);
    QCOMPARE(ReadSetting(QStringLiteral("2.6")), QStringLiteral("1"));
    if (installedSpoilt) {
        QCOMPARE(ReadSetting(QStringLiteral("Installed")), QStringLiteral("1"));
        QCOMPARE(ReadSetting(QStringLiteral("Trans")), QStringLiteral("0"));
        QCOMPARE(ReadSetting(QStringLiteral("TransValue")), QStringLiteral("255"));
    }
    const QString transValueText = ReadSetting(QStringLiteral("TransValue"));

    // Each window is looked at alone: a window may take the address of one
    // destroyed before it.
    auto forgetWindows = [&p] {
        p.styles.clear();
        p.alphas.clear();
    };

    // The settings window skips its failing steps: an unreadable "Trans"
    // counts as on, an unconvertible "TransValue" skips only the call.
    forgetWindows();
    {
        FrmSettings settings(frm);
        settings.show();
        const bool on = !transIsNumber || transOn;
        QCOMPARE(settings.chkTrans->isChecked(), on);
        QCOMPARE(settings.ScrollTrans->isEnabled(), on);
        QCOMPARE(alphaOf(p, &settings), on && alphaInRange ? *alpha : -1);
        // The label shows the stored text itself, whatever it is.
        QCOMPARE(settings.lblScrollVal->text(), transValueText);
        QVERIFY(settings.ScrollTrans->value() >= 10 && settings.ScrollTrans->value() <= 255);
        QCOMPARE(settings.chkOpenLastImg->isChecked(), key != QLatin1String("OpenLastImage"));
        QCOMPARE(settings.chkPuzzleBorder->isChecked(), key != QLatin1String("PuzzleBorder"));
        QCOMPARE(settings.OptHard->isChecked(), key != QLatin1String("Level"));
        QCOMPARE(settings.OptEasy->isChecked(), key == QLatin1String("Level"));
        settings.close();
    }

    // The about and completion windows stay opaque on what they cannot read.
    const int steadyAlpha = transIsNumber && transOn && alphaInRange ? *alpha : -1;
    forgetWindows();
    {
        FrmAbout about(frm);
        about.show();
        QCOMPARE(alphaOf(p, &about), steadyAlpha);
        about.close();
    }
    forgetWindows();
    {
        FrmComplete complete(frm, frm.snapshot());
        complete.show();
        QCOMPARE(alphaOf(p, &complete), steadyAlpha);
        QCOMPARE(complete.lblLevel->text(),
                 key == QLatin1String("Level") ? QStringLiteral("آسان") : QStringLiteral("دشوار"));
        complete.close();
    }

    // The preview: 230 at load when "Trans" counts as on, then the stored
    // opacity at activation when it converts and is an opacity at all; an
    // edge that does not convert stays where the window system put it.
    const bool isEdge = key == QLatin1String("Top") || key == QLatin1String("Left");
    const QPoint unmoved = isEdge && !hostile.edgePixels ? systemPlace(frm) : QPoint();
    forgetWindows();
    frm.ImgThumbToolBar_Click();
    FrmPreview *preview = frm.Preview();
    QTRY_VERIFY(preview->isActiveWindow());
    const bool previewOn = !transIsNumber || transOn;
    QCOMPARE(alphaOf(p, preview), !previewOn ? -1 : alphaInRange ? *alpha : 230);
    int top = GoodTopPixels;
    int left = GoodLeftPixels;
    if (key == QLatin1String("Top"))
        top = hostile.edgePixels ? *hostile.edgePixels : unmoved.y();
    if (key == QLatin1String("Left"))
        left = hostile.edgePixels ? *hostile.edgePixels : unmoved.x();
    QCOMPARE(preview->pos(), QPoint(left, top));
    frm.ImgThumbToolBar_Click();

    playThroughEveryWindow(env, frm);

    // The next start finds each key as it was or holding a value the game
    // writes; what the game did with its own keys is as its readers want.
    FlushSettings();
    env.reopenSettings();
    const QHash<QString, QString> after = ReadAllSettings();
    for (const QString &k : AllSettingKeys) {
        const QString now = after.value(k);
        QVERIFY2(now == before.value(k) || isGameValue(k, now, picture),
                 qPrintable(QStringLiteral("%1 = %2").arg(k, now.left(40))));
    }
    QCOMPARE(after.value(QStringLiteral("LastImage")), reopens ? picture : QString());
    // The dragged preview stored its place, a number again.
    QVERIFY(isGameValue(QStringLiteral("Top"), after.value(QStringLiteral("Top")), picture));
    QVERIFY(isGameValue(QStringLiteral("Left"), after.value(QStringLiteral("Left")), picture));
    // The save keeps the level in play and the stored opacity text.
    QCOMPARE(after.value(QStringLiteral("Level")), key == QLatin1String("Level") ? QStringLiteral("Easy") : GoodLevel);
    QCOMPARE(after.value(QStringLiteral("TransValue")), transValueText);
}

void TestHostileSettings::damagedFiles_data()
{
    QTest::addColumn<QByteArray>("contents");
    const QByteArray whole = settingsFile(QStringLiteral("/nowhere/gone.jpg"), QString(), QByteArray());
    for (qsizetype cut : {qsizetype(1), whole.size() / 3, whole.size() / 2, whole.size() - 4})
        QTest::addRow("truncated at %lld of %lld", qlonglong(cut), qlonglong(whole.size())) << whole.left(cut);
    for (quint32 seed : {1u, 2u, 3u}) {
        QRandomGenerator random(seed);
        QByteArray garbage(16384, '\0');
        for (char &b : garbage)
            b = char(random.bounded(256));
        QTest::addRow("binary garbage %u", seed) << garbage;
        QTest::addRow("binary garbage %u inside the section", seed) << QByteArray("[Settings]\n") + garbage;
    }
    // clang-format off
    QTest::newRow("lines without =")
        << QByteArray("[Settings]\nInstalled\nTrans 1\nLevel Hard\n=\n==\n=1\nTop\n\n[\n]\nLeft:3000\n");
    QTest::newRow("lines without = between good ones")
        << QByteArray("[Settings]\nInstalled=1\nTrans\nTransValue=120\nLevel\nLevel=Normal\nTop 5\nLeft=750\n");
    // clang-format on
    static const char withNuls[] = "[Settings]\nTrans=1\0\0\0\nTransValue=1\0"
                                   "20\nLevel=Ha\0rd\n";
    QTest::newRow("NUL bytes") << QByteArray(withNuls, sizeof withNuls - 1);
}

void TestHostileSettings::damagedFiles()
{
    QFETCH(QByteArray, contents);
    ++filesTried_;
    TestEnvironment env;
    env.writeSettingsFile(contents);
    const QHash<QString, QString> before = ReadAllSettings();
    FrmMain frm;
    frm.startUp();
    QVERIFY(frm.level() == Level::Easy || frm.level() == Level::Normal || frm.level() == Level::Hard);
    QCOMPARE(BoardText(frm.board).count(u'?'), 0);
    playThroughEveryWindow(env, frm);

    FlushSettings();
    env.reopenSettings();
    const QHash<QString, QString> after = ReadAllSettings();
    for (const QString &k : AllSettingKeys) {
        const QString now = after.value(k);
        QVERIFY2(now == before.value(k) || isGameValue(k, now, QString()),
                 qPrintable(QStringLiteral("%1 = %2").arg(k, now.left(40))));
    }
    // The save and the defaults leave a store that a later start reads
    // whole: the level and the switches hold game values.
    for (const char *k : {"Installed", "Trans", "PuzzleBorder", "OpenLastImage", "Level", "2.6"})
        QVERIFY2(isGameValue(QString::fromLatin1(k), after.value(QString::fromLatin1(k)), QString()), k);
}

void TestHostileSettings::cleanupTestCase()
{
    qInfo("%d hostile setting values tried (%lld keys x %lld values), %d damaged settings files", valuesTried_,
          qlonglong(AllSettingKeys.size()), qlonglong(hostileValues().size()), filesTried_);
}

QTEST_MAIN(TestHostileSettings)
#include "tst_hostile_settings.moc"
