// Writes that come in bursts (a drag of the preview writes "Top" and "Left"
// at every pointer move) are read back at once, reach the disk by themselves
// soon after, and do not rewrite the file at every turn of the event loop.
#include "settings/settings_store.h"
#include "support/test_files.h"
#include "support/test_support.h"

#include <QtTest>

namespace {

QString onDisk(const TestEnvironment &env, const QString &key)
{
    QSettings plain(env.settingsFile(), QSettings::IniFormat);
    return plain.value(QStringLiteral("Settings/") + key).toString();
}

// The file is replaced by a new one at every write to disk.
QString fileVersion(const TestEnvironment &env)
{
    return FileVersion(env.settingsFile());
}

} // namespace

class TestSettingsCoalescing : public QObject {
    Q_OBJECT
private slots:
    void writesReadBackAtOnceAndReachTheDiskUnasked();
    void aDragDoesNotRewriteTheFileAtEveryMove();
    void flushWritesEverythingPendingNow();
};

void TestSettingsCoalescing::writesReadBackAtOnceAndReachTheDiskUnasked()
{
    TestEnvironment env;
    WriteSetting(QStringLiteral("Top"), QStringLiteral("1500"));
    WriteSetting(QStringLiteral("Top"), QStringLiteral("1515"));
    QCOMPARE(ReadSetting(QStringLiteral("Top")), QStringLiteral("1515"));
    QTRY_COMPARE(onDisk(env, QStringLiteral("Top")), QStringLiteral("1515"));
    // Keys nobody wrote are still read from the file.
    QCOMPARE(ReadSetting(QStringLiteral("Left")), QString());
}

void TestSettingsCoalescing::aDragDoesNotRewriteTheFileAtEveryMove()
{
    TestEnvironment env;
    WriteSetting(QStringLiteral("Level"), QStringLiteral("Easy"));
    FlushSettings();
    const int moves = 300;
    QSet<QString> versions{fileVersion(env)};
    for (int move = 1; move <= moves; ++move) {
        WriteSetting(QStringLiteral("Top"), QString::number(move));
        WriteSetting(QStringLiteral("Left"), QString::number(move + 1));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        versions.insert(fileVersion(env));
        QCOMPARE(ReadSetting(QStringLiteral("Top")), QString::number(move));
    }
    QVERIFY2(versions.size() < moves / 10, qPrintable(QString::number(versions.size())));
    QTRY_COMPARE(onDisk(env, QStringLiteral("Top")), QString::number(moves));
    QCOMPARE(onDisk(env, QStringLiteral("Left")), QString::number(moves + 1));
    QCOMPARE(onDisk(env, QStringLiteral("Level")), QStringLiteral("Easy"));
}

void TestSettingsCoalescing::flushWritesEverythingPendingNow()
{
    TestEnvironment env;
    const QStringList keys = {QStringLiteral("Installed"), QStringLiteral("Trans"), QStringLiteral("TransValue"),
                              QStringLiteral("PuzzleBorder"), QStringLiteral("Level")};
    for (const QString &key : keys)
        WriteSetting(key, key + QStringLiteral("-value"));
    FlushSettings();
    for (const QString &key : keys)
        QCOMPARE(onDisk(env, key), key + QStringLiteral("-value"));

    // A store that goes first writes what waits for it.
    WriteSetting(QStringLiteral("Top"), QStringLiteral("30"));
    env.reopenSettings();
    QCOMPARE(onDisk(env, QStringLiteral("Top")), QStringLiteral("30"));
}

QTEST_MAIN(TestSettingsCoalescing)
#include "tst_settings_coalescing.moc"
