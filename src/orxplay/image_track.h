// The image track of a player (over orxdec).
#pragma once
#include "orxplay/player.h"

namespace kxp {
int32_t ImageTrackCreate(KxPlayer* pl, const KxpOpenParams& o, ImageTrack* sharedTrack);
void ImageTrackRelease(KxPlayer* pl);
int32_t ImageTrackFeed(KxPlayer* pl, const uint8_t* data, size_t n, ImageProgress* pr);
}  // namespace kxp
