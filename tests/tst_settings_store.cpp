// The settings store against hand-edited, damaged and foreign files: every
// value reads back as the text that was written, damage never stops a read,
// and a later write never loses what was readable before it.
#include "main_window/frm_main.h"
#include "settings/setting_text.h"
#include "settings/settings_store.h"
#include "support/test_pictures.h"
#include "support/test_support.h"
#include "window_effects/window_effects.h"

#include <QtTest>

namespace {

const QString Megabyte = QString(1024 * 1024, u'7');

// Forgets the store object, so the next read starts from the file on disk as
// a fresh start of the game would.
void reopenStore(TestEnvironment &env)
{
    FlushSettings();
    env.reopenSettings();
}

} // namespace

class TestSettingsStore : public QObject {
    Q_OBJECT
private slots:
    void keysLandUnderTheirExactNames();
    void textsRoundTrip_data();
    void textsRoundTrip();
    void handWrittenValuesAreText_data();
    void handWrittenValuesAreText();
    void damagedFiles_data();
    void damagedFiles();
    void foreignSectionsSurviveAWrite();
    void utf16FilesAreRead_data();
    void utf16FilesAreRead();
    void oversizedFilesAreLeftAlone_data();
    void oversizedFilesAreLeftAlone();
    void boundsAtTheirExactValues_data();
    void boundsAtTheirExactValues();
    void writesPastTheBoundStayInMemory();
    void unusableLocationNeverFails();
    void claimIsAnsweredTrueOnce();
    void emptyLockLeftByAKilledGameIsCleared();
    void storesAreMadeCurrentInTurn();
    void conversionsOfHostileTexts_data();
    void conversionsOfHostileTexts();
    void startUpSurvivesHostileValuesInEveryKey_data();
    void startUpSurvivesHostileValuesInEveryKey();
};

void TestSettingsStore::keysLandUnderTheirExactNames()
{
    TestEnvironment env;
    for (const QString &key : AllSettingKeys)
        WriteSetting(key, QStringLiteral("1"));
    QStringList expected;
    for (const QString &key : AllSettingKeys)
        expected << key + QStringLiteral("=1");
    expected.sort();
    // A plain INI reader of the platform finds the same keys in [Settings].
    QCOMPARE(env.storedSettings(), expected);

    QFile file(env.settingsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.startsWith("[Settings]\n"));
    QVERIFY(text.contains("\nPlay%20Sound=1\n"));
    QVERIFY(text.contains("\n2.6=1\n"));
}

void TestSettingsStore::textsRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    const QList<std::pair<const char *, QString>> cases = {
        {"empty", QString()},
        {"spaces only", QStringLiteral("   ")},
        {"leading and trailing spaces", QStringLiteral("  /tmp/a b.jpg  ")},
        {"not a number", QStringLiteral("abc")},
        {"minus one", QStringLiteral("-1")},
        {"just over 16 bits", QStringLiteral("32768")},
        {"over 16 bits", QStringLiteral("70000")},
        {"over double", QStringLiteral("1e400")},
        {"NaN", QStringLiteral("NaN")},
        {"comma", QStringLiteral("/tmp/a,b.jpg")},
        {"comma and space", QStringLiteral("/tmp/a, b.jpg")},
        {"semicolon and hash", QStringLiteral("/tmp/x;y#z.gif")},
        {"equals", QStringLiteral("k=v")},
        {"quotes", QStringLiteral("\"quoted\" name.bmp")},
        {"backslashes", QStringLiteral("C:\\pictures\\x41.jpg")},
        {"at sign", QStringLiteral("@x")},
        {"serialized look", QStringLiteral("@Variant(\\0\\0\\0\\x7f)")},
        {"double at", QStringLiteral("@@")},
        {"line breaks", QStringLiteral("a\nb\r\nc\td")},
        {"control then hex digit", QStringLiteral("\x01"
                                                  "a\x1f"
                                                  "F")},
        {"Persian", QStringLiteral("/تصاویر/گربه.jpg")},
        {"outside the basic plane", QStringLiteral("/tmp/\U0001F600.png")},
        // Written to two keys: the file stays under the bound of the store's
        // file (writesPastTheBoundStayInMemory goes beyond it).
        {"half a megabyte", Megabyte.left(512 * 1024)},
    };
    for (const auto &[name, text] : cases)
        QTest::newRow(name) << text;
}

