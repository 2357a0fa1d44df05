#pragma once

#include "board/game_session.h"
#include "board/records.h"
#include "records/kept_game_file.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The count of a won game in the records, which lands beside the window's
// thread a moment after the win (the records file may be locked by another
// copy of the game, or lie on a slow mount).
class RecordCount : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The verdict once the count has landed.
    const std::optional<RecordVerdict> &verdict() const { return verdict_; }
    // Calls done with the verdict: now when it has landed, else when it
    // does, unless receiver is gone by then.
    void whenLanded(QObject *receiver, std::function<void(const RecordVerdict &)> done);

signals:
    void landed(const RecordVerdict &verdict);

private:
    friend class GameKeeper;
    void land(const RecordVerdict &verdict);
    std::optional<RecordVerdict> verdict_;
};

// Keeps a session's game in progress for the next start, and counts its
// wins. It listens to the session alone: a game that changed is written,
// one given up is removed, and a won game is counted in the records before
// it is forgotten, so a quit between the two still counts it at the next
// start, once. The file belongs to one copy of the game at a time
// (KeptGameClaim); a copy that does not hold it keeps nothing and says so
// once.
class GameKeeper : public QObject {
    Q_OBJECT
public:
    // picturePath names the picture file in play (empty for the built-in
    // picture) whenever a game is kept.
    GameKeeper(GameSession &session, std::shared_ptr<KeptGameClaim> claim, std::function<QString()> picturePath);

    const std::shared_ptr<KeptGameClaim> &claim() const { return claim_; }

    // What the start found in the claim, on the window's thread: the player
    // hears once that another copy keeps its game, and a win left
    // uncounted by the last run is counted now. Gives the game left
    // unfinished to put back, if any.
    std::optional<KeptGame> takeFound(const KeptGameClaim::Found &found);

    // The count of the latest game won in this run; null before any.
    RecordCount *lastCount() const { return lastCount_; }

    // Keeps the game in progress as it stands now (each change the session
    // tells of calls this).
    void keep();
    // At shutdown: the game in progress is written with its seconds to the
    // last, and the writes asked for so far are waited for, at most wait.
    void finish(std::chrono::milliseconds wait);

private:
    void gameEnded(GameEnd how, const GameState &last);
    // Counts won in the records beside the window's thread, then forgets
    // it while keptSince is still the last game asked to be kept.
    void count(const KeptGame &won, const std::optional<KeptGame> &keptSince);

    GameSession &session_;
    std::shared_ptr<KeptGameClaim> claim_;
    std::function<QString()> picturePath_;
    QPointer<RecordCount> lastCount_;
};
