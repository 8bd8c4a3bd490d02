#pragma once
// The flat exports of the MPEG-1/MPEG-2 driver that the video library loads.

#include <cstddef>
#include <cstdint>

#include "platform/WinTypes.h"
#include "platform/ui/Dib.h"

extern "C" {

BOOL VIODRIVER_Init();
BOOL VIODRIVER_Init2(DWORD flags);
BOOL VIODRIVER_UnInit();
BOOL VIODRIVER_GetCapability(DWORD* word);
// The names the video library shows, into a buffer of 260 bytes; FALSE
// without a buffer or when the driver's texts are missing.
BOOL VIODRIVER_GetDriverName(char* name);
BOOL VIODRIVER_GetEncoderName(char* name);
// Fills the video library's 88-byte file information record; the fields up
// to offset 68 are written, the rest is left as the caller set it.
BOOL VIODRIVER_GetFileInfo(const char* name, void* fileInfo);
// Queries of play-stream ("$$") names; -1 for any other name. Type 8
// writes the stream's size (two 32-bit halves, low first) through `inOut`
// and answers 1 (0 for a name that names no stream). The I-frame queries
// (types 1, 2 and 4) answer 0.
int VIODRIVER_Query(const char* name, int type, void* inOut, void* out);
}

// A play-stream: MPEG bytes that the caller holds in place of a file. The
// driver reads it only through these three calls, one call at a time.
class IPlayStream {
 public:
  virtual ~IPlayStream() = default;
  // The size as two 32-bit halves, low first.
  virtual bool GetSize(std::uint32_t size[2]) = 0;
  // Moves to an absolute byte position (low and high halves).
  virtual bool Seek(std::uint32_t low, std::uint32_t high) = 0;
  // Reads up to `count` bytes; `got` receives how many were read.
  virtual bool Read(void* buffer, std::uint32_t count, std::uint32_t* got) = 0;
};

// A play-stream name: "$$", padding up to character 26, then the stream's
// number; at most this many bytes with the closing zero.
inline constexpr std::size_t kStreamNameSize = 64;

extern "C" {
// Registers a stream and writes its name into `name` (kStreamNameSize
// bytes). The name stands for the stream wherever the driver takes a file
// name: information, options, frame and sound readers. Numbers are never
// given twice; FALSE for a stream that tells no size. The stream must stay
// alive until it is removed and every reader opened on it has ended.
BOOL VIODRIVER_AddStream(IPlayStream* stream, char* name);
// The name names nothing from here on.
void VIODRIVER_RemoveStream(const char* name);
}

extern "C" {
// Frame reading: the DIB handed out stays the reader's and is valid until the
// next read or the end. Handles that this driver did not hand out, or that
// have ended, are refused.
void* VIODRIVER_ReadVideoBegin(const char* name, void* ignored, DWORD flags);
BOOL VIODRIVER_ReadVideo(void* reader, int frame, BITMAPINFOHEADER** dib, void* ignored);
void VIODRIVER_ReadVideoEnd(void* reader);
}

extern "C" {
// Sound reading: `*buffer` receives count x channels 16-bit samples at the
// file's rate, sample 0 at the start of the picture; the buffer stays the
// reader's until the next read or the end.
void* VIODRIVER_ReadAudioBegin(const char* name, void* ignored1, void* ignored2);
BOOL VIODRIVER_ReadAudio(void* reader, DWORD first, DWORD count, void** buffer, DWORD flags);
void VIODRIVER_ReadAudioEnd(void* reader);
}

// Playback in a child window of the host window, through the toolkit's media
// control. Positions are frames, or samples for files without pictures. The
// notify window receives WM_COMMAND with kPlayFinished when playback reached
// its end, and kPlayEndedOtherwise when a play was stopped, replaced by
// another or could not start. The picture's mouse moves (as WM_MOUSEMOVE
// with wParam 0x13138686), left clicks and keys go on to the host window.
// Bad handles answer kPlayBadHandle (or 0 where noted).
constexpr WPARAM kPlayFinished = 0x31319797;
constexpr WPARAM kPlayEndedOtherwise = 0x31329797;
constexpr long kPlayBadHandle = -989;

struct VIOPLAYSTATUS {
  DWORD dwFlags;  // bit 0 speed, bit 3 video, bit 4 audio, bit 5 full screen
  DWORD dwSpeed;  // thousandths of normal speed
  DWORD reserved[4];
  DWORD bFullScreen;
};