void TestSettingsStore::textsRoundTrip()
{
    QFETCH(QString, text);
    TestEnvironment env;
    WriteSetting(QStringLiteral("LastImage"), text);
    WriteSetting(QStringLiteral("Top"), text);
    WriteSetting(QStringLiteral("Level"), QStringLiteral("Hard"));
    reopenStore(env);
    QCOMPARE(ReadSetting(QStringLiteral("LastImage")), text);
    QCOMPARE(ReadSetting(QStringLiteral("Top")), text);
    QCOMPARE(ReadSetting(QStringLiteral("Level")), QStringLiteral("Hard"));
    // The file stays readable by the platform's own INI reader too.
    QVERIFY(env.storedSettings().contains(QStringLiteral("LastImage=") + text));
}

void TestSettingsStore::handWrittenValuesAreText_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("expected");
    QTest::newRow("comma") << QByteArray("LastImage=/tmp/a,b.jpg") << QStringLiteral("/tmp/a,b.jpg");
    QTest::newRow("comma list look") << QByteArray("LastImage=a,  b ,c") << QStringLiteral("a,  b ,c");
    QTest::newRow("rect") << QByteArray("LastImage=@Rect(1 2 3 4)") << QStringLiteral("@Rect(1 2 3 4)");
    QTest::newRow("byte array") << QByteArray("LastImage=@ByteArray(abc)") << QStringLiteral("@ByteArray(abc)");
    QTest::newRow("variant") << QByteArray("LastImage=@Variant(x)") << QStringLiteral("@Variant(x)");
    QTest::newRow("spaces around") << QByteArray("  LastImage  =  /tmp/x.jpg  ") << QStringLiteral("/tmp/x.jpg");
    QTest::newRow("comment after") << QByteArray("LastImage=/tmp/x.jpg ; mine") << QStringLiteral("/tmp/x.jpg");
    QTest::newRow("quote never closed") << QByteArray("LastImage=\"/tmp/open") << QStringLiteral("/tmp/open");
    QTest::newRow("key with raw space") << QByteArray("Play Sound=0\nLastImage=x") << QStringLiteral("x");
    QTest::newRow("non-UTF-8 bytes") << QByteArray("LastImage=/tmp/\xff\xfe.jpg")
                                     << QStringLiteral("/tmp/\uFFFD\uFFFD.jpg");
    QTest::newRow("CRLF") << QByteArray("LastImage=/tmp/x.jpg\r\nTop=1\r") << QStringLiteral("/tmp/x.jpg");
    QTest::newRow("later line wins") << QByteArray("LastImage=a\nLastImage=b") << QStringLiteral("b");
}

void TestSettingsStore::handWrittenValuesAreText()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, expected);
    TestEnvironment env;
    env.writeSettingsFile("[Settings]\n" + line + "\nLevel=Hard\n");
    QCOMPARE(ReadSetting(QStringLiteral("LastImage")), expected);
    // Whatever the line held, the next one is still its own key.
    QCOMPARE(ReadSetting(QStringLiteral("Level")), QStringLiteral("Hard"));
    if (line.startsWith("Play Sound"))
        QCOMPARE(ReadSetting(QStringLiteral("Play Sound")), QStringLiteral("0"));

    // What the game writes afterwards keeps the value as it read it.
    WriteSetting(QStringLiteral("Top"), QStringLiteral("120"));
    reopenStore(env);
    QCOMPARE(ReadSetting(QStringLiteral("LastImage")), expected);
    QCOMPARE(ReadSetting(QStringLiteral("Level")), QStringLiteral("Hard"));
}

