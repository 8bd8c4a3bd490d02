#pragma once
// Results of the recording engine's media side. The values are the engine's
// own HRESULTs; the rest of the engine returns the same numbers.

#include "platform/Com.h"

namespace kdvdrec {

constexpr HRESULT KDVD_E_NOTSUPPORTED = MakeHresult(0x80041389u);   // reserved argument or slot
constexpr HRESULT KDVD_E_NOTOPEN = MakeHresult(0x8004138Au);        // operation before Open
constexpr HRESULT KDVD_E_FILENOTFOUND = MakeHresult(0x8004138Bu);
constexpr HRESULT KDVD_E_READ = MakeHresult(0x8004138Du);           // short read, empty file
constexpr HRESULT KDVD_E_SEQUENCE = MakeHresult(0x80041394u);       // called in the wrong state
constexpr HRESULT KDVD_E_MEDIA = MakeHresult(0x80041399u);          // not this container, no such stream
constexpr HRESULT KDVD_E_BEYONDEND = MakeHresult(0x8004139Au);      // position past the end of a source
constexpr HRESULT KDVD_E_NOTBITMAP = MakeHresult(0x8004139Cu);      // not a readable bitmap
constexpr HRESULT KDVD_E_BITMAPFORMAT = MakeHresult(0x8004139Du);   // not 24 bits, 720 x 480/576
constexpr HRESULT KDVD_E_ENCODERSETUP = MakeHresult(0x8004139Eu);   // encoder has no input frame
constexpr HRESULT KDVD_E_TOOLARGE = MakeHresult(0x800413A0u);       // picture or unit does not fit
constexpr HRESULT KDVD_E_RANGE = MakeHresult(0x800413A3u);         // cell or mark range outside the material
constexpr HRESULT KDVD_E_NOVIDEO = MakeHresult(0x800413A7u);       // the source carries no usable video
constexpr HRESULT KDVD_E_AUDIOFORMAT = MakeHresult(0x800413A8u);    // unsupported audio
constexpr HRESULT KDVD_E_ABORT = MakeHresult(0x80004004u);       // the progress sink asked to stop
constexpr HRESULT KDVD_E_SOURCE = MakeHresult(0x800413B5u);         // invalid source description

// Time base of the media side: 90 kHz ticks.
constexpr int kFramePal90k = 3600;
constexpr int kFrameNtsc90k = 3003;

}  // namespace kdvdrec
