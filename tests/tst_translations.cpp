// The game's own sentences reach the player in Persian: the translation
// file is complete and sound, the program carries it, and every notice and
// refusal the game gives is shown from it, laid out right to left.
#include "main_window/frm_main.h"
#include "main_window/mod_main.h"
#include "main_window/tile_widget.h"
#include "platform/system/notice.h"
#include "platform/translations.h"
#include "records/kept_game_file.h"
#include "records/records_file.h"
#include "settings/settings_store.h"
#include "support/test_pictures.h"
#include "support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTextLayout>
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

// The ways the game comes to speak.
enum class Raise {
    OpenDamaged,
    PasteDamaged,
    PasteFiles,
    PasteSilent,
    ReopenGone,
    SettingsUnsaved,
    SettingsTooLarge,
    RecordsUnsaved,
    GameUnkept,
    GameDropped,
    SecondCopy,
};

QMessageBox *shownBox()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            return box;
    return nullptr;
}

// Qt lays a paragraph out in the direction of its first letter, isolated or
// not.
bool firstStrongIsRightToLeft(const QString &paragraph)
{
    for (QChar c : paragraph) {
        switch (c.direction()) {
        case QChar::DirL: return false;
        case QChar::DirR:
        case QChar::DirAL: return true;
        default: break;
        }
    }
    return false;
}

// The label as the screen shows it: every line of its text ends at its
// right edge, and one shorter than the others leaves room at the left.
bool everyLineEndsAtTheRight(QLabel &label)
{
    const QImage shown = label.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb paper = shown.pixel(shown.width() / 2, 0);
    const auto ink = [&](int y, int *left, int *right) {
        for (int x = 0; x < shown.width(); ++x)
            if (qGray(shown.pixel(x, y)) < qGray(paper) - 96) {
                *left = std::min(*left, x);
                *right = std::max(*right, x);
            }
    };
    // The lines, one line's height each from the first row of ink (a dot
    // over a letter stands apart from its line).
    int firstRow = 0;
    for (int left = shown.width(), right = -1; firstRow < shown.height(); ++firstRow) {
        ink(firstRow, &left, &right);
        if (right >= 0)
            break;
    }
    const int spacing = qRound(label.fontMetrics().lineSpacing() * shown.devicePixelRatio());
    int lines = 0;
    int textRight = 0;
    QList<int> rights;
    for (int top = firstRow; top < shown.height(); top += spacing) {
        int left = shown.width(), right = -1;
        for (int y = top; y < std::min<int>(shown.height(), top + spacing); ++y)
            ink(y, &left, &right);
        if (right < 0)
            continue;
        ++lines;
        rights << right;
        textRight = std::max(textRight, right);
    }
    constexpr int Slack = 6;
    for (int right : rights)
        if (right < textRight - Slack * shown.devicePixelRatio()) {
            qWarning("a line ends at %d of the text's %d: aligned left", right, textRight);
            return false;
        }
    // The text stands against the right side of the label's place.
    if (textRight < shown.width() * 3 / 4) {
        qWarning("the text ends at %d of %d", textRight, shown.width());
        return false;
    }
    return lines > 0;
}

