// The slide-show track: a player whose stream is a slide show hands the
// stream to the slide-show library and takes its report, picture and play
// controls from there.
#pragma once
#include "orxplay/player.h"

namespace kxp {
// Passes bytes to the show, opening it on the first ones, then makes a
// pending start and pause. A failing show is closed.
int32_t ShowInput(KxPlayer* pl, const uint8_t* data, size_t n);
void ShowClose(KxPlayer* pl);
// The show's report in the player's form; *askPause and *askResume tell
// which hooks the show asks to be called.
int32_t ShowReport(KxPlayer* pl, KxpReport* r, bool* askPause, bool* askResume);
// The show's picture (the 4-bit copy at depth 4), its code untranslated.
int32_t ShowGetImage(KxPlayer* pl, const uint8_t** dib);
}  // namespace kxp