void TestSettingsStore::damagedFiles_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QStringList>("expected"); // key=value lines that must read so

    const QByteArray good = "[Settings]\nInstalled=1\nTrans=1\nTransValue=200\nLevel=Hard\n"
                            "LastImage=/tmp/cat.jpg\nTop=1500\nLeft=3000\n";
    QTest::newRow("empty file") << QByteArray() << QStringList{QStringLiteral("Level=")};
    for (int cut : {5, 20, 40, int(good.size()) - 3}) {
        QStringList expected;
        if (cut > 20)
            expected << QStringLiteral("Installed=1");
        QTest::addRow("truncated at %d", cut) << good.left(cut) << expected;
    }
    // clang-format off
    QTest::newRow("binary garbage") << RandomBytes(8192, 1) << QStringList();
    QTest::newRow("garbage then settings")
        << RandomBytes(2048, 2).replace('\n', ' ').replace('[', ' ') + "\n" + good
        << QStringList{QStringLiteral("Level=Hard"), QStringLiteral("Top=1500")};
    QTest::newRow("NUL bytes inside a line")
        << QByteArray("[Settings]\nLevel=Ha\0rd\nTrans=1\n", 31)
        << QStringList{QStringLiteral("Trans=1")};
    QTest::newRow("lines without equals")
        << QByteArray("[Settings]\nLevel\nHard\n=orphan\nTrans=1\n]\nTop=7\n")
        << QStringList{QStringLiteral("Level="), QStringLiteral("Trans=1"), QStringLiteral("Top=7")};
    QTest::newRow("a megabyte value")
        << QByteArray("[Settings]\nTransValue=") + Megabyte.toLatin1() + "\nLevel=Normal\n"
        << QStringList{QStringLiteral("TransValue=") + Megabyte, QStringLiteral("Level=Normal")};
    QTest::newRow("a megabyte line without equals")
        << QByteArray("[Settings]\n") + QByteArray(1024 * 1024, 'z') + "\nLevel=Normal\n"
        << QStringList{QStringLiteral("Level=Normal")};
    QTest::newRow("non-UTF-8 everywhere")
        << QByteArray("[Sett\xffings]\nLevel=Hard\n[Settings]\n\xfe\xff=1\nTop=\xc3\x28\nTrans=1\n")
        << QStringList{QStringLiteral("Level="), QStringLiteral("Top=\uFFFD("), QStringLiteral("Trans=1")};
    QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf[Settings]\nLevel=Hard\n")
                                     << QStringList{QStringLiteral("Level=Hard")};
    QTest::newRow("written by the platform's INI writer")
        << QByteArray("[Settings]\n2.6=1\nLastImage=\"a, b\"\nPlay%20Sound=1\nTop=@@1\n")
        << QStringList{QStringLiteral("2.6=1"), QStringLiteral("LastImage=a, b"),
                       QStringLiteral("Play Sound=1"), QStringLiteral("Top=@1")};
}

void TestSettingsStore::damagedFiles()
{
    QFETCH(QByteArray, contents);
    QFETCH(QStringList, expected);
    TestEnvironment env;
    env.writeSettingsFile(contents);
    const QHash<QString, QString> before = ReadAllSettings();
    for (const QString &line : expected) {
        const qsizetype equals = line.indexOf(u'=');
        QCOMPARE(ReadSetting(line.left(equals)), line.mid(equals + 1));
        // The look the program takes before it has a window reads the same.
        QCOMPARE(PeekStoredSettings(env.settingsFile(), SettingsStore::Backend::IniFile, {line.left(equals)}),
                 QStringList{line.mid(equals + 1)});
    }

    // The game's own writes after such a start: a preview drag, the shutdown.
    WriteSetting(QStringLiteral("Top"), QStringLiteral("120"));
    WriteSetting(QStringLiteral("LastImage"), QString());
    reopenStore(env);
    QHash<QString, QString> after = ReadAllSettings();
    QCOMPARE(after.take(QStringLiteral("Top")), QStringLiteral("120"));
    QCOMPARE(after.take(QStringLiteral("LastImage")), QString());
    for (auto it = after.constBegin(); it != after.constEnd(); ++it)
        QCOMPARE(it.value(), before.value(it.key()));
}

void TestSettingsStore::foreignSectionsSurviveAWrite()
{
    TestEnvironment env;
    env.writeSettingsFile("[General]\nfoo=bar\n\n[Other]\nx=1, 2\n\n[Settings]\nLevel=Hard\n");
    WriteSetting(QStringLiteral("Top"), QStringLiteral("5"));
    FlushSettings();
    QSettings plain(env.settingsFile(), QSettings::IniFormat);
    QCOMPARE(plain.value(QStringLiteral("foo")).toString(), QStringLiteral("bar"));
    QCOMPARE(plain.value(QStringLiteral("Other/x")).toString(), QStringLiteral("1, 2"));
    QCOMPARE(plain.value(QStringLiteral("Settings/Level")).toString(), QStringLiteral("Hard"));
    QCOMPARE(plain.value(QStringLiteral("Settings/Top")).toString(), QStringLiteral("5"));
}

