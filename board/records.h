#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <optional>

// The records of won games: per picture and per level, the best seconds
// and the fewest moves, each kept on its own (the fastest game need not be
// the shortest). A picture is known by its content, not by its name, so a
// renamed or moved copy keeps its records and a changed file starts afresh.

// A game started by a shuffle and won: what its completion window showed.
struct FinishedGame {
    QByteArray picture; // RecordPicture::BuiltIn or a ContentKey
    int level = 0;      // the highest tile index in play: 8, 15 or 24
    qint64 seconds = 0;
    qint64 moves = 0;
};

struct BestResult {
    qint64 seconds = 0;
    qint64 moves = 0;
    friend bool operator==(const BestResult &, const BestResult &) = default;
};

// How one game stands against the records made before it.
struct RecordVerdict {
    std::optional<BestResult> before; // none: the first game won with this picture at this level
    bool faster = false;              // fewer seconds than the best before
    bool fewerMoves = false;          // fewer moves than the fewest before
    bool counted = false;             // false for a game outside the ranges below: nothing changed

    bool first() const { return counted && !before; }
    bool newRecord() const { return faster || fewerMoves; }
};

namespace RecordPicture {
// The photograph the game ships with.
inline constexpr QByteArrayView BuiltIn = "built-in";
// The key of a picture of the player's own: a digest of its file's bytes.
QByteArray ContentKey(QByteArrayView bytes);
// Whether key can name a picture: the built-in name or a digest as the game
// writes them, nothing longer, no blanks or other marks.
bool IsKey(QByteArrayView key);
} // namespace RecordPicture

class GameRecords {
public:
    // Larger results are not kept: over a day of play, or ten thousand
    // swaps for at most 24 tiles, is no record to beat, and the line that
    // shows the best has room for no more digits.
    static constexpr qint64 MaxSeconds = 99'999;
    static constexpr qint64 MaxMoves = 9'999;

    std::optional<BestResult> best(const QByteArray &picture, int level) const;

    // Weighs the game against the records before it, then keeps its seconds
    // and moves wherever they beat them. A tie beats nothing. A game
    // outside the ranges, or at no level of the game, is not counted.
    RecordVerdict add(const FinishedGame &game);

    // Keeps the better of each figure from both.
    void merge(const GameRecords &other);

    qsizetype size() const { return best_.size(); }
    bool isEmpty() const { return best_.isEmpty(); }

    // One line a record: picture, level name, seconds, moves; sorted, so
    // the same records always make the same text.
    QByteArray toText() const;
    // Reads what text holds: a line that is not a record in range, or that
    // lacks its line end, is passed over, and a record given twice keeps
    // the better figures.
    static GameRecords fromText(QByteArrayView text);

    friend bool operator==(const GameRecords &, const GameRecords &) = default;

private:
    struct Key {
        QByteArray picture;
        int level = 0;
        friend bool operator==(const Key &, const Key &) = default;
        friend size_t qHash(const Key &key, size_t seed = 0) { return qHashMulti(seed, key.picture, key.level); }
    };
    void keep(const Key &key, const BestResult &result);

    QHash<Key, BestResult> best_;
};
