// The game over settings folders it cannot use as it expects: whatever
// stands where the file, its folder or its lock should be, a game starts,
// plays and exits, keeps its settings for the run and tells the player once
// where writing failed. A hang shows as this test's timeout.
#include "main_window/frm_main.h"
#include "settings/settings_store.h"
#include "support/test_files.h"
#include "support/test_support.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

enum class State {
    PipeAsFile,
    FolderAsFile,
    FolderAsLock,
    PipeAsLock,
    FileAsFolder,
    ReadOnlyFile,
    ReadOnlyFolder,
    NoRoomLeft,
    LinkedFile,
};

bool makePipe(const QString &path)
{
    return QDir().mkpath(QFileInfo(path).path()) && MakeNamedPipe(path);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Root writes through permissions: an immutable file stands for a read-only
// one there, where the file system allows it.
bool makeReadOnly(const QString &path)
{
    if (::geteuid() != 0)
        return QFile::setPermissions(path, QFileInfo(path).isDir() ? QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                                   : QFileDevice::ReadOwner);
    return QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
}

void undoReadOnly(const QString &path)
{
    if (::geteuid() == 0)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
    else
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

Q_DECLARE_METATYPE(State)

class TestUnwritableSettings : public QObject {
    Q_OBJECT
private slots:
    void startPlayAndExit_data();
    void startPlayAndExit();
    void completeFileToldAtTheStart_data();
    void completeFileToldAtTheStart();
};

void TestUnwritableSettings::startPlayAndExit_data()
{
    QTest::addColumn<State>("state");
    QTest::addColumn<QString>("reason");
    // clang-format off
    QTest::newRow("pipe in the file's place") << State::PipeAsFile << QStringLiteral("یک پایپ هست");
    QTest::newRow("folder in the file's place") << State::FolderAsFile << QStringLiteral("یک پوشه هست");
    QTest::newRow("folder in the lock's place") << State::FolderAsLock << QStringLiteral("پرونده قفلش");
    QTest::newRow("pipe in the lock's place") << State::PipeAsLock << QStringLiteral("پرونده قفلش");
    QTest::newRow("file in the folder's place") << State::FileAsFolder << QStringLiteral("به جای یکی از پوشه‌هایش");
    QTest::newRow("read-only file") << State::ReadOnlyFile << QStringLiteral("فقط‌خواندنی");
    QTest::newRow("read-only folder") << State::ReadOnlyFolder << QStringLiteral("پرونده قفلش");
    QTest::newRow("no room left for the file") << State::NoRoomLeft << QStringLiteral("تنها بخشی");
    QTest::newRow("symbolic link, written through") << State::LinkedFile << QString();
    // clang-format on
}

void TestUnwritableSettings::startPlayAndExit()
{
    QFETCH(State, state);
    QFETCH(QString, reason);
    TestEnvironment env;
    const QString file = env.settingsFile();
    const QString folder = QFileInfo(file).path();
    const QString target = env.dir() + QStringLiteral("/dotfiles/Tilvane.conf");
    QString readOnly;
    switch (state) {
    case State::PipeAsFile: QVERIFY(makePipe(file)); break;
    case State::FolderAsFile: QVERIFY(QDir().mkpath(file)); break;
    case State::FolderAsLock: QVERIFY(QDir().mkpath(file + QStringLiteral(".lock"))); break;
    case State::PipeAsLock: QVERIFY(makePipe(file + QStringLiteral(".lock"))); break;
    case State::FileAsFolder: QVERIFY(writeFile(folder, "not a folder")); break;
    case State::ReadOnlyFile:
        QVERIFY(writeFile(file, "[Settings]\nLevel=Hard\n"));
        readOnly = file;
        break;
    case State::ReadOnlyFolder:
        QVERIFY(QDir().mkpath(folder));
        readOnly = folder;
        break;
    case State::LinkedFile:
        QVERIFY(writeFile(target, "[Settings]\nLevel=Hard\n"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::link(target, file));
        break;
    case State::NoRoomLeft: break;
    }
    // A file size limit fails the writes as a full disk does, for root too.
    const QByteArray bigFile = "[Settings]\nLastImage=" + QByteArray(300, 'x') + "\n";
    rlimit sizeLimit{};
    ::getrlimit(RLIMIT_FSIZE, &sizeLimit);
    if (state == State::NoRoomLeft) {
        // Room for the lock file, not for the settings.
        QVERIFY(writeFile(file, bigFile));
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit tiny = sizeLimit;
        tiny.rlim_cur = 200;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    }
    auto unlimit = qScopeGuard([&] { ::setrlimit(RLIMIT_FSIZE, &sizeLimit); });
    if (!readOnly.isEmpty() && !makeReadOnly(readOnly))
        QSKIP("this file system cannot make a file read-only for root");
    auto cleanup = qScopeGuard([&] {
        if (!readOnly.isEmpty())
            undoReadOnly(readOnly);
    });

    {
        FrmMain frm;
        frm.startUp();
        frm.imgRandom_Click();
        frm.PicObjects_Click(0);
        frm.PicObjects_Click(1);
        WriteSetting(QStringLiteral("Top"), QStringLiteral("1500"));
        // Values live for the run whether or not they reach the disk.
        QCOMPARE(ReadSetting(QStringLiteral("Installed")), QStringLiteral("1"));
        QCOMPARE(ReadSetting(QStringLiteral("Top")), QStringLiteral("1500"));
        frm.imgClose_Click();
        QCOMPARE(env.platform().endProcessCalls, 1);
    }
    FlushSettings();

    if (state == State::LinkedFile) {
        QVERIFY(env.platform().notices.isEmpty());
        QCOMPARE(env.platform().openedUrls.size(), 1);
        QVERIFY(QFileInfo(file).isSymLink());
        QCOMPARE(QFileInfo(file).symLinkTarget(), target);
        QFile written(target);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray text = written.readAll();
        for (const char *line : {"2.6=1", "Installed=1", "Level=Hard", "Top=1500", "LastImage="})
            QVERIFY2(text.contains(line), line);
        return;
    }
    // Told once, for all the writes of the run, naming the file and why.
    QCOMPARE(env.platform().notices.size(), 1);
    const QString notice = env.platform().notices.first();
    QVERIFY2(notice.contains(file) && notice.contains(reason), qPrintable(notice));
    // In the game's words, whatever the system's: no English but the paths.
    QString words = notice;
    for (const QString &path : {file + QStringLiteral(".lock"), file, folder, env.dir()})
        words.remove(QDir::toNativeSeparators(path));
    QVERIFY2(!words.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}"))), qPrintable(notice));
    // The maker's page waits for a start that can record having opened it.
    QVERIFY(env.platform().openedUrls.isEmpty());
    if (state == State::PipeAsFile || state == State::PipeAsLock) {
        struct stat st {};
        const QString pipe = state == State::PipeAsFile ? file : file + QStringLiteral(".lock");
        QCOMPARE(::stat(QFile::encodeName(pipe).constData(), &st), 0);
        QVERIFY(S_ISFIFO(st.st_mode));
    }
    if (state == State::NoRoomLeft) {
        QFile kept(file);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), bigFile);
    }
    if (state == State::ReadOnlyFile) {
        undoReadOnly(readOnly);
        QFile kept(file);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("[Settings]\nLevel=Hard\n"));
    }
}