void TestSettingsStore::utf16FilesAreRead_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::newRow("UTF-16LE") << QByteArray("UTF-16LE");
    QTest::newRow("UTF-16BE") << QByteArray("UTF-16BE");
}

// An editor on Windows saves the file as UTF-16 with its byte-order mark:
// every setting reads as written, and a later write keeps them all, the
// foreign ones too, in the store's own UTF-8.
void TestSettingsStore::utf16FilesAreRead()
{
    QFETCH(QByteArray, encoding);
    const QString text = QStringLiteral("[Other]\r\nname=G\u00f6khan\r\n\r\n[Settings]\r\nLevel=Hard\r\n"
                                        "LastImage=/home/\u0645\u0631\u06cc\u0645/cat.jpg\r\nTop=1500\r\n");
    QStringEncoder encoder(encoding.constData(), QStringEncoder::Flag::WriteBom);
    QVERIFY(encoder.isValid());
    TestEnvironment env;
    env.writeSettingsFile(encoder(text));
    QCOMPARE(ReadSetting(QStringLiteral("Level")), QStringLiteral("Hard"));
    QCOMPARE(ReadSetting(QStringLiteral("LastImage")), QStringLiteral("/home/\u0645\u0631\u06cc\u0645/cat.jpg"));
    QCOMPARE(ReadSetting(QStringLiteral("Top")), QStringLiteral("1500"));

    WriteSetting(QStringLiteral("Left"), QStringLiteral("3000"));
    FlushSettings();
    QFile file(env.settingsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    QVERIFY2(written.startsWith("[Other]\n"), written.constData());
    QSettings plain(env.settingsFile(), QSettings::IniFormat);
    QCOMPARE(plain.value(QStringLiteral("Other/name")).toString(), QStringLiteral("G\u00f6khan"));
    reopenStore(env);
    QCOMPARE(ReadSetting(QStringLiteral("Level")), QStringLiteral("Hard"));
    QCOMPARE(ReadSetting(QStringLiteral("LastImage")), QStringLiteral("/home/\u0645\u0631\u06cc\u0645/cat.jpg"));
    QCOMPARE(ReadSetting(QStringLiteral("Left")), QStringLiteral("3000"));
    QVERIFY(env.platform().notices.isEmpty());
}

void TestSettingsStore::oversizedFilesAreLeftAlone_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("sparse");
    QTest::addColumn<bool>("read");
    const qint64 bound = 2 * 1024 * 1024;
    // clang-format off
    QTest::newRow("2 GB, sparse") << qint64(2) * 1024 * 1024 * 1024 << true << false;
    QTest::newRow("200 MB, sparse") << qint64(200) * 1024 * 1024 << true << false;
    QTest::newRow("one byte over the bound, written out") << bound + 1 << false << false;
    QTest::newRow("200 kB of short lines, written out") << qint64(200 * 1024) << false << false;
    QTest::newRow("just under the bound in long lines, written out") << bound - 1024 << false << true;
    // clang-format on
}

