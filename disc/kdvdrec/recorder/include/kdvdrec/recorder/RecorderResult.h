#pragma once
// Results the recorder object and its authoring run add to the engine's.

#include "kdvdrec/area/DirectRecording.h"   // KDVD_E_TOOMANYTITLES, KDVD_E_DISCFULL
#include "kdvdrec/media/KdvdResult.h"
#include "kdvdrec/nav/ManagerFile.h"         // KDVD_E_CHAPTERS
#include "platform/Com.h"

namespace kdvdrec {

constexpr HRESULT KDVD_E_VTSMENUVIDEO = MakeHresult(0x800413B1u);  // a title-set menu given with video

}  // namespace kdvdrec
