// The game's own sentences reach the player in Persian: the translation
// file is complete and sound, the program carries it, and every notice and
// refusal the game gives is shown from it, laid out right to left.
#include "main_window/frm_main.h"
#include "main_window/mod_main.h"
#include "platform/qt_platform.h"
#include "platform/translations.h"
#include "settings/settings_store.h"
#include "support/test_pictures.h"
#include "support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

constexpr char16_t FirstStrongIsolate = u'\u2068';
constexpr char16_t PopDirectionalIsolate = u'\u2069';

struct Entry {
    QString context, source, translation, type;
};

QList<Entry> readTsFile(const QString &path, QString *error)
{
    QList<Entry> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return entries;
    }
    QXmlStreamReader xml(&file);
    QString context;
    Entry entry;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            entry = Entry{context, {}, {}, {}};
        } else if (xml.name() == QLatin1String("source")) {
            entry.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            entry.type = xml.attributes().value(QLatin1String("type")).toString();
            entry.translation = xml.readElementText();
            entries << entry;
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return entries;
}

QStringList placeholders(const QString &text)
{
    QStringList found;
    static const QRegularExpression marker(QStringLiteral("%\\d"));
    for (auto it = marker.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    found.sort();
    return found;
}

bool hasPersianLetters(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF)
            return true;
    return false;
}

// English left in a shown sentence, once the file names and numbers it
// quotes are taken out: a word of two Latin letters or more, but the names
// of picture formats.
QString englishIn(QString shown, const QStringList &quoted)
{
    QStringList longestFirst = quoted;
    std::sort(longestFirst.begin(), longestFirst.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &q : longestFirst)
        shown.remove(QDir::toNativeSeparators(q));
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    QStringList words;
    for (auto it = word.globalMatch(shown); it.hasNext();) {
        const QString w = it.next().captured();
        if (w != QLatin1String("PNG") && w != QLatin1String("JPEG"))
            words << w;
    }
    return words.join(QLatin1Char(' '));
}

} // namespace

class TestTranslations : public QObject {
    Q_OBJECT
private slots:
    void translationFileIsComplete();
    void everyShownSentenceIsPersian_data();
    void everyShownSentenceIsPersian();
    void noticesAndMessagesReadRightToLeft();
};

// Every entry translated (none left unfinished or vanished), into Persian,
// with the source's placeholders, each isolated so that a path or a
// number stays whole and in order inside the right-to-left sentence; and
// the program shows exactly what the file says.
void TestTranslations::translationFileIsComplete()
{
    QString error;
    const QList<Entry> entries = readTsFile(QStringLiteral(TILVANE_TS_FILE), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(entries.size() >= 30);
    for (const Entry &e : entries) {
        const QString where = e.context + QLatin1String(": ") + e.source;
        QVERIFY2(e.type.isEmpty(), qPrintable(where + QLatin1String(" is ") + e.type));
        QVERIFY2(!e.translation.isEmpty(), qPrintable(where));
        QCOMPARE(QCoreApplication::translate(e.context.toUtf8().constData(), e.source.toUtf8().constData()),
                 e.translation);
        if (e.context == QLatin1String("Translation"))
            continue; // the direction marker
        QVERIFY2(hasPersianLetters(e.translation), qPrintable(where));
        QCOMPARE(placeholders(e.translation), placeholders(e.source));
        // The open dialog reads the patterns of a filter: no marks there.
        if (e.source.endsWith(QLatin1String("(%1)")))
            continue;
        for (const QString &p : placeholders(e.translation))
            QVERIFY2(e.translation.contains(FirstStrongIsolate + p + PopDirectionalIsolate),
                     qPrintable(where + QLatin1String(": ") + p + QLatin1String(" is not isolated")));
    }
}

void TestTranslations::everyShownSentenceIsPersian_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("last picture gone") << "reopen";
    QTest::newRow("a file that is no picture") << "open";
    QTest::newRow("a copied folder of files") << "files";
    QTest::newRow("the clipboard's owner does not answer") << "silent";
    QTest::newRow("settings that cannot be saved") << "unsaved";
    QTest::newRow("a settings file too large") << "large";
}

// Each way the game speaks, driven as a player meets it: what is shown
// carries Persian and no English beside the file names it quotes.
void TestTranslations::everyShownSentenceIsPersian()
{
    QFETCH(QString, kind);
    TestEnvironment env;
    QStringList quoted{env.settingsFile(), env.dir()};
    if (kind == QLatin1String("reopen")) {
        const QString gone = env.dir() + QStringLiteral("/gone.jpg");
        quoted << gone;
        env.writeSettingsFile("[Settings]\nInstalled=1\n2.6=1\nOpenLastImage=1\nLastImage=" + gone.toUtf8() + "\n");
    } else if (kind == QLatin1String("large")) {
        env.writeSettingsFile("[Settings]\nInstalled=1\n2.6=1\nLastImage=" + QByteArray(3 * 1024 * 1024, 'x') + "\n");
    } else if (kind == QLatin1String("unsaved")) {
        // A folder where the file should be.
        QFile::remove(env.settingsFile());
        QVERIFY(QDir().mkpath(env.settingsFile()));
    }
    env.reopenSettings();
    FrmMain frm;
    frm.startUp();
    if (kind == QLatin1String("open")) {
        const QString notes = env.file(QStringLiteral("notes.jpg"), "just some text\n");
        quoted << notes;
        OpenImageFile(frm, notes);
        QTRY_COMPARE(frm.picturesUnderWay, 0);
    } else if (kind == QLatin1String("files") || kind == QLatin1String("silent")) {
        ClipboardContent content;
        if (kind == QLatin1String("files")) {
            content.kind = ClipboardContent::Kind::Files;
            for (int i = 0; i < 3; ++i)
                content.urls << QUrl::fromLocalFile(env.dir() + QStringLiteral("/copied-%1.png").arg(i));
        } else {
            content.kind = ClipboardContent::Kind::NoAnswer;
        }
        env.platform().clipboardAnswer = content;
        frm.PastePicture();
        QTRY_COMPARE(frm.picturesUnderWay, 0);
    } else if (kind == QLatin1String("unsaved")) {
        WriteSetting(QStringLiteral("Level"), QStringLiteral("Hard"));
        FlushSettings();
    }
    const QStringList shown = env.platform().notices + env.platform().messages;
    QCOMPARE(shown.size(), 1);
    QVERIFY2(hasPersianLetters(shown.constFirst()), qPrintable(shown.constFirst()));
    QCOMPARE(englishIn(shown.constFirst(), quoted), QString());
    frm.close();
}

// The boxes that carry the game's sentences are laid out right to left,
// though the game's own windows keep their places in every language.
void TestTranslations::noticesAndMessagesReadRightToLeft()
{
    QCOMPARE(GameTextDirection(), Qt::RightToLeft);
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QtPlatform system;
    const QString text = QCoreApplication::translate("OpenPicture", "The pasted picture could not be opened: %1.");
    system.showNotice(QStringLiteral("Tilvane"), text);
    const auto shownBox = [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
                return box;
        return static_cast<QMessageBox *>(nullptr);
    };
    QTRY_VERIFY(shownBox());
    QMessageBox *notice = shownBox();
    QCOMPARE(notice->text(), text);
    QCOMPARE(notice->layoutDirection(), Qt::RightToLeft);
    notice->close();

    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        seen = box && box->layoutDirection() == Qt::RightToLeft;
        if (box)
            box->done(0);
    });
    system.showMessage(&owner, QCoreApplication::translate("OpenPicture", "Paste"), text);
    QVERIFY(seen);
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