// A settings file far larger than the store ever makes it is none of the
// game's: it is not read, never rewritten, and the player hears of it once;
// the game runs on its defaults, in memory. One at the bound is read.
void TestSettingsStore::oversizedFilesAreLeftAlone()
{
    QFETCH(qint64, size);
    QFETCH(bool, sparse);
    QFETCH(bool, read);
    TestEnvironment env;
    const QByteArray head = "[Settings]\nLevel=Hard\n2.6=1\nInstalled=1\n";
    {
        // Settings at its start, so that a reader would find them.
        env.writeSettingsFile(head);
        QFile file(env.settingsFile());
        QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Append));
        if (sparse) {
            QVERIFY(file.resize(size));
        } else {
            // Short lines up to the size, or long ones (far fewer than the
            // lines a file may hold) otherwise.
            const bool shortLines = size == 200 * 1024;
            QByteArray filler;
            for (int n = 0; filler.size() < size - head.size(); ++n)
                filler += "k" + QByteArray::number(n) + "=" + QByteArray(shortLines ? 1 : 400, 'v') + "\n";
            filler.truncate(size - head.size() - 1);
            filler += '\n';
            QCOMPARE(file.write(filler), filler.size());
        }
    }
    const QDateTime modified = QFileInfo(env.settingsFile()).lastModified();
    QCOMPARE(QFileInfo(env.settingsFile()).size(), size);
    env.reopenSettings();

    {
        FrmMain frm;
        frm.startUp();
        QCOMPARE(frm.board.gridSide(), read ? 5 : 3);
        WriteSetting(QStringLiteral("Top"), QStringLiteral("1500"));
        QCOMPARE(ReadSetting(QStringLiteral("Top")), QStringLiteral("1500"));
        frm.imgClose_Click();
    }
    FlushSettings();
    env.reopenSettings();

    if (read) {
        QCOMPARE(ReadSetting(QStringLiteral("Level")), QStringLiteral("Hard"));
        QCOMPARE(ReadSetting(QStringLiteral("Top")), QStringLiteral("1500"));
        QVERIFY(env.platform().notices.isEmpty());
        return;
    }
    const QFileInfo after(env.settingsFile());
    QCOMPARE(after.size(), size);
    QCOMPARE(after.lastModified(), modified);
    QFile file(env.settingsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.read(head.size()), head);
    QCOMPARE(QDir(after.path()).entryList(QDir::Files), QStringList{after.fileName()});
    QCOMPARE(env.platform().notices.size(), 1);
    const QString notice = env.platform().notices.first();
    QVERIFY2(notice.contains(env.settingsFile())
                 && notice.contains(QStringLiteral("دست‌نخورده می‌ماند"))
                 && notice.contains(QStringLiteral("تنظیمات پیش‌فرض")),
             qPrintable(notice));
}

void TestSettingsStore::boundsAtTheirExactValues_data()
{
    QTest::addColumn<int>("lines");   // line ends in the file
    QTest::addColumn<qint64>("size"); // bytes in the file; 0: as the lines make it
    QTest::addColumn<bool>("read");
    const qint64 bound = 2 * 1024 * 1024;
    QTest::newRow("10,000 lines") << 10000 << qint64(0) << true;
    QTest::newRow("10,001 lines") << 10001 << qint64(0) << false;
    QTest::newRow("exactly 2 MB") << 3 << bound << true;
    QTest::newRow("2 MB and one byte") << 3 << bound + 1 << false;
}

// The file's two bounds, at them and one past them: a file at a bound is
// read; one past it is left alone, the player told once.
void TestSettingsStore::boundsAtTheirExactValues()
{
    QFETCH(int, lines);
    QFETCH(qint64, size);
    QFETCH(bool, read);
    TestEnvironment env;
    QByteArray text = "[Settings]\nLevel=Hard\n";
    if (size == 0) {
        while (text.count('\n') < lines)
            text += ";\n";
    } else {
        text += ';' + QByteArray(size - text.size() - 2, 'x') + '\n';
    }
    QCOMPARE(text.count('\n'), lines);
    if (size != 0)
        QCOMPARE(text.size(), size);
    env.writeSettingsFile(text);
    env.reopenSettings();
    QCOMPARE(ReadSetting(QStringLiteral("Level")), read ? QStringLiteral("Hard") : QString());
    QCOMPARE(env.platform().notices.size(), read ? 0 : 1);
}

// Values that would make the file larger than a start reads are kept for
// the run; the file keeps what it had, and the player is told once.
void TestSettingsStore::writesPastTheBoundStayInMemory()
{
    TestEnvironment env;
    env.writeSettingsFile("[Settings]\nLevel=Hard\n");
    const QString big(3 * 1024 * 1024, u'x');
    WriteSetting(QStringLiteral("LastImage"), big);
    QVERIFY(!FlushSettings());
    WriteSetting(QStringLiteral("Top"), QStringLiteral("1500"));
    QVERIFY(!FlushSettings());
    QCOMPARE(ReadSetting(QStringLiteral("LastImage")), big);
    QCOMPARE(ReadSetting(QStringLiteral("Top")), QStringLiteral("1500"));
    QFile file(env.settingsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("[Settings]\nLevel=Hard\n"));
    QCOMPARE(env.platform().notices.size(), 1);
    QVERIFY2(env.platform().notices.first().contains(QStringLiteral("می‌رسید")),
             qPrintable(env.platform().notices.first()));
}

void TestSettingsStore::unusableLocationNeverFails()
{
    TestEnvironment env;
    // A directory where the file should be: nothing can be read or written.
    QVERIFY(QDir().mkpath(env.settingsFile()));
    env.reopenSettings();
    QCOMPARE(ReadSetting(QStringLiteral("Level")), QString());
    WriteSetting(QStringLiteral("Level"), QStringLiteral("Hard"));
    FlushSettings();
    QVERIFY(QFileInfo(env.settingsFile()).isDir());
}

