// The records of won games on their own: best seconds and fewest moves per
// picture and level, the new-record verdict, merging, and the text they are
// kept as, damaged and hand-edited text included.
#include "board/records.h"

#include <QtTest>

namespace {

// One finished game written as "file:content level seconds moves": the
// file's name is there to show that it plays no part; its content is what
// the picture is known by ("built-in" for the game's own photograph).
FinishedGame gameFrom(const QString &text)
{
    // Splitting on spaces with empty parts skipped lets extra blanks pass; the row text must hold
    // four words, "file:content level seconds moves", for the indexing below.
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Everything after the first colon is kept, so "photo.jpg:A" gives "A" and the file's name is
    // dropped; two games differing only in name get the same key.
    const QString content = words[0].section(QLatin1Char(':'), 1);
    FinishedGame game;
    // Only the exact content "built-in" maps to the built-in key; any other content is turned into
    // a content key from its UTF-8 bytes.
    game.picture = content == QLatin1String("built-in") ? RecordPicture::BuiltIn.toByteArray()
                                                        : RecordPicture::ContentKey(content.toUtf8());
    // An unreadable number reads as 0, and "-1" parses as -1, so the out-of-range rows reach add()
    // with their values as written.
    game.level = words[1].toInt();
    game.seconds = words[2].toLongLong();
    game.moves = words[3].toLongLong();
    return game;
}

// A verdict as text: "first", "not counted", or the best before as
// "seconds/moves" followed by what this game beat ("faster", "fewer").
QString verdictText(const RecordVerdict &verdict)
{
    // The checks run in this order, so "not counted" takes precedence over "first", and both over
    // the comparison text.
    if (!verdict.counted)
        return QStringLiteral("not counted");
    if (verdict.first())
        return QStringLiteral("first");
    // For example, a best before of 45 s and 12 moves, beaten by a 30-second game, gives "45/12
    // faster".
    QString text = QStringLiteral("%1/%2").arg(verdict.before->seconds).arg(verdict.before->moves);
    if (verdict.faster)
        text += QStringLiteral(" faster");
    if (verdict.fewerMoves)
        text += QStringLiteral(" fewer");
    return text;
}

} // namespace

class TestRecords : public QObject {
    Q_OBJECT
private slots:
    void verdicts_data();
    void verdicts();
    void contentKeys();
    void mergeKeepsTheBetterOfEach();
    void textRoundTrip();
    void damagedText_data();
    void damagedText();
    void garbage();
};

// Each row feeds its games, in order, to one fresh GameRecords; the verdicts depend on that order,
// and bestAfter is read for the last game's picture and level.
void TestRecords::verdicts_data()
{
    QTest::addColumn<QStringList>("games");
    QTest::addColumn<QStringList>("verdicts");
    QTest::addColumn<QString>("bestAfter"); // of the last game's picture and level
    // clang-format off
    QTest::newRow("a first game")
        << QStringList{"photo.jpg:A 8 45 12"}
        << QStringList{"first"} << "45/12";
    // 30 s beats 45 but 20 moves do not beat 12, so the best becomes 30/12: best seconds and
    // fewest moves are kept apart, each possibly from another game.
    QTest::newRow("faster, more moves: the best of each is kept")
        << QStringList{"p:A 8 45 12", "p:A 8 30 20"}
        << QStringList{"first", "45/12 faster"} << "30/12";
    QTest::newRow("slower, fewer moves")
        << QStringList{"p:A 8 45 12", "p:A 8 60 9"}
        << QStringList{"first", "45/12 fewer"} << "45/9";
    QTest::newRow("both beaten")
        << QStringList{"p:A 8 45 12", "p:A 8 44 11"}
        << QStringList{"first", "45/12 faster fewer"} << "44/11";
    // Only a strictly smaller value beats the best; an equal one beats nothing.
    QTest::newRow("a tie beats nothing")
        << QStringList{"p:A 8 45 12", "p:A 8 45 12"}
        << QStringList{"first", "45/12"} << "45/12";
    QTest::newRow("neither beaten")
        << QStringList{"p:A 8 45 12", "p:A 8 50 13"}
        << QStringList{"first", "45/12"} << "45/12";
    // Traced: after 45/12 and 30/20 the best is 30/12; 40/10 beats only the moves, giving 30/10;
    // 35/11 then beats neither.
    QTest::newRow("the best before is the best of all before")
        << QStringList{"p:A 8 45 12", "p:A 8 30 20", "p:A 8 40 10", "p:A 8 35 11"}
        << QStringList{"first", "45/12 faster", "30/12 fewer", "30/10"} << "30/10";
    // Zero seconds is a valid count, unlike zero moves in the out-of-range row.
    QTest::newRow("won within the first second")
        << QStringList{"p:A 8 3 5", "p:A 8 0 5"}
        << QStringList{"first", "3/5 faster"} << "0/5";
    QTest::newRow("each level its own records")
        << QStringList{"p:A 8 45 12", "p:A 15 300 40", "p:A 24 900 70", "p:A 15 200 50"}
        << QStringList{"first", "first", "first", "300/40 faster"} << "200/40";
    QTest::newRow("same name, other content: another picture")
        << QStringList{"photo.jpg:A 8 45 12", "photo.jpg:B 8 99 30"}
        << QStringList{"first", "first"} << "99/30";
    QTest::newRow("same content, another name: the same picture")
        << QStringList{"photo.jpg:A 8 45 12", "copy-of-photo.jpg:A 8 40 15"}
        << QStringList{"first", "45/12 faster"} << "40/12";
    QTest::newRow("the built-in picture is one picture")
        << QStringList{"(none):built-in 8 45 12", "(none):built-in 8 40 12"}
        << QStringList{"first", "45/12 faster"} << "40/12";
    // Seconds of -1 or 100000 and moves of 0 or 10000 are refused; the closing 45/12 tie shows the
    // refused games changed nothing.
    QTest::newRow("out of range: not counted, records untouched")
        << QStringList{"p:A 8 45 12", "p:A 8 -1 5", "p:A 8 10 0", "p:A 8 100000 5", "p:A 8 10 10000", "p:A 8 45 12"}
        << QStringList{"first", "not counted", "not counted", "not counted", "not counted", "45/12"} << "45/12";
    // Level 9 is refused, while the level-8 game after it is still the first for that picture.
    QTest::newRow("no level of the game")
        << QStringList{"p:A 9 45 12", "p:A 8 45 12"}
        << QStringList{"not counted", "first"} << "45/12";
    // clang-format on
}

