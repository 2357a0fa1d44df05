#include "board/game_session.h"

#include "board/records.h"

#include <algorithm>
#include <utility>

namespace {

qint64 countedOnce(qint64 count)
{
    // The counters stop where the kept game's reader stops taking them: a
    // game played that long is still kept.
    return std::min(count + 1, GameState::MaxCount);
}

} // namespace

GameSession::GameSession(Board &board) : board_(board), game_(board)
{
    clock_.setInterval(1000);
    connect(&clock_, &QTimer::timeout, this, &GameSession::tick);
}

GameState GameSession::snapshot() const
{
    GameState state;
    state.level = level_;
    state.picture = pictureKey_ ? pictureKey_() : RecordPicture::BuiltIn.toByteArray();
    state.tiles = Game::tileStates(board_);
    state.selection = selection_;
    state.moves = moves_;
    state.seconds = seconds_;
    state.counts = inProgress_;
    return state;
}

void GameSession::setSeconds(qint64 seconds)
{
    seconds_ = std::clamp<qint64>(seconds, 0, GameState::MaxCount);
}

void GameSession::tick()
{
    seconds_ = countedOnce(seconds_);
    if (inProgress_ && seconds_ % ChangedEverySeconds == 0)
        emit changed();
}

GameSession::Click GameSession::click(int k)
{
    Click result;
    if (!game_.takeClick(k))
        return result;
    if (!selection_) {
        // Kept with the next swap, at the clock's next change or at
        // shutdown: a write at every click would weigh on the swap.
        selection_ = k;
        result.kind = Click::Kind::Selected;
        return result;
    }
    result.kind = Click::Kind::Swapped;
    // The tile chosen first stays first.
    result.first = *selection_;
    result.second = k;
    result.outcome = swap(result.first, result.second);
    if (result.outcome.complete) {
        // The congratulation counts this swap among the moves; the counter
        // takes it only after.
        clock_.stop();
        // counts: whether the game was in progress, and so is won now.
        result.completed = snapshot();
        if (inProgress_)
            endInProgress(GameEnd::Won, *result.completed);
    }
    moves_ = countedOnce(moves_);
    if (inProgress_)
        emit changed();
    return result;
}

MoveOutcome GameSession::swap(int first, int second)
{
    if (first < 0 || first >= Board::TileCount || second < 0 || second >= Board::TileCount)
        return {};
    // The pair is the request; nothing stays chosen.
    selection_.reset();
    return game_.move(first, second);
}

void GameSession::shuffle(RandomSource &random, const std::function<void(int, int)> &shown)
{
    board_.setAllEnabled(true);
    board_.shuffling = true;
    awaitingKept_ = false;
    inProgress_ = true;
    seconds_ = 0;
    clock_.start();
    game_.shuffle(random, LastTileOf(level_), [this, &shown](int first, int second) {
        swap(first, second);
        if (shown)
            shown(first, second);
    });
    emit changed();
}

void GameSession::laidOut()
{
    if (inProgress_ || awaitingKept_) {
        awaitingKept_ = false;
        endInProgress(GameEnd::GivenUp, snapshot());
    }
    moves_ = 1;
    if (selection_ && *selection_ > board_.lastTile)
        selection_.reset();
}

void GameSession::endInProgress(GameEnd how, const GameState &last)
{
    // The clock is left as it is: a game given up by another level goes on
    // counting its seconds until the next shuffle starts them again.
    inProgress_ = false;
    emit ended(how, last);
}

void GameSession::resetClock()
{
    clock_.stop();
    seconds_ = 0;
}

bool GameSession::takeAwaitedGame()
{
    return std::exchange(awaitingKept_, false);
}

void GameSession::dropKeptGame()
{
    awaitingKept_ = false;
    emit ended(GameEnd::GivenUp, GameState{});
}

bool GameSession::restore(const GameState &state)
{
    if (!state.isValid() || state.allHome() || state.level != level_
        || state.picture != (pictureKey_ ? pictureKey_() : RecordPicture::BuiltIn.toByteArray()))
        return false;
    if (!game_.restoreTiles(state.tiles))
        return false;
    selection_ = state.selection;
    moves_ = state.moves;
    seconds_ = state.seconds;
    inProgress_ = state.counts;
    if (inProgress_)
        clock_.start();
    else
        clock_.stop();
    return true;
}