// Two stores on one file, as two copies of the game: both have read the
// file, and only the first claim stores the value and says so. A store that
// cannot write its file claims nothing.
void TestSettingsStore::claimIsAnsweredTrueOnce()
{
    TestEnvironment env;
    SettingsStore first(env.settingsFile(), SettingsStore::Backend::IniFile);
    SettingsStore second(env.settingsFile(), SettingsStore::Backend::IniFile);
    QVERIFY(first.read(QStringLiteral("2.6")).isEmpty());
    QVERIFY(second.read(QStringLiteral("2.6")).isEmpty());
    second.write(QStringLiteral("Level"), QStringLiteral("Hard")); // waits, and goes with the claim
    QVERIFY(second.claim(QStringLiteral("2.6"), QStringLiteral("1")));
    QVERIFY(!first.claim(QStringLiteral("2.6"), QStringLiteral("1")));
    QVERIFY(!second.claim(QStringLiteral("2.6"), QStringLiteral("1")));
    QCOMPARE(first.read(QStringLiteral("Level")), QStringLiteral("Hard"));
    QVERIFY(first.claim(QStringLiteral("2.7"), QStringLiteral("1")));
    env.reopenSettings();
    QCOMPARE(ReadSetting(QStringLiteral("2.6")), QStringLiteral("1"));
    QCOMPARE(ReadSetting(QStringLiteral("2.7")), QStringLiteral("1"));

    QVERIFY(QDir().mkpath(env.dir() + QStringLiteral("/folder.conf")));
    SettingsStore unusable(env.dir() + QStringLiteral("/folder.conf"), SettingsStore::Backend::IniFile);
    QVERIFY(!unusable.claim(QStringLiteral("2.6"), QStringLiteral("1")));
}

void TestSettingsStore::emptyLockLeftByAKilledGameIsCleared()
{
    TestEnvironment env;
    WriteSetting(QStringLiteral("Level"), QStringLiteral("Hard"));
    FlushSettings();
    // A game killed after creating its lock and before naming itself in it.
    env.file(QStringLiteral("config/Tilvane/Tilvane.conf.lock"));
    env.reopenSettings();
    WriteSetting(QStringLiteral("Level"), QStringLiteral("Normal"));
    FlushSettings();
    QVERIFY(!QFile::exists(env.settingsFile() + QStringLiteral(".lock")));
    reopenStore(env);
    QCOMPARE(ReadSetting(QStringLiteral("Level")), QStringLiteral("Normal"));
}

void TestSettingsStore::storesAreMadeCurrentInTurn()
{
    QTemporaryDir dir;
    const QString level = QStringLiteral("Level");
    // With no store made current the values live in memory; the player's
    // own file is left alone.
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("player")).toLocal8Bit());
    WriteSetting(level, QStringLiteral("Hard"));
    QCOMPARE(ReadSetting(level), QStringLiteral("Hard"));
    QVERIFY(!FlushSettings());
    QCOMPARE(SettingsLocation(), QString());
    QVERIFY(!QFileInfo::exists(DefaultSettingsLocation()));

    const QString outerFile = dir.filePath(QStringLiteral("outer.conf"));
    const QString innerFile = dir.filePath(QStringLiteral("inner.conf"));
    SettingsStore outer(outerFile, SettingsStore::Backend::IniFile);
    {
        const CurrentSettingsStore useOuter(outer);
        WriteSetting(level, QStringLiteral("Easy"));
        {
            SettingsStore inner(innerFile, SettingsStore::Backend::IniFile);
            const CurrentSettingsStore useInner(inner);
            QCOMPARE(SettingsLocation(), innerFile);
            QCOMPARE(ReadSetting(level), QString());
            WriteSetting(level, QStringLiteral("Normal"));
        } // the inner store goes and writes its file on the way
        QCOMPARE(SettingsLocation(), outerFile);
        QCOMPARE(ReadSetting(level), QStringLiteral("Easy"));
        QVERIFY(FlushSettings());
    }
    QCOMPARE(ReadSetting(level), QStringLiteral("Hard"));
    QCOMPARE(SettingsStore(innerFile, SettingsStore::Backend::IniFile).read(level), QStringLiteral("Normal"));
    QCOMPARE(SettingsStore(outerFile, SettingsStore::Backend::IniFile).read(level), QStringLiteral("Easy"));
    QVERIFY(!QFileInfo::exists(DefaultSettingsLocation()));
}