void TestRecords::verdicts()
{
    QFETCH(QStringList, games);
    QFETCH(QStringList, verdicts);
    QFETCH(QString, bestAfter);
    GameRecords records;
    QStringList seen;
    for (const QString &game : games)
        seen << verdictText(records.add(gameFrom(game)));
    QCOMPARE(seen, verdicts);

    // Parsing the last row again yields the same key and level that were added, since gameFrom
    // depends only on the text.
    const FinishedGame last = gameFrom(games.constLast());
    const std::optional<BestResult> best = records.best(last.picture, last.level);
    QVERIFY(best);
    QCOMPARE(QStringLiteral("%1/%2").arg(best->seconds).arg(best->moves), bestAfter);
}

void TestRecords::contentKeys()
{
    // A literal and a QByteArray with the same bytes give one key; a one-byte change gives
    // another.
    const QByteArray key = RecordPicture::ContentKey("the bytes of a picture file");
    QCOMPARE(key, RecordPicture::ContentKey(QByteArray("the bytes of a picture file")));
    QVERIFY(key != RecordPicture::ContentKey("the bytes of a picture filE"));
    QVERIFY(key != RecordPicture::BuiltIn);
    // Written into a line of the file as it is.
    QCOMPARE(key.size(), 32);
    // Only lowercase hex digits, so no blank or line end can break a record's line.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]+$")).match(QString::fromLatin1(key)).hasMatch());
}

void TestRecords::mergeKeepsTheBetterOfEach()
{
    // Merging keeps, per picture and level, the smaller seconds and the fewer moves: "aa" gets 45
    // from mine and 10 from theirs; keys in only one side are added, giving three.
    GameRecords mine;
    mine.add({"aa", 8, 45, 12});
    mine.add({"bb", 15, 100, 30});
    GameRecords theirs;
    theirs.add({"aa", 8, 50, 10});
    theirs.add({"cc", 24, 500, 90});
    mine.merge(theirs);
    QCOMPARE(mine.size(), 3);
    QCOMPARE(mine.best("aa", 8), (BestResult{45, 10}));
    QCOMPARE(mine.best("bb", 15), (BestResult{100, 30}));
    QCOMPARE(mine.best("cc", 24), (BestResult{500, 90}));
}