void TestUnwritableSettings::completeFileToldAtTheStart_data()
{
    QTest::addColumn<bool>("folder"); // the folder read-only, or the file
    QTest::newRow("read-only folder") << true;
    QTest::newRow("read-only file") << false;
}

// A complete file that cannot be replaced: a start writes nothing, and the
// first write would come at shutdown ("LastImage"), when no notice can be
// seen. The player is told as the game starts, once.
void TestUnwritableSettings::completeFileToldAtTheStart()
{
    QFETCH(bool, folder);
    TestEnvironment env;
    const QString file = env.settingsFile();
    const QByteArray complete = "[Settings]\nInstalled=1\n2.6=1\nTrans=0\nTransValue=255\nPlay Sound=1\n"
                                "Level=Hard\nOpenLastImage=0\nLastImage=\n";
    QVERIFY(writeFile(file, complete));
    env.reopenSettings();
    const QString readOnly = folder ? QFileInfo(file).path() : file;
    if (!makeReadOnly(readOnly))
        QSKIP("this file system cannot make a file read-only for root");
    auto cleanup = qScopeGuard([&] { undoReadOnly(readOnly); });

    FrmMain frm;
    frm.startUp();
    QCOMPARE(frm.board.gridSide(), 5);
    QCOMPARE(env.platform().notices.size(), 1);
    const QString notice = env.platform().notices.first();
    // The store's own sentence about the file, up to the reason.
    const QString saying = QCoreApplication::translate("Settings", "The settings cannot be saved in \"%1\": %2.\n"
                                                                   "Changes are kept until the game is closed.")
                               .arg(QDir::toNativeSeparators(file), QStringLiteral("\x01"))
                               .section(QLatin1Char('\x01'), 0, 0);
    QVERIFY2(notice.startsWith(saying), qPrintable(notice));
    // Why, in the game's words (the system's would be English here).
    QString words = notice;
    for (const QString &path : {file, QFileInfo(file).path()})
        words.remove(QDir::toNativeSeparators(path));
    QVERIFY2(!words.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}"))), qPrintable(notice));
    frm.imgClose_Click();
    QCOMPARE(env.platform().endProcessCalls, 1);
    FlushSettings();
    QCOMPARE(env.platform().notices.size(), 1);
    undoReadOnly(readOnly);
    QFile kept(file);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), complete);
    QCOMPARE(QDir(QFileInfo(file).path()).entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});
}

QTEST_MAIN(TestUnwritableSettings)
#include "tst_unwritable_settings.moc"
