#pragma once
// The capture manager: capture drivers (V4L2 cameras and capture cards, and
// the test sources of the audio-video filter library when the settings ask
// for them), sound from ALSA, a live preview, still frames and recordings
// encoded to a file. One session per kvcCaptureInit; every other call takes
// the session's handle. All calls belong to one thread: a recording runs
// inside kvcCaptureVideo and reports back through the session's callback,
// whose idle notification lets the caller keep its windows alive and end the
// recording.
//
// Errors are recorded in the common library's error record (c32SetDLLErrInfo)
// and the call answers FALSE (or a count of 0).

#include <cstdint>

#include "platform/WaveFormat.h"
#include "platform/WinTypes.h"

// Window styles of the preview window in the start record.
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;

// Notification numbers of the session callback (answer 1 to go on).
constexpr int KVC_NOTIFY_STARTED = 1;   // a recording has started; record null
constexpr int KVC_NOTIFY_PROGRESS = 2;  // record: KVC_PROGRESS
constexpr int KVC_NOTIFY_IDLE = 4;      // between frames; answer 0 to end the recording
constexpr int KVC_NOTIFY_CLOSE = 6;     // the manager asks the owner to close (the device went away)

using KVC_NOTIFY_PROC = int (*)(int code, void* record);

// Start record of kvcCaptureInit (304 bytes, zeroed by the caller).
struct KVC_INITINFO {
  HWND hwnd;             // preview window (or null)
  DWORD style;           // style of the preview child (WS_CHILD | WS_VISIBLE ...)
  DWORD handle;          // filled by kvcCaptureInit: the session handle
  KVC_NOTIFY_PROC notify;
  BYTE reserved[304 - 24];
};
static_assert(sizeof(KVC_INITINFO) == 304);

// Driver information (kvcGetDriverInfo).
struct KVC_DRIVERINFO {
  int index;
  char name[128];         // the device's name as shown to the user
  char description[128];  // what it is and where it lives (device node or source)
};
static_assert(sizeof(KVC_DRIVERINFO) == 260);

// Video format record (40 bytes).
struct KVC_VIDEOFORMAT {
  DWORD fourcc;       // pixel format of the device (V4L2 four-character code)
  int width;
  int height;
  int bitCount;       // bits per pixel of the delivered frames
  int preference;     // nonzero: the preferred entry of its size; 101 with
                      // soundMarker -1: the format carries its own sound
  int frameRate;      // largest frame rate of the size, frames per second x 1000 (0 unknown)
  DWORD imageSize;    // bytes of one delivered frame (0 unknown)
  int reserved[2];
  int soundMarker;    // -1 with preference 101: the format carries its own sound
};
static_assert(sizeof(KVC_VIDEOFORMAT) == 40);

// Capture request of kvcCaptureVideo (80 bytes, zeroed by the caller).
struct KVC_CAPTUREREQ {
  const char* path;       // the file to record into (its extension from kvcGetExtensionName)
  BYTE reserved0[8];
  DWORD framePeriod;      // 1000000000 / (frames per second x 1000): microseconds per frame
  DWORD one;              // 1
  DWORD needAudio;        // nonzero: record sound with the video
  DWORD zero;             // 0
  DWORD limitMs;          // stop after this many milliseconds (0: until told)
  BYTE reserved1[80 - 36];
};
static_assert(sizeof(KVC_CAPTUREREQ) == 80);

// Progress record of KVC_NOTIFY_PROGRESS.
struct KVC_PROGRESS {
  DWORD frames;     // video frames written
  DWORD dropped;    // frames the device delivered that were not written
  DWORD elapsedMs;  // recording time so far
  DWORD audioBytes; // sound bytes written
  uint64_t fileBytes;
};

// Capability bits of kvcGetCapability.
constexpr DWORD KVC_CAP_PREVIEW_OVERLAY = 0x80000000;  // preview mode 1
constexpr DWORD KVC_CAP_SOURCE_DLG = 0x20000000;
constexpr DWORD KVC_CAP_FORMAT_DLG = 0x10000000;
constexpr DWORD KVC_CAP_AUDIO_DLG = 0x04000000;
constexpr DWORD KVC_CAP_COMPRESS_DLG = 0x02000000;
constexpr DWORD KVC_CAP_FORMAT_LIST = 0x00000100;