void TestRecords::textRoundTrip()
{
    GameRecords records;
    records.add({RecordPicture::ContentKey("B"), 24, 900, 70});
    records.add({RecordPicture::BuiltIn.toByteArray(), 8, 45, 12});
    records.add({RecordPicture::ContentKey("B"), 8, 0, 1});
    // Three records give five pieces when split: a '#' header, three record lines, and the empty
    // piece after the final line end.
    const QByteArray text = records.toText();
    QCOMPARE(GameRecords::fromText(text), records);
    // Sorted: the same records always make the same file.
    const QList<QByteArray> lines = text.split('\n');
    QCOMPARE(lines.size(), 5);
    QVERIFY(lines[0].startsWith('#'));
    // Level 8 is written as Easy and 24 as Hard; one picture's Easy line comes before its Hard
    // line.
    QCOMPARE(lines[1], RecordPicture::ContentKey("B") + " Easy 0 1");
    QCOMPARE(lines[2], RecordPicture::ContentKey("B") + " Hard 900 70");
    QCOMPARE(lines[3], QByteArray("built-in Easy 45 12"));
    QCOMPARE(lines[4], QByteArray());
}

void TestRecords::damagedText_data()
{
    QTest::addColumn<QByteArray>("text");
    // The text is read and written again, so what survives is shown in toText's own form.
    QTest::addColumn<QByteArray>("kept"); // the records read, as toText writes them, header left out
    const QByteArray good = "built-in Easy 45 12\n";
    // clang-format off
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("as written") << "# a comment\n" + good << good;
    QTest::newRow("Windows line ends, tabs, blanks") << QByteArray("\t built-in  Easy\t45 12 \r\n") << good;
    QTest::newRow("cut short in the last line") << good + "abc Hard 3" << good;
    // chopped(2) leaves "built-in Easy 45 1" with no line end; had it been read, the moves would
    // have dropped to 1, so the expected 45 12 shows it was skipped.
    QTest::newRow("no line end at the end: maybe cut short") << good + good.chopped(2) << good;
    QTest::newRow("a word too many") << good + "abc Hard 3 4 5\n" << good;
    QTest::newRow("negative numbers") << good + "abc Hard -3 4\nabd Hard 3 -4\n" << good;
    // Only plain decimal digits are taken: no sign, hex prefix or exponent.
    QTest::newRow("signs and bases") << good + "abc Hard +3 4\nabd Hard 0x3 4\nabe Hard 3e2 4\n" << good;
    QTest::newRow("huge numbers") << good + "abc Hard 99999999999999999999999999 4\nabd Hard 3 9223372036854775808\n"
                                  << good;
    // 99999 seconds and 9999 moves are the largest kept; the kept line sorts before "built-in".
    QTest::newRow("beyond the largest kept") << good + "abc Hard 100000 4\nabd Hard 99999 9999\nabe Hard 3 10000\n"
                                             << "abd Hard 99999 9999\n" + good;
    QTest::newRow("no moves") << good + "abc Hard 3 0\n" << good;
    QTest::newRow("unknown level") << good + "abc Expert 3 4\nabd hard 3 4\nabe 24 3 4\n" << good;
    QTest::newRow("strange picture names") << good + "ab/c Hard 3 4\n" + QByteArray(65, 'a') + " Hard 3 4\n"
                                                      "\xd8\xa2 Hard 3 4\n" << good;
    // Two lines for one key combine as add() does: 45 from the second, 12 from the first.
    QTest::newRow("the same record twice: the better of each")
        << QByteArray("built-in Easy 50 12\nbuilt-in Easy 45 14\n") << good;
    // The explicit length of 21 keeps the NUL and the bytes after it; the line is dropped rather
    // than read as 4 or 45 seconds.
    QTest::newRow("a NUL in the middle") << QByteArray("built-in Easy 4\0" "5 12\n", 21) + good << good;
    // clang-format on
}

void TestRecords::damagedText()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, kept);
    QByteArray written = GameRecords::fromText(text).toText();
    // Cuts through the first line end to drop the header.
    written.remove(0, written.indexOf('\n') + 1);
    QCOMPARE(written, kept);
}

void TestRecords::garbage()
{
    // Ten megabytes of noise with one record in the middle: read for that record.
    const QByteArray good = "built-in Easy 45 12\n";
    // 10 << 20 is 10,485,760 bytes, a multiple of 4, so filling it in 32-bit words writes every
    // byte; seed 22 makes the noise the same on every run.
    QByteArray garbage(10 << 20, Qt::Uninitialized);
    QRandomGenerator random(22);
    random.fillRange(reinterpret_cast<quint32 *>(garbage.data()), garbage.size() / 4);
    // The leading line end ends whatever noise line comes before, so the record starts a line of
    // its own.
    garbage.insert(garbage.size() / 2, "\n" + good);
    QCOMPARE(GameRecords::fromText(garbage).best(RecordPicture::BuiltIn.toByteArray(), 8), (BestResult{45, 12}));
}

// No widgets are used here, so no GUI application is created.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
