#pragma once
// The encoding profile library: the catalogue of encoding profiles (ini files
// with the extension "prx" in the user's profile folder; a starting set is
// written there the first time), what each one holds (name, description,
// details, stream kinds, frame size, variable bit rate), the current profile
// and the selection of one by the user. A profile names an FFmpeg container
// and encoders with their settings.
//
// Profile file:
//   [Profile] Name, Description, Container (FFmpeg muxer), Extension
//   [Video]   Codec (FFmpeg encoder; none: no video), Width, Height, Bits
//             (24), BitRate (bits a second), FrameRate (x 1000, 0 keeps the
//             source's), VBR (1: constant quality instead of a bit rate),
//             Quality (the encoder's quality scale with VBR)
//   [Audio]   Codec (none: no sound), SampleRate, Channels, Bits, BitRate, VBR

#include <cstdint>

#include "platform/WaveFormat.h"
#include "platform/WinTypes.h"

// A profile as the encoders take it.
struct KVPROFILE {
  char name[260];
  char description[520];
  char container[32];
  char extension[16];
  char videoCodec[32];  // "" without video
  int width, height, bits;
  int videoBitRate;
  int frameRate;  // frames a second x 1000; 0 keeps the source's
  int videoVbr;
  int videoQuality;
  char audioCodec[32];  // "" without sound
  int sampleRate, channels, sampleBits;
  int audioBitRate;
  int audioVbr;
};

// What kvWMEGetWMFProfileInfo hands out (2384 bytes, zeroed first).
struct KVPROFILEINFO {
  DWORD mask;
  int hasVideo;
  int hasAudio;
  int width;
  int height;
  int vbr;
  char name[260];
  char details[2080];
  BYTE reserved[20];
};
static_assert(sizeof(KVPROFILEINFO) == 2384);

// Video header of a profile's video stream (88 bytes).
#pragma pack(push, 4)
struct KV_VIDEOINFOHEADER {
  RECT rcSource;
  RECT rcTarget;
  DWORD dwBitRate;
  DWORD dwBitErrorRate;
  int64_t AvgTimePerFrame;  // 100-nanosecond units
  // BITMAPINFOHEADER
  DWORD biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
#pragma pack(pop)
static_assert(sizeof(KV_VIDEOINFOHEADER) == 88);

// Bits of the info mask, and of the dialogs' filter flags.
constexpr DWORD KVP_INFO_NAME = 1, KVP_INFO_DETAILS = 2, KVP_INFO_STREAMS = 4, KVP_INFO_SIZE = 8,
                KVP_INFO_VBR = 16;
constexpr DWORD KVP_ACCEPT_AUDIO = 1;         // profiles with sound
constexpr DWORD KVP_ACCEPT_VIDEO_ONLY = 2;    // profiles with pictures and no sound
constexpr DWORD KVP_NEED_FRAME_SIZE = 4;      // profiles with sound must have a frame size
constexpr DWORD KVP_REJECT_VBR = 8;           // no variable-bit-rate profiles

// Error source of the library and its texts (resource library "kvCaptureRC").
constexpr int KVP_SOURCE = 15127;
constexpr int IDS_KVP_IMPORT_TITLE = 45611, IDS_KVP_IMPORT_OVERWRITE = 45612, IDS_KVP_IMPORT_FILTER = 45613,
              IDS_KVP_INIT_FAILED = 45614, IDS_KVP_LIST_FAILED = 45615, IDS_KVP_COUNT_FAILED = 45616,
              IDS_KVP_VIDEO_LINE = 45618, IDS_KVP_AUDIO_LINE = 45619, IDS_KVP_VIDEO_CAPTION = 45620,
              IDS_KVP_AUDIO_CAPTION = 45621;

extern "C" {
// Counted start and end. The start reads "EnableVBRProfiles" of section
// "WMF_Profiles" of the common settings file and the catalogue; it fails
// (0) when the catalogue has no profile.
int kvWMEProfileInit(HWND owner);
void kvWMEProfileUninit();
int kvWMEGetProfileCount();
// The current profile (the library's; valid until the end or a reload).
int kvWMEGetCurEncoderProfile(const KVPROFILE** profile);
int kvWMEGetCurWMFProfile(const KVPROFILE** profile);
void kvWMEReleaseWMFProfile(const KVPROFILE* profile);
// The current profile's name, in a buffer of the library.
int kvWMEGetCurProfileName(const char** name);
int kvWMEGetWMFProfileInfo(int index, KVPROFILEINFO* info, DWORD mask);
// The first profile whose name contains `name` (letter case counts) becomes
// current; 0 when none does.
int kvWMESetCurWMFProfile(const char* name);
int kvWMEGetDllStatus(int* vbrAllowed);
int kvWMEGetWmfProfileVideoInfo(int index, KV_VIDEOINFOHEADER* header);
int kvWMEGetWmfProfileAudioInfo(int index, WAVEFORMATEX* format);

// The selection dialog and the profile editor live in the library's window
// part (kvWMEProfileUi); without it (or without its dialog templates) they
// answer 0. The selection answers 1 when the user chose a profile with OK,
// which is then current. `flags` are the KVP_ACCEPT_* / KVP_* filter bits;
// variable-bit-rate profiles are left out unless the settings allow them.
// The profile editor answers 1 when the catalogue has profiles afterwards.
// Where the profile folder cannot be written, the selection is the short
// one (a drop-down list and the details) and the editor is that selection.
int kvWMESelectProfileDB(HWND owner, const char* helpPath, DWORD flags);
int kvWMEProfileManager(HWND owner);
// The current profile's index (-1 when not started); making one current.
int kvWMEGetCurProfileIndex();
int kvWMESetCurProfileIndex(int index);

// The folder of the user's profiles (ended by '/').
int kvWMEGetProfileFolder(char* buffer, int size);
// Re-reads the catalogue (after the folder changed); 1 when it has profiles.
int kvWMEReloadProfiles();
// True when a profile passes the dialogs' filter `flags`.
int kvWMEProfileAccepted(int index, DWORD flags);
// Profile `index` of the catalogue (the library's, valid until the end or a
// reload); 0 for an index that names none or a profile that cannot be read.
int kvWMEGetProfile(int index, const KVPROFILE** profile);
}