// Error codes recorded by the manager.
constexpr int KVC_ERR_MEMORY = 1001;
constexpr int KVC_ERR_FILE = 2000;
constexpr int KVC_ERR_FORMAT = 3200;  // no such format, or a format the encoder cannot take
constexpr int KVC_ERR_DEVICE = 5000;  // with the device's or the encoder's text
constexpr int KVC_ERR_STATE = 5001;   // bad handle, not connected, or busy recording

extern "C" {

// Opens a session. `iniPath` is the caller's settings file; the manager keeps
// its own choices there in section "CapMgr" (keys: "Driver" the last
// connected driver's name, "AudioDevice" the ALSA capture device, default
// "default", "TestSources" 1 to list the test-pattern driver, "VideoCodec"
// and "AudioCodec" FFmpeg encoder names of the recording). Fills
// info->handle.
BOOL kvcCaptureInit(const char* iniPath, KVC_INITINFO* info);
BOOL kvcCaptureUninit(DWORD handle);

int kvcGetTotalNumOfDrivers(DWORD handle);
// Index of the driver the settings remember (or the connected one); -1 when
// none is known.
int kvcGetCurrentDriverOrder(DWORD handle);
BOOL kvcGetDriverInfo(DWORD handle, int index, KVC_DRIVERINFO* info);
BOOL kvcConnectDriver(DWORD handle, int index);
BOOL kvcDisconnectDriver(DWORD handle);
DWORD kvcGetCapability(DWORD handle);

// Preview: modes 1 and 2 show the live pictures in the session's window
// (drawn by the window part CapMgrUi; these drivers have no overlay), 0
// ends the preview. FALSE when the window part cannot be loaded.
BOOL kvcSetMode(DWORD handle, int mode);

// Sound format of the next recording (PCM only).
BOOL kvcSetAudioFormat(DWORD handle, const WAVEFORMATEX* format);
BOOL kvcGetAudioFormat(DWORD handle, WAVEFORMATEX* format);

// Extension of the recordings without the dot ("avi").
BOOL kvcGetExtensionName(DWORD handle, char* buffer, int size);

// Video formats of the connected driver.
int kvcGetVideoFormatNum(DWORD handle);
// Points *list at the manager's array of kvcGetVideoFormatNum records; valid
// until the next call on the session.
BOOL kvcGetVideoFormatList(DWORD handle, const KVC_VIDEOFORMAT** list);
BOOL kvcGetVideoFormat(DWORD handle, KVC_VIDEOFORMAT* format);
BOOL kvcSetVideoFomat(DWORD handle, const KVC_VIDEOFORMAT* format);

// Records until the limit, the idle notification's 0, or an error; returns
// when the file is closed. TRUE when a playable file was written.
BOOL kvcCaptureVideo(DWORD handle, const KVC_CAPTUREREQ* request);

// One frame of the connected driver as a packed DIB (40-byte header, 24 bits,
// bottom-up rows); free it with kvcFreeImage.
BOOL kvcCaptureImage(DWORD handle, BYTE** dib, DWORD* size);
void kvcFreeImage(BYTE* dib);

// The driver dialogs and the plug-in choice. The manager's own format and
// source dialogs serve every driver (KVC_CAP_FORMAT_DLG, KVC_CAP_SOURCE_DLG):
// a list of the driver's formats (picture format, size and rate), the chosen
// one made current as by kvcSetVideoFomat, and a list of its inputs, the
// chosen one read from the next opening of the device on. The plug-in choice
// lists the session's drivers and keeps the chosen one's name as "Driver" in
// the settings, so that the next session's current driver is that one. TRUE
// also when the user cancels. There are no sound format or compression
// dialogs: those calls answer FALSE.
BOOL kvcShowDlgAudioFormat(DWORD handle);
BOOL kvcShowDlgVideoFormat(DWORD handle);
BOOL kvcShowDlgVideoCompress(DWORD handle);
BOOL kvcShowDlgVideoSource(DWORD handle);
BOOL kvcShowDlgSwitchPlugin(DWORD handle);
}