extern "C" {
void* VIODRIVER_PlayBegin(const char* name, HWND host, HWND notify);
void* VIODRIVER_PlayBeginEx(const char* name, HWND host, HWND notify, DWORD flags);
long VIODRIVER_Play(void* player, long duration);
long VIODRIVER_PlayStop(void* player);
long VIODRIVER_PlayPause(void* player);
long VIODRIVER_PlayGoto(void* player, long position);
long VIODRIVER_PlayGetCurrentPos(void* player);
long VIODRIVER_PlaySetWindowSize(void* player, int width, int height);  // 1, or 0
long VIODRIVER_PlaySetStatus(void* player, const VIOPLAYSTATUS* status);
long VIODRIVER_PlayGetStatus(void* player, DWORD* status);
void VIODRIVER_PlayEnd(void* player);
long VIODRIVER_PlayUpdate(void* player);  // 1, or 0
long VIODRIVER_DisplayFromFile();
}

extern "C" {
// Frames shown in a window: the context keeps the window's client area as it
// was at DisplayBegin (null for a window that is not one of this process);
// Display draws a packed DIB stretched into it. FALSE for a context that was
// not handed out or has ended, a window that is gone or a damaged DIB.
void* VIODRIVER_DisplayBegin(HWND window);
BOOL VIODRIVER_Display(void* context, const BITMAPINFOHEADER* dib);
void VIODRIVER_DisplayEnd(void* context);
}

extern "C" {
// Type 101: the time code of the first group of pictures into a DSTIMECODE
// (bufferSize at least its size). Other types: FALSE.
BOOL VIODRIVER_GetMiscData(const char* name, int type, void* buffer, int bufferSize);
}

// The output options record: an opaque 1,132-byte image (see MpegOptions.h).
// Records handed out by Get and Unpack belong to the caller, who frees them
// with VIODRIVER_FreeOptions.
struct MPEGOPTIONS;

#pragma pack(push, 1)
struct VIOPUBLICOPTIONS {
  WORD wVideoKbps;
  WORD wLayer;
  WORD wAudioMode;
  WORD wAudioKbps;
  DWORD dwSampleRate;
  DWORD dwStreamType;
  WORD wRateMode;
  WORD wFieldOrder;
};
#pragma pack(pop)
static_assert(sizeof(VIOPUBLICOPTIONS) == 20);

#pragma pack(push, 1)
// The wider public view. dwFlags: bit 0 I-frames only, bit 1 a 16:9 picture;
// the caller's other bits are kept.
struct VIOPUBLICOPTIONSEX {
  DWORD dwSize;  // sizeof(VIOPUBLICOPTIONSEX)
  WORD wVideoKbps;
  WORD wLayer;
  WORD wAudioMode;
  WORD wAudioKbps;
  DWORD dwStreamType;
  DWORD dwSampleRate;
  WORD wRateMode;
  WORD wFieldOrder;
  WORD wVersion;  // 100
  WORD wWidth;
  WORD wHeight;
  WORD wFrameRate;  // thousandths
  DWORD dwFlags;
  DWORD dwAverageKbps;
  std::int32_t lAudioKind;
};
#pragma pack(pop)
static_assert(sizeof(VIOPUBLICOPTIONSEX) == 44);

extern "C" {
// With a blob copies the record's 1,132 bytes into it; without one writes
// the size the blob needs.
BOOL VIODRIVER_PackOptions(const MPEGOPTIONS* record, void* blob, DWORD* size);
// Takes a blob of 1,132 or the older 1,072 bytes; a foreign or unusable
// blob gives the default record. FALSE for any other size.
BOOL VIODRIVER_UnpackOptions(MPEGOPTIONS** record, const void* blob, DWORD size);
// Without a name a copy of the record in force, with one a record that writes
// what that file holds. A record already in *record is freed.
BOOL VIODRIVER_GetOptions(MPEGOPTIONS** record, const char* name);
BOOL VIODRIVER_SetOptions(const MPEGOPTIONS* record);
BOOL VIODRIVER_FreeOptions(MPEGOPTIONS* record);
BOOL VIODRIVER_GetPublicOptions(const MPEGOPTIONS* record, VIOPUBLICOPTIONS* out);
BOOL VIODRIVER_SetPublicOptions(MPEGOPTIONS* record, const VIOPUBLICOPTIONS* in);
// A null *record gets a new copy of the default, an invalid one the
// default's contents; then the wider view is written to `out`.
BOOL VIODRIVER_GetPublicOptionsEx(MPEGOPTIONS** record, VIOPUBLICOPTIONSEX* out);
// Builds *record (a new one from the record in force when it is null) from
// packed words: video kbit/s low and layer high; audio mode low and audio
// kbit/s high; height in the high half; width low and frame rate high; rate
// mode low and field order high.
BOOL VIODRIVER_SetPublicOptionsEx(MPEGOPTIONS** record, DWORD ignored1, DWORD videoKbpsLayer,
                                  DWORD audioModeKbps, DWORD sampleRate, DWORD streamType,
                                  DWORD rateModeFieldOrder, DWORD height, DWORD widthFrameRate, DWORD flags,
                                  DWORD ignored2, DWORD audioKind);
// Checks a frame size against the stream type in force; FALSE with the
// standard size written back when it does not fit.
BOOL VIODRIVER_CheckFrameSize(int* width, int* height, int frameRate);
}