// Every path the label quotes is one of quoted, whole or shortened in its
// middle, and on one line: it fits the label's width, and the text laid out
// at that width, as the label lays it out, ends no line inside it.
bool pathsAreWhole(const QLabel &label, const QStringList &quoted)
{
    const QString text = label.text();
    const int width = label.contentsRect().width();
    // Its paragraphs, each begun on a line of its own.
    QTextLayout layout(QString(text).replace(QLatin1Char('\n'), QChar::LineSeparator), label.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    option.setTextDirection(label.layoutDirection());
    layout.setTextOption(option);
    QList<int> lineEnds;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lineEnds << line.textStart() + line.textLength();
    }
    layout.endLayout();
    static const QRegularExpression quote(QStringLiteral("«\u2068([^\u2069]*)\u2069»"));
    for (auto it = quote.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString run = match.captured(1);
        const QString path = QString(run).remove(QChar(0x2060)).replace(QChar(0xA0), QLatin1Char(' '));
        const auto matches = [&](const QString &q) {
            const QString full = QDir::toNativeSeparators(q);
            const qsizetype cut = path.indexOf(QChar(0x2026));
            return path == full
                   || (cut > 0 && full.startsWith(path.left(cut)) && full.endsWith(path.mid(cut + 1))
                       && path.size() < full.size());
        };
        if (std::none_of(quoted.begin(), quoted.end(), matches)) {
            qWarning("\"%s\" quotes no path of the test's", qPrintable(path));
            return false;
        }
        if (label.fontMetrics().horizontalAdvance(match.captured(0)) > width) {
            qWarning("\"%s\" is wider than its label", qPrintable(path));
            return false;
        }
        for (int end : lineEnds)
            if (end > match.capturedStart(1) && end < match.capturedEnd(1)) {
                qWarning("\"%s\" is broken across lines", qPrintable(path));
                return false;
            }
    }
    return true;
}

} // namespace

Q_DECLARE_METATYPE(Raise)

class TestTranslations : public QObject {
    Q_OBJECT
private slots:
    void translationFileIsComplete();
    void everyNoticeReadsRightToLeft_data();
    void everyNoticeReadsRightToLeft();
    void noticesRaisedTogetherComeOneAfterAnother();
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
        for (const QString &p : placeholders(e.translation)) {
            QVERIFY2(e.translation.contains(FirstStrongIsolate + p + PopDirectionalIsolate),
                     qPrintable(where + QLatin1String(": ") + p + QLatin1String(" is not isolated")));
            // A quoted name is a path, which the notices keep on one line:
            // they know it by its Persian quotes.
            if (e.source.contains(QLatin1Char('"') + p + QLatin1Char('"')))
                QVERIFY2(e.translation.contains(QStringLiteral("«\u2068%1\u2069»").arg(p)),
                         qPrintable(where + QLatin1String(": ") + p + QLatin1String(" is not in «»")));
        }
    }
}

void TestTranslations::everyNoticeReadsRightToLeft_data()
{
    QTest::addColumn<Raise>("raise");
    QTest::addColumn<QString>("title"); // empty for a notice, under the game's title
    const QString open = QCoreApplication::translate("OpenPicture", "Open picture");
    const QString paste = QCoreApplication::translate("OpenPicture", "Paste");
    // clang-format off
    QTest::newRow("a damaged picture opened")               << Raise::OpenDamaged      << open;
    QTest::newRow("a damaged picture pasted as a file")     << Raise::PasteDamaged     << paste;
    QTest::newRow("a copied folder of files")               << Raise::PasteFiles       << paste;
    QTest::newRow("the clipboard's owner does not answer")  << Raise::PasteSilent      << paste;
    QTest::newRow("the last picture gone")                  << Raise::ReopenGone       << QString();
    QTest::newRow("settings that cannot be saved")          << Raise::SettingsUnsaved  << QString();
    QTest::newRow("a settings file too large")              << Raise::SettingsTooLarge << QString();
    QTest::newRow("records that cannot be saved")           << Raise::RecordsUnsaved   << QString();
    QTest::newRow("a game in progress that cannot be kept") << Raise::GameUnkept       << QString();
    QTest::newRow("a kept game whose picture has changed")  << Raise::GameDropped      << QString();
    QTest::newRow("a second copy of the game")              << Raise::SecondCopy       << QString();
    // clang-format on
}

