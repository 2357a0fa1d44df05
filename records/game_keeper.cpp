#include "records/game_keeper.h"

#include "platform/platform.h"
#include "records/records_file.h"

#include <QCoreApplication>
#include <QThread>

void RecordCount::whenLanded(QObject *receiver, std::function<void(const RecordVerdict &)> done)
{
    if (verdict_) {
        done(*verdict_);
        return;
    }
    connect(this, &RecordCount::landed, receiver, [done](const RecordVerdict &verdict) { done(verdict); });
}

void RecordCount::land(const RecordVerdict &verdict)
{
    verdict_ = verdict;
    emit landed(verdict);
}

namespace {

// Runs work on the application's thread: now when called there, later
// otherwise; never once the application is going.
void onApplicationThread(std::function<void()> work)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QCoreApplication::closingDown())
        return;
    if (QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

} // namespace

GameKeeper::GameKeeper(GameSession &session, std::shared_ptr<KeptGameClaim> claim, std::function<QString()> picturePath)
    : session_(session), claim_(std::move(claim)), picturePath_(std::move(picturePath))
{
    connect(&session_, &GameSession::changed, this, &GameKeeper::keep);
    connect(&session_, &GameSession::ended, this, &GameKeeper::gameEnded);
}

void GameKeeper::keep()
{
    if (session_.inProgress())
        KeepGameBeside(claim_, KeptGame{session_.snapshot(), picturePath_()});
}

void GameKeeper::gameEnded(GameEnd how, const GameState &last)
{
    if (how == GameEnd::GivenUp) {
        ForgetKeptGameBeside(claim_);
        return;
    }
    // Kept as won until its count lands: a quit meanwhile leaves the win
    // to the next start to count, not a game one swap short to win again.
    const KeptGame won{last, picturePath_()};
    KeepGameBeside(claim_, won);
    count(won, won);
}

void GameKeeper::count(const KeptGame &won, const std::optional<KeptGame> &keptSince)
{
    auto *count = new RecordCount(this);
    lastCount_ = count;
    const FinishedGame game{won.state.picture, LastTileOf(won.state.level), won.state.seconds, won.state.moves};
    platform().runBeside([claim = claim_, keptSince, game, count = QPointer<RecordCount>(count)] {
        const RecordVerdict verdict = CountWonGame(game);
        // Counted (or refused, the player told why): the win is no longer
        // kept, unless a newer game has taken its place in the file.
        ForgetKeptGameBesideIfStill(claim, keptSince);
        onApplicationThread([count, verdict] {
            if (count)
                count->land(verdict);
        });
    });
}

std::optional<KeptGame> GameKeeper::takeFound(const KeptGameClaim::Found &found)
{
    if (!found.held) {
        platform().showNotice({QCoreApplication::translate("KeptGame", "Another copy of the game is running and keeps "
                                                                       "its own game in progress: the game played in "
                                                                       "this window will not be kept while it runs.")});
        return std::nullopt;
    }
    if (!found.game) {
        // Something there that is no game of ours (damaged, hand-edited):
        // it goes, so the next start does not try it again.
        if (!found.why.isEmpty())
            ForgetKeptGameBesideIfStill(claim_, std::nullopt);
        return std::nullopt;
    }
    if (found.game->state.wonAwaitingCount()) {
        // Left over from the last run, never asked for in this one.
        count(*found.game, std::nullopt);
        return std::nullopt;
    }
    if (found.game->state.allHome()) {
        ForgetKeptGameBesideIfStill(claim_, std::nullopt);
        return std::nullopt;
    }
    return found.game;
}

void GameKeeper::finish(std::chrono::milliseconds wait)
{
    keep();
    FinishKeepingGames(wait);
}
