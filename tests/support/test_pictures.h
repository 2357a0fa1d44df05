#pragma once

#include "support/picture_bytes.h"

class FrmMain;

// Starts the game and plays into it: shuffled by a fixed script, one pair
// swapped, the clock at "37" and running, several tiles still away from
// home, so an unchanged game is told apart from a new layout.
void StartPlaying(FrmMain &frm);
