// The timed tracks of a player: the sound over orxaudio and the music over
// orxmidi, the backlog rule, play control, positions and the end of play.
#pragma once
#include "orxplay/player.h"

namespace kxp {
int32_t TimedSetup(KxPlayer* pl);
int32_t TimedSegment(KxPlayer* pl, int type, const uint8_t* data, size_t n);
int32_t TimedVolume(KxPlayer* pl, const uint8_t* data, size_t n);
void TimedTurn(KxPlayer* pl);
void TimedMarkEnd(KxPlayer* pl);
void TimedClose(KxPlayer* pl);
int32_t TimedStart(KxPlayer* pl);
int32_t TimedStop(KxPlayer* pl);
int32_t TimedPause(KxPlayer* pl);
int32_t TimedResume(KxPlayer* pl);
int32_t TimedRelease(KxPlayer* pl);
int32_t TimedResumeSound(KxPlayer* pl);
int32_t TimedSetPosition(KxPlayer* pl, int32_t ms);
int32_t TimedPosition(KxPlayer* pl);
int32_t TimedLength(KxPlayer* pl);
bool TimedEndCheck(KxPlayer* pl);
bool TimedDevicesHeld(const KxPlayer* pl, bool midi);
}  // namespace kxp
