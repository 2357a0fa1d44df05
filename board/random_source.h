#pragma once

#include <deque>
#include <random>

// Where the shuffle's draws come from: reals uniform in [0, 1). The shuffle
// reseeds before every pair; the system source mixes the clock into its
// running state, so the draws never repeat within a shuffle.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void reseedFromClock() = 0;
    virtual double next() = 0;
};

class SystemRandomSource : public RandomSource {
public:
    SystemRandomSource();
    void reseedFromClock() override;
    double next() override;

private:
    std::mt19937_64 engine_;
};

// Plays back a fixed list of draws, then repeats the last one (0 if none).
class ScriptedRandomSource : public RandomSource {
public:
    explicit ScriptedRandomSource(std::deque<double> draws) : draws_(std::move(draws)) {}
    void reseedFromClock() override {}
    double next() override;

private:
    std::deque<double> draws_;
    double last_ = 0;
};

// A tile index from one draw: 1 to level, never 0.
int DrawTileIndex(double draw, int level);