void TestSettingsStore::conversionsOfHostileTexts_data()
{
    // What the numeric readers make of values the game never writes.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<bool>("isInt16");
    QTest::addColumn<bool>("isSingle");
    QTest::newRow("empty") << QString() << false << false << false;
    QTest::newRow("spaces") << QStringLiteral("   ") << false << false << false;
    QTest::newRow("abc") << QStringLiteral("abc") << false << false << false;
    QTest::newRow("-1") << QStringLiteral("-1") << true << true << true;
    QTest::newRow("32768") << QStringLiteral("32768") << true << false << true;
    QTest::newRow("70000") << QStringLiteral("70000") << true << false << true;
    QTest::newRow("1e400") << QStringLiteral("1e400") << false << false << false;
    QTest::newRow("1e39") << QStringLiteral("1e39") << true << false << false;
    QTest::newRow("NaN") << QStringLiteral("NaN") << false << false << false;
    QTest::newRow("megabyte of digits") << Megabyte << false << false << false;
    QTest::newRow("replacement characters") << QStringLiteral("\uFFFD1") << false << false << false;
}

void TestSettingsStore::conversionsOfHostileTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(bool, isInt16);
    QFETCH(bool, isSingle);
    double number = 0;
    qint16 whole = 0;
    float single = 0;
    QCOMPARE(SettingIsNumber(text, &number), isNumber);
    QCOMPARE(SettingToInt16(text, &whole), isInt16);
    QCOMPARE(SettingToSingle(text, &single), isSingle);
}

void TestSettingsStore::startUpSurvivesHostileValuesInEveryKey_data()
{
    QTest::addColumn<QByteArray>("value");
    const QList<std::pair<const char *, QByteArray>> values = {
        {"empty", ""},
        {"spaces", "   "},
        {"abc", "abc"},
        {"-1", "-1"},
        {"32768", "32768"},
        {"70000", "70000"},
        {"1e400", "1e400"},
        {"NaN", "NaN"},
        {"megabyte", QByteArray(1024 * 1024, '9')},
        {"non-UTF-8", "\xff\xfe\x80"},
        {"device", "/dev/zero"},
    };
    for (const auto &[name, value] : values)
        QTest::newRow(name) << value;
}

void TestSettingsStore::startUpSurvivesHostileValuesInEveryKey()
{
    QFETCH(QByteArray, value);
    TestEnvironment env;
    QByteArray file = "[Settings]\n";
    for (const QString &key : AllSettingKeys)
        file += key.toUtf8() + '=' + value + '\n';
    env.writeSettingsFile(file);
    const QHash<QString, QString> before = ReadAllSettings();

    FrmMain frm;
    frm.startUp();
    QCOMPARE(frm.level(), Level::Easy);   // anything but the three words is Easy
    QCOMPARE(frm.picturePath, QString()); // no such picture was reopened
    frm.close();

    if (file.size() > 2 * 1024 * 1024) {
        // Far larger than the store makes it: not read, and left as it was.
        FlushSettings();
        QFile kept(env.settingsFile());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QVERIFY(kept.readAll() == file);
        QCOMPARE(env.platform().notices.size(), 1);
        return;
    }

    // Shutdown wrote "LastImage"; the start-up defaults went in only where
    // "Installed" did not read "1". Every other key is as it was.
    reopenStore(env);
    QHash<QString, QString> after = ReadAllSettings();
    QCOMPARE(after.take(QStringLiteral("LastImage")), QString());
    for (const char *key : {"Installed", "Trans", "TransValue", "Play Sound", "2.6"})
        after.remove(QString::fromLatin1(key));
    for (auto it = after.constBegin(); it != after.constEnd(); ++it)
        QCOMPARE(it.value(), before.value(it.key()));
    QCOMPARE(ReadSetting(QStringLiteral("Installed")), QStringLiteral("1"));
    QCOMPARE(ReadSetting(QStringLiteral("2.6")), QStringLiteral("1"));
}

QTEST_MAIN(TestSettingsStore)
#include "tst_settings_store.moc"

// clang-format on