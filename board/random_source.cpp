#include "board/random_source.h"

#include <chrono>
#include <cmath>

SystemRandomSource::SystemRandomSource()
{
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device()};
    engine_.seed(seed);
}

void SystemRandomSource::reseedFromClock()
{
    // Restarting from the clock alone would repeat the same pair while the
    // clock stands still; folding it into the running state never does.
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    engine_.seed(engine_() ^ static_cast<std::uint64_t>(now));
}

double SystemRandomSource::next()
{
    // Some library versions can round generate_canonical up to 1.0.
    const double r = std::generate_canonical<double, 53>(engine_);
    return r < 1.0 ? r : std::nextafter(1.0, 0.0);
}

double ScriptedRandomSource::next()
{
    if (!draws_.empty()) {
        last_ = draws_.front();
        draws_.pop_front();
    }
    return last_;
}

int DrawTileIndex(double draw, int level)
{
    const int index = int(std::floor(draw * level + 1));
    return index < 1 ? 1 : (index > level ? level : index);
}