extern "C" {
// The open-option dialog over a file and its 88-byte information record:
// whether its declared video rate fits its size and length (switch
// DataRateRatio, in tenths), the rate its video really has, and a copy of the
// file that declares it. Answers 0.
INT_PTR VIODRIVER_OpenOption(HWND parent, const char* name, const void* fileInfo);
}

// What the video library is about to write, as the options page sees it;
// bit 2 of dwFlags locks the stream type and audio mode.
struct VIOOUTPUTDESC {
  DWORD bCheckDataRate;
  DWORD dwFrameRate;  // thousandths
  DWORD dwWidth;
  DWORD dwHeight;
  DWORD dwSampleRate;
  DWORD dwFlags;
  DWORD dwFieldOrder;
};

// The options page procedure: shows the page over the record in force in a
// dialog owned by `owner`; OK stores the edited record as the one in force
// and updates `out`. Answers IDOK or IDCANCEL.
using VIOOPTIONSPAGEPROC = int (*)(HWND owner, VIOOUTPUTDESC* out);

extern "C" {
// Both hand out the options page (template 25800); the first for the options
// of a file about to be written, the second for a preview.
BOOL VIODRIVER_GetOptionsUIPageTemplate(void* ignored, void** instance, int* templateNumber,
                                        VIOOPTIONSPAGEPROC* proc);
BOOL VIODRIVER_GetPreviewUIPageTemplate(void* ignored, void** instance, int* templateNumber,
                                        VIOOPTIONSPAGEPROC* proc);
}

// Writing: the caller describes the output and answers requests through
// its callback (user data, request code, index, count, out) -> answer; an
// answer below 1 stops the write. Codes: 3 a frame done, 4 samples done
// (start, count), 5 the frame at a timeline position (out: the address of a
// BITMAPINFOHEADER followed by 24-bit bottom-up pixels), 6 samples (start,
// count; out: the address of interleaved 16-bit PCM), 10 the frames to start
// a new group of pictures at (out: VIOMARKLIST).
// For a write that re-uses its sources: 7 and 8 (timeline frame or sample,
// kSourceQuery; out: a DTRSOURCEINFO, or with the answer 3 a
// DTRSOURCEINFOEX) the source span under a position, 1 and 2 (the same
// index and count) whether that span may be copied: kMayCopy = yes.
using VIOWRITECALLBACK = long (*)(void* user, int code, long index, long count, void* out);

inline constexpr long kSourceQuery = 9029;
inline constexpr long kMayCopy = 2;
inline constexpr long kExtendedSource = 3;

// The source span, in frames or samples, that plays at a timeline position;
// a null name stands for no source file (the span is encoded).
struct DTRSOURCEINFO {
  const char* name;
  std::int32_t markIn;
  std::int32_t markOut;  // exclusive
};

// What a source's video is coded with, as the caller knows it.
struct DTRSOURCEFORMAT {
  std::uint8_t reserved[296];
  char fourcc[4];  // "dvsd", "dvcs", "mdv1", "mdv2" or "vdv1" for DV, in any case
};

struct DTRSOURCEINFOEX {
  std::int32_t markIn;
  std::int32_t markOut;
  char name[260];
  const DTRSOURCEFORMAT* format;  // may be null
};

struct VIOMARKLIST {
  long count;
  const long* frames;  // ascending
};

struct VIOWRITEPARAM {
  std::int32_t bVideo;
  std::int32_t dwFrameRate;  // thousandths; below 23976 counts as 30000
  std::int32_t dwWidth;
  std::int32_t dwHeight;
  std::int32_t dwTotalFrames;
  std::int32_t bAudio;
  WORD wReserved;
  WORD wChannels;
  std::int32_t dwSampleRate;  // 32000, 44100 or 48000
  std::int32_t reserved[3];
  std::int32_t dwTotalSamples;
  VIOWRITECALLBACK callback;
  MPEGOPTIONS* options;
  DWORD dwFlags;  // 0x10: wide picture
  WORD wFieldOrder;
};

extern "C" {
// Writes an MPEG file of the caller's timeline; 1 on success, 0 on failure
// (a cancelled or failed write leaves no output).
BOOL VIODRIVER_Write(void* user, const char* path, VIOWRITEPARAM* param, void* spare);
}
