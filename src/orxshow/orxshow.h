// orxshow: the slide-show player orxplay loads. This system recognises no
// slide show: the stream query says "not a show" and every show call answers
// KXS_NOTAVAILABLE.
#pragma once
#include <cstdint>

extern "C" {

enum : int32_t { KXS_NOTAVAILABLE = 12001, KXS_BADARG = 12002 };

int32_t KxSGetStreamInfo(const void* data, int32_t length, void* info);  // 96-byte block, size word set
int32_t KxSOpen(uint32_t* show, const void* params);
int32_t KxSInputStream(uint32_t show, const void* data, int32_t length);
int32_t KxSClose(uint32_t show);
int32_t KxSStartShow(uint32_t show);
int32_t KxSStopShow(uint32_t show);
int32_t KxSPauseShow(uint32_t show);
int32_t KxSResumeShow(uint32_t show);
int32_t KxSSound(uint32_t show, int32_t on);
int32_t KxSSetTimePosition(uint32_t show, int32_t ms);
int32_t KxSGetTimePosition(uint32_t show, int32_t* ms);
int32_t KxSGetReport(uint32_t show, void* report);  // 88-byte block, size word set
int32_t KxSGetImage(uint32_t show, void** dib);

}  // extern "C"