// Each way the game speaks, raised as a player meets it and shown as the
// game shows it: in Persian (no English beside the file names it quotes),
// under a Persian title, laid out right to left from its first line to its
// last, every path it quotes whole on one line.
void TestTranslations::everyNoticeReadsRightToLeft()
{
    QFETCH(Raise, raise);
    QFETCH(QString, title);
    TestEnvironment env;
    env.platform().showNoticeBoxes = true;
    auto closeBoxes = qScopeGuard([] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox *>(w))
                w->close();
    });
    // The copy started first, for a second copy's notice.
    std::unique_ptr<FrmMain> firstCopy;
    // A picture deep in folders of long names: too long a path for a line.
    const QString deep = env.dir() + QStringLiteral("/%1/%1/%1").arg(QStringLiteral("a folder with a long name"));
    const QString damaged = deep + QStringLiteral("/damaged.png");
    QVERIFY(QDir().mkpath(deep));
    {
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(EncodedPicture("PNG", QSize(600, 450)).left(300));
    }
    const QString dataFolder = QFileInfo(RecordsFilePath()).path();
    QStringList quoted{env.settingsFile(), env.dir(), damaged, RecordsFilePath(), KeptGameFilePath(), dataFolder};
    switch (raise) {
    case Raise::ReopenGone: {
        // Quoted in the middle of its sentence.
        const QString gone = deep + QStringLiteral("/gone.jpg");
        quoted << gone;
        env.writeSettingsFile("[Settings]\nInstalled=1\n2.6=1\nOpenLastImage=1\nLastImage=" + gone.toUtf8() + "\n");
        break;
    }
    case Raise::SettingsTooLarge:
        env.writeSettingsFile("[Settings]\nInstalled=1\n2.6=1\nLastImage=" + QByteArray(3 * 1024 * 1024, 'x') + "\n");
        break;
    case Raise::SettingsUnsaved:
        // A folder where the file should be.
        QFile::remove(env.settingsFile());
        QVERIFY(QDir().mkpath(env.settingsFile()));
        break;
    case Raise::RecordsUnsaved:
    case Raise::GameUnkept: {
        // A file where the data folder should be: nothing can be made in it.
        QDir().mkpath(QFileInfo(dataFolder).path());
        QFile file(dataFolder);
        QVERIFY(file.open(QIODevice::WriteOnly));
        break;
    }
    case Raise::GameDropped: {
        const QString picture = env.file(QStringLiteral("mine.png"), EncodedPicture("PNG", QSize(600, 450)));
        quoted << picture;
        {
            FrmMain frm;
            frm.startUp();
            OpenImageFile(frm, picture);
            QTRY_COMPARE_WITH_TIMEOUT(frm.picturePath, picture, 30000);
            frm.imgRandom_Click();
            QTest::mouseClick(frm.PicObjects[0], Qt::LeftButton);
            QTest::mouseClick(frm.PicObjects[1], Qt::LeftButton);
            QVERIFY(FinishKeepingGames(std::chrono::seconds(30)));
            QVERIFY(QFileInfo::exists(KeptGameFilePath()));
        }
        env.file(QStringLiteral("mine.png"), EncodedPicture("PNG", QSize(600, 450), qRgb(200, 30, 30)));
        WriteSetting(QStringLiteral("OpenLastImage"), QStringLiteral("1"));
        WriteSetting(QStringLiteral("LastImage"), picture);
        break;
    }
    case Raise::SecondCopy:
        firstCopy = std::make_unique<FrmMain>();
        firstCopy->startUp();
        break;
    default: break;
    }
    env.reopenSettings();
    FrmMain frm;
    frm.startUp();
    const auto answerPaste = [&](ClipboardContent content) {
        env.platform().clipboardAnswer = content;
        frm.PastePicture();
        QTRY_COMPARE(frm.picturesUnderWay, 0);
    };
    ClipboardContent content;
    switch (raise) {
    case Raise::OpenDamaged:
        OpenImageFile(frm, damaged);
        QTRY_COMPARE(frm.picturesUnderWay, 0);
        break;
    case Raise::PasteDamaged:
        content.kind = ClipboardContent::Kind::Files;
        content.urls << QUrl::fromLocalFile(damaged);
        answerPaste(content);
        break;
    case Raise::PasteFiles:
        content.kind = ClipboardContent::Kind::Files;
        for (int i = 0; i < 3; ++i)
            content.urls << QUrl::fromLocalFile(env.dir() + QStringLiteral("/copied-%1.png").arg(i));
        answerPaste(content);
        break;
    case Raise::PasteSilent:
        content.kind = ClipboardContent::Kind::NoAnswer;
        answerPaste(content);
        break;
    case Raise::SettingsUnsaved:
        WriteSetting(QStringLiteral("Level"), QStringLiteral("Hard"));
        FlushSettings();
        break;
    case Raise::RecordsUnsaved: CountWonGame({QByteArray("built-in"), 8, 40, 12}); break;
    case Raise::GameUnkept:
        frm.imgRandom_Click();
        QTest::mouseClick(frm.PicObjects[0], Qt::LeftButton);
        QTest::mouseClick(frm.PicObjects[1], Qt::LeftButton);
        break;
    default: break;
    }
    QTRY_COMPARE(env.platform().notices.size() + env.platform().messages.size(), 1);
    const QString said = (env.platform().notices + env.platform().messages).constFirst();
    QVERIFY2(hasPersianLetters(said), qPrintable(said));
    QCOMPARE(englishIn(said, quoted), QString());
    QCOMPARE(env.platform().messages.size(), title.isEmpty() ? 0 : 1);

    QTRY_VERIFY(shownBox());
    QMessageBox *box = shownBox();
    QVERIFY(QTest::qWaitForWindowExposed(box));
    QCOMPARE(box->windowTitle(), title.isEmpty() ? QCoreApplication::translate("Notice", "Tilvane") : title);
    QVERIFY2(hasPersianLetters(box->windowTitle()), qPrintable(box->windowTitle()));
    // A refusal holds the game until it is read; a notice lets it go on.
    QCOMPARE(box->isModal(), !title.isEmpty());
    QCOMPARE(box->layoutDirection(), Qt::RightToLeft);
    // Every paragraph begins right to left, as Qt's layout sees it.
    for (const QString &paragraph : box->text().split(QLatin1Char('\n')))
        QVERIFY2(firstStrongIsRightToLeft(paragraph), qPrintable(paragraph));
    auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(label);
    QVERIFY2(everyLineEndsAtTheRight(*label), qPrintable(box->text()));
    QVERIFY(pathsAreWhole(*label, quoted));
}

