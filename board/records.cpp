/*
 * Keeps the best seconds and the fewest moves for each pair of picture key and level, and reads
 * and writes them as text. add checks a finished game and reports how it compares with the best
 * before it. It then folds the game in through keep, which merge and fromText also use, so every
 * path lowers each field on its own. Reading skips any line it cannot take rather than refusing
 * the whole text.
 */
#include "board/records.h"

#include "board/level.h"

#include <QCryptographicHash>
#include <QList>

#include <algorithm>
#include <array>

namespace {

// An MD5 digest in hexadecimal, as ContentKey writes it, is 32 characters long, so it fits.
constexpr qsizetype MaxPictureKeyLength = 64;

// What the game writes as a picture: the built-in name or a digest in
// hexadecimal. Anything else in its place is not a record of this game.
bool isPictureKey(QByteArrayView key)
{
    return RecordPicture::IsKey(key);
}

const GameLevel *levelOf(int lastTile)
{
    for (const GameLevel &level : GameLevels)
        if (level.lastTile == lastTile)
            return &level;
    return nullptr;
}

const GameLevel *levelNamed(QByteArrayView name)
{
    for (const GameLevel &level : GameLevels)
        if (name == QByteArrayView(level.name))
            return &level;
    return nullptr;
}

// Moves below 1 are refused, matching a counter that starts at one; zero seconds is allowed.
bool inRange(const BestResult &result)
{
    return result.seconds >= 0 && result.seconds <= GameRecords::MaxSeconds && result.moves >= 1
           && result.moves <= GameRecords::MaxMoves;
}

// A whole decimal number and nothing else: no sign, no blank, no base.
std::optional<qint64> wholeNumber(QByteArrayView text)
{
    // Eighteen digits at most keep the value below the qint64 limit, since 999,999,999,999,999,999
    // is under 9.22e18. Leading zeros pass, so "007" reads as 7.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool isBlank(char c)
{
    // A line ending in "\r\n" loses its '\r' as a blank, so such files read alike.
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The four blank-separated words of a record's line; false when the line
// has another number of words.
bool recordWords(QByteArrayView line, std::array<QByteArrayView, 4> &words)
{
    qsizetype count = 0;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        const qsizetype start = i;
        while (i < line.size() && !isBlank(line[i]))
            ++i;
        // Only blanks were left, so the line has no further word.
        if (i == start)
            break;
        // A fifth word fails the line, e.g. "key Easy 45 12 9".
        if (count == qsizetype(words.size()))
            return false;
        words[count++] = line.sliced(start, i - start);
    }
    return count == qsizetype(words.size());
}

} // namespace

bool RecordPicture::IsKey(QByteArrayView key)
{
    if (key.isEmpty() || key.size() > MaxPictureKeyLength)
        return false;
    return std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
    });
}

QByteArray RecordPicture::ContentKey(QByteArrayView bytes)
{
    // Not a secret, only a name for the content: a fast, well-known digest.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

std::optional<BestResult> GameRecords::best(const QByteArray &picture, int level) const
{
    const auto found = best_.constFind(Key{picture, level});
    if (found == best_.cend())
        return std::nullopt;
    return *found;
}

RecordVerdict GameRecords::add(const FinishedGame &game)
{
    RecordVerdict verdict;
    const BestResult result{game.seconds, game.moves};
    if (!inRange(result) || !levelOf(game.level) || !isPictureKey(game.picture))
        return verdict;
    verdict.counted = true;
    const Key key{game.picture, game.level};
    // This is read before keep, so it is the best from earlier games; a tie counts as neither
    // faster nor fewer moves.
    verdict.before = best(key.picture, key.level);
    if (verdict.before) {
        verdict.faster = result.seconds < verdict.before->seconds;
        verdict.fewerMoves = result.moves < verdict.before->moves;
    }
    keep(key, result);
    return verdict;
}

void GameRecords::keep(const Key &key, const BestResult &result)
{
    const auto found = best_.find(key);
    if (found == best_.end()) {
        best_.insert(key, result);
        return;
    }
    // Each field keeps its own minimum: a stored 60 s and 20 moves with a new 45 s and 25 moves
    // becomes 45 s and 20 moves, a pair no single game made.
    found->seconds = std::min(found->seconds, result.seconds);
    found->moves = std::min(found->moves, result.moves);
}

void GameRecords::merge(const GameRecords &other)
{
    for (auto it = other.best_.cbegin(); it != other.best_.cend(); ++it)
        keep(it.key(), it.value());
}

QByteArray GameRecords::toText() const
{
    QList<Key> keys = best_.keys();
    // Keys are sorted by picture, then level, so the same records always write the same text
    // whatever the hash's order.
    std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        return a.picture != b.picture ? a.picture < b.picture : a.level < b.level;
    });
    QByteArray text = "# Tilvane: best seconds and fewest moves, per picture and level\n";
    text.reserve(text.size() + keys.size() * 56);
    for (const Key &key : keys) {
        const BestResult &result = best_[key];
        text += key.picture + ' ' + levelOf(key.level)->name + ' ' + QByteArray::number(result.seconds) + ' '
                + QByteArray::number(result.moves) + '\n';
    }
    return text;
}

GameRecords GameRecords::fromText(QByteArrayView text)
{
    GameRecords records;
    qsizetype start = 0;
    while (start < text.size()) {
        // A line without its end may have been cut short, its numbers with
        // it: "45 12" cut to "45 1" would be a record never played.
        const qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            break;
        const QByteArrayView line = text.sliced(start, end - start);
        start = end + 1;
        // Skips the header line toText writes, so its own text reads back.
        if (line.startsWith('#'))
            continue;
        std::array<QByteArrayView, 4> words;
        if (!recordWords(line, words) || !isPictureKey(words[0]))
            continue;
        const GameLevel *level = levelNamed(words[1]);
        const std::optional<qint64> seconds = wholeNumber(words[2]);
        const std::optional<qint64> moves = wholeNumber(words[3]);
        if (!level || !seconds || !moves || !inRange({*seconds, *moves}))
            continue;
        // A key seen on two lines keeps the smaller of each field, as add does.
        records.keep(Key{words[0].toByteArray(), level->lastTile}, {*seconds, *moves});
    }
    return records;
}
