#pragma once

// What the test sound player module (fake_sound_player.cpp) was asked,
// for the test that loaded it through the game's sound output.
struct FakeSoundPlayerReport {
    bool creating = false;           // its player is being made
    int made = 0;                    // players made so far
    int alive = 0;                   // players not yet deleted
    bool madeOnWindowThread = false; // any of them made on the application's thread
    int heard[32] = {};              // the sounds asked for, as GameSound values
    int heardCount = 0;
};

extern "C" {
using FakeSoundPlayerReportFunction = void (*)(FakeSoundPlayerReport *);
using FakeSoundPlayerResetFunction = void (*)();
}
inline constexpr const char *FakeSoundPlayerReportSymbol = "tilvane_fake_sound_player_report";
inline constexpr const char *FakeSoundPlayerResetSymbol = "tilvane_fake_sound_player_reset";