// Notices raised together, as at a start that finds the settings and the
// records unsaved: one shows, and the next only once it has closed.
void TestTranslations::noticesRaisedTogetherComeOneAfterAnother()
{
    TestEnvironment env;
    env.platform().showNoticeBoxes = true;
    QFile::remove(env.settingsFile());
    QVERIFY(QDir().mkpath(env.settingsFile()));
    env.reopenSettings();
    const QString dataFolder = QFileInfo(RecordsFilePath()).path();
    QDir().mkpath(QFileInfo(dataFolder).path());
    {
        QFile file(dataFolder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Every box on screen at any moment, counted.
    int mostAtOnce = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        int shown = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            shown += qobject_cast<QMessageBox *>(w) && w->isVisible();
        mostAtOnce = std::max(mostAtOnce, shown);
    });
    watch.start(1);
    FrmMain frm;
    frm.startUp();
    CountWonGame({QByteArray("built-in"), 8, 40, 12});
    ShowNotice(QStringLiteral("a third"));
    QCOMPARE(env.platform().notices.size(), 3);
    QStringList seen;
    for (int i = 0; i < 3; ++i) {
        QTRY_VERIFY(shownBox() && !seen.contains(shownBox()->text()));
        QMessageBox *box = shownBox();
        QVERIFY(QTest::qWaitForWindowExposed(box));
        seen << box->text();
        // Nothing else comes while it is open: a while of the event loop's
        // for a box that would come too early.
        QTest::qWait(300);
        box->close();
    }
    QCOMPARE(mostAtOnce, 1);
    QVERIFY2(seen[2].contains(QLatin1String("a third")), qPrintable(seen.join(QLatin1String("\n---\n"))));
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
