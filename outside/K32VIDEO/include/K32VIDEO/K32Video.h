#pragma once
// The video library: which video and audio file formats there are, what a
// file holds, and its frames as packed DIBs. Files are read through FFmpeg.
//
// Records pass between modules of one process: the byte offsets of the
// fields that callers read are fixed (static_asserts below); pointer-sized
// fields keep the native size.

#include <cstddef>

#include "platform/WinTypes.h"
#include "platform/ui/Dib.h"

// Capability bits of a format (KVIDEOFORMATINFO::dwFlags).
constexpr DWORD KVF_READ = 0x1;             // files of the format can be read
constexpr DWORD KVF_VIDEO = 0x2;            // the format carries pictures
constexpr DWORD KVF_AUDIO = 0x100;          // a sound format (uncompressed)
constexpr DWORD KVF_AUDIO_COMPRESSED = 0x800;  // a sound format (compressed)
constexpr DWORD KVF_AUDIO_MASK = KVF_AUDIO | KVF_AUDIO_COMPRESSED;

// One file format, filled by kVideoGetFormatInfo (callers reserve 388 bytes).
struct KVIDEOFORMATINFO {
  DWORD dwSize;             // 0: size of this record
  DWORD dwFlags;            // 4: KVF_* bits
  DWORD dwReserved8[2];     // 8
  char szExt[10];           // 16: main extension, upper case, without a dot
  char szName[54];          // 26: name of the format
  DWORD dwFormatBit;        // 80: 1 << index
  DWORD bMoreExts;          // 84: non-zero when szMoreExts holds extensions
  char szMoreExts[260];     // 88: further extensions, each ended by a zero,
                            //     the list ended by an empty text
  DWORD dwLinkFlags;        // 348
  BYTE reserved352[36];
};
static_assert(sizeof(KVIDEOFORMATINFO) == 388);
static_assert(offsetof(KVIDEOFORMATINFO, dwFlags) == 4 && offsetof(KVIDEOFORMATINFO, szExt) == 16 &&
              offsetof(KVIDEOFORMATINFO, szName) == 26 && offsetof(KVIDEOFORMATINFO, dwFormatBit) == 80 &&
              offsetof(KVIDEOFORMATINFO, bMoreExts) == 84 &&
              offsetof(KVIDEOFORMATINFO, szMoreExts) == 88 &&
              offsetof(KVIDEOFORMATINFO, dwLinkFlags) == 348);

// What a file holds. The caller zeroes the record and writes the path at
// byte 4; kVideoGetFileInfo fills the rest. Callers reserve 420 or 424
// bytes; nothing is written past byte 420.
struct KVIDEOFILEINFO {
  DWORD dwSize;               // 0
  char szFileName[260];       // 4: path, zero-ended within its 260 bytes
  DWORD nFormatIndex;         // 264: index for kVideoGetFormatInfo
  DWORD dwFormatKind;         // 268: the format's bit (KVIDEOFORMATINFO::dwFormatBit)
  DWORD dwReserved272;        // 272
  WORD bHasVideo;             // 276
  WORD bHasAudio;             // 278
  DWORD nFrames;              // 280: video frames (estimated from the duration when
                              //      the file does not say)
  WORD nWidth;                // 284
  WORD nHeight;               // 286
  WORD nBitsPerPixel;         // 288: KVIDEO_FRAME_BIT_COUNT
  WORD wReserved290;          // 290
  DWORD dwFrameRate;          // 292: frames a second, in thousandths (KVIDEO_FRAME_RATE_SCALE)
  DWORD dwCompression;        // 296: the video codec's four-character code, or its id
  DWORD dwReserved300;        // 300
  DWORD nAudioSamples;        // 304: sample frames of the sound track
  WORD nChannels;             // 308
  WORD nBitsPerSample;        // 310
  DWORD nSampleRate;          // 312
  WORD wFormatTag;            // 316: KVIDEO_WAVE_FORMAT_*, else the codec's tag
  WORD wReserved318;          // 318
  DWORD dwVideoFlags;         // 320: KVIDEO_VF_* bits
  DWORD dwDurationMs;         // 324: length of the file in milliseconds
  BYTE reserved328[92];       // up to byte 420
};
static_assert(sizeof(KVIDEOFILEINFO) == 420);
static_assert(offsetof(KVIDEOFILEINFO, szFileName) == 4 &&
              offsetof(KVIDEOFILEINFO, nFormatIndex) == 264 &&
              offsetof(KVIDEOFILEINFO, dwFormatKind) == 268 &&
              offsetof(KVIDEOFILEINFO, bHasVideo) == 276 && offsetof(KVIDEOFILEINFO, bHasAudio) == 278 &&
              offsetof(KVIDEOFILEINFO, nFrames) == 280 && offsetof(KVIDEOFILEINFO, nWidth) == 284 &&
              offsetof(KVIDEOFILEINFO, nHeight) == 286 && offsetof(KVIDEOFILEINFO, nBitsPerPixel) == 288 &&
              offsetof(KVIDEOFILEINFO, dwFrameRate) == 292 &&
              offsetof(KVIDEOFILEINFO, dwCompression) == 296 &&
              offsetof(KVIDEOFILEINFO, nAudioSamples) == 304 &&
              offsetof(KVIDEOFILEINFO, nChannels) == 308 &&
              offsetof(KVIDEOFILEINFO, nBitsPerSample) == 310 &&
              offsetof(KVIDEOFILEINFO, nSampleRate) == 312 &&
              offsetof(KVIDEOFILEINFO, wFormatTag) == 316 &&
              offsetof(KVIDEOFILEINFO, dwVideoFlags) == 320);

// KVIDEOFILEINFO::dwVideoFlags.
constexpr DWORD KVIDEO_VF_INTERLACED = 0x4;
constexpr DWORD KVIDEO_VF_ROTATED = 0x8;     // the file asks for its pictures to be turned

// State of a frame reader; the reader's handle is the first field.
struct KVIDEOREADSTATE {
  HANDLE hReader;
  DWORD reserved[5];
};

// Frames are read as DIBs of this depth (KVIDEOFILEINFO::nBitsPerPixel).
constexpr WORD KVIDEO_FRAME_BIT_COUNT = 24;
// biCompression of a picture in planar 4:2:0 form ('I420', biBitCount 12):
// after the header the Y plane, width x height bytes, then the U and the V
// plane, (width + 1) / 2 x (height + 1) / 2 bytes each, rows top first and not
// padded. kVideoReadVideoEx answers in this form when its `format` asks for
// it; kVideoSaveVideo takes such pictures as KVSAVE_DATA_DIB and encodes them
// without a turn through RGB.
constexpr DWORD KVIDEO_PLANAR_COMPRESSION = 0x30323449;
// A four-character codec code with its letters in upper case: codes are
// compared ignoring letter case ('xvid' is 'XVID').
inline DWORD KVideoFoldFourCC(DWORD code) {
  DWORD out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    DWORD c = (code >> shift) & 0xFF;
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    out |= c << shift;
  }
  return out;
}
// KVIDEOFILEINFO::dwFrameRate counts the frames of this many seconds.
constexpr DWORD KVIDEO_FRAME_RATE_SCALE = 1000;

// KVIDEOFILEINFO::wFormatTag of the common sound codings.
constexpr WORD KVIDEO_WAVE_FORMAT_PCM = 1;
constexpr WORD KVIDEO_WAVE_FORMAT_IEEE_FLOAT = 3;
constexpr WORD KVIDEO_WAVE_FORMAT_MPEGLAYER3 = 0x55;


// How a video file is to be written: filled partly by the caller, completed
// by kVideoGetSaveFileInfo, the file name written by the save dialog.
// Callers allocate and zero 444 bytes and set the fields by position.
struct KVIDEOSAVEINFO {
  DWORD dwSize;             // 0: 444
  WORD bVideo;              // 4: write pictures
  WORD bAudio;              // 6: write sound
  DWORD nWidth;             // 8: frame size; 0: KVIDEO_SAVE_DEFAULT_WIDTH x _HEIGHT
  DWORD nHeight;            // 12
  DWORD dwFrameRate;        // 16: frames a second in thousandths; 0: 25 000
  DWORD dwVideoKbps;        // 20: 0: chosen by the writer's quality
  WORD wAudioQuality;       // 24: 1 mono 22 050 Hz, 2 mono 44 100 Hz, 3 stereo 44 100 Hz
  WORD wReserved26;         // 26
  DWORD nSampleRate;        // 28: filled from the sound quality
  DWORD nChannels;          // 32
  DWORD dwAudioKbps;        // 36
  DWORD nFrames;            // 40: frames kVideoSaveVideo writes
  WORD wBitCount;           // 44: bits a pixel of the pictures handed in (24)
  WORD wReserved46;         // 46
  DWORD dwCompression;      // 48: the pictures' codec (four-character code); 0 or
                            //     0xFFFFFFFF: the format writer's own
  DWORD nAudioSamples;      // 52: sample frames kVideoSaveVideo writes (0: no sound)
  BYTE reserved56[10];      // 56
  WORD wBitsPerSample;      // 66: of the sound; 0: any
  BYTE reserved68[4];       // 68
  WORD wFormatTag;          // 72: the sound's coding; 0 or 0xFFFF: the writer's own
  WORD wReserved74;         // 74
  char szFileName[260];     // 76: the file to write
  BYTE reserved336[12];     // 336
  DWORD nFormatIndex;       // 348: index for kVideoGetFormatInfo
  DWORD dwFormatBit;        // 352: that format's bit, filled
  BYTE reserved356[40];     // 356
  DWORD dwFlags;            // 396: 0
  BYTE reserved400[44];     // 400
};
static_assert(sizeof(KVIDEOSAVEINFO) == 444);
static_assert(offsetof(KVIDEOSAVEINFO, bAudio) == 6 && offsetof(KVIDEOSAVEINFO, wAudioQuality) == 24 &&
              offsetof(KVIDEOSAVEINFO, nFrames) == 40 && offsetof(KVIDEOSAVEINFO, nAudioSamples) == 52 &&
              offsetof(KVIDEOSAVEINFO, wBitCount) == 44 && offsetof(KVIDEOSAVEINFO, szFileName) == 76 &&
              offsetof(KVIDEOSAVEINFO, nFormatIndex) == 348 && offsetof(KVIDEOSAVEINFO, dwFlags) == 396 &&
              offsetof(KVIDEOSAVEINFO, dwCompression) == 48 && offsetof(KVIDEOSAVEINFO, wBitsPerSample) == 66 &&
              offsetof(KVIDEOSAVEINFO, wFormatTag) == 72);

constexpr DWORD KVIDEO_SAVE_DEFAULT_WIDTH = 1280;
constexpr DWORD KVIDEO_SAVE_DEFAULT_HEIGHT = 720;
constexpr DWORD KVIDEO_SAVE_DEFAULT_RATE = 25000;
// Largest frame side the writer accepts.
constexpr DWORD KVIDEO_SAVE_MAX_SIDE = 4096;

// Answers 1 from a save dialog hook when it handled the notification.
using KVIDEOSAVEHOOK = UINT_PTR (*)(HWND dialog, UINT message, WPARAM code, LPARAM data);

// The save dialog's record: what it offers and where it starts.
struct KVIDEOSAVEDLG {
  DWORD dwReserved0;          // 0
  DWORD dwFormatMask;         // 1: format bits offered
  const char* pszInitialDir;  // 2: the folder shown first (may be null)
  const char* pszInitialName; // 3: a name whose stem the file name takes (may be null)
  DWORD dwReserved4[3];       // 4..6
  KVIDEOSAVEINFO* pSaveInfo;  // 7: receives the file (byte 76) and the format index
  DWORD dwReserved8;          // 8
  KVIDEOSAVEHOOK pfnHook;     // 9
  DWORD nFormatIndex;         // 10: the format chosen first
  DWORD dwReserved11[5];      // 11..15
  DWORD dwStructSize;         // 16: 88
  DWORD dwReserved17[6];      // 17..22
};

// The library's module number in the common library's error record, and the
// error codes it records there.
constexpr int KVIDEO_ERROR_MODULE = 2;
constexpr int KVIDEO_ERR_MEMORY = 1001;
constexpr int KVIDEO_ERR_ARGUMENT = 3200;
constexpr int KVIDEO_ERR_NOT_FOUND = 4007;
constexpr int KVIDEO_ERR_UNSUPPORTED = 4020;

extern "C" {

// Start and end of the library's use (counted); both answer non-zero.
BOOL kVideoInit();
BOOL kVideoExit();

// Number of formats; indexes run from 0 to that number - 1.
int kVideoGetFileFmtNum();

// Fills `record` (388 bytes) for the format at `index`; 1 when filled, 0 for
// an index out of range or a null record.
int kVideoGetFormatInfo(int index, KVIDEOFORMATINFO* record);

// Identifies the file named at byte 4 of `info` and fills the record; 1 when
// the file is a video or sound file of a known format, else 0 with the
// reason in the error record (4007 missing file, 4020 not a readable video
// or sound file, 3200 a path that is not zero-ended within 260 bytes).
// A name that begins "$$" is a play-stream registered with the MPEG driver
// (VIODRIVER_AddStream): the driver's answer fills the record as an MPEG
// file's, and its frames and sound are read through the driver (4007 when
// the driver knows no such stream).
int kVideoGetFileInfo(KVIDEOFILEINFO* info);

// Frees what kVideoGetFileInfo attached to the record (nothing is attached:
// the record stays readable); answers non-zero.
BOOL kVideoFreeFileInfo(KVIDEOFILEINFO* info);

// Opens a frame reader on the file of `info` (filled by kVideoGetFileInfo).
// `mode` (may be null) KVIDEO_READ_ONWARD when the frames will be read one
// after the other from the start, as for writing them into another file: the
// reader then decodes on as many threads as FFmpeg chooses. `format` is
// accepted and not used. Answers 1 with the reader's
// handle in state->hReader, 0 when the file has no readable video. Frames of
// MPEG program streams are read through the MPEG driver when it takes the
// file.
// (A value of its own: callers pass other modes of theirs, 1 among them.)
constexpr int KVIDEO_READ_ONWARD = 0x10000;
int kVideoReadVideoBegin(KVIDEOFILEINFO* info, int* mode, KVIDEOREADSTATE* state,
                         const void* format);

// Reads frame `frame` (0 the first; past the end, the last one) as a
// bottom-up 24-bit packed DIB; *dib points at it until the next read or the
// end of the reader. Frame n is the first frame whose time is at least
// n - 1/2 frame lengths (at the info's dwFrameRate) after the stream's start.
// `position` (may be null) receives the frame's time in milliseconds from
// the start. Answers 1, or 0 for an unknown handle or an unreadable frame.
int kVideoReadVideo(KVIDEOFILEINFO* info, int frame, BITMAPINFOHEADER** dib, DWORD* position,
                    HANDLE reader);

// kVideoReadVideo at another size: the frame resampled to the width and
// height of `format` (null: as read), in planar form when `format` has
// KVIDEO_PLANAR_COMPRESSION. The DIB is the reader's until its next read. 1,
// or 0 for an unknown handle, an unreadable frame or a size of 0 or above
// 16384.
int kVideoReadVideoEx(KVIDEOFILEINFO* info, int frame, BITMAPINFOHEADER** dib, DWORD* position,
                      const BITMAPINFOHEADER* format, HANDLE reader);

// Ends a frame reader; answers non-zero when the handle was one.
BOOL kVideoReadVideoEnd(KVIDEOFILEINFO* info, HANDLE reader);

// What can be read of the file of `info` (filled by kVideoGetFileInfo):
// KVIDEO_MISC_FRAMES its frame count when its pictures can be decoded,
// KVIDEO_MISC_SAMPLES its sample count when its sound can; -1 otherwise.
constexpr int KVIDEO_MISC_FRAMES = 103;
constexpr int KVIDEO_MISC_SAMPLES = 104;
int kVideoGetMiscData(KVIDEOFILEINFO* info, int kind, int reserved1, int reserved2);

// 1 while the file of `info` still holds what the record says (format,
// frames and samples), else 0. The two other values are 0.
int kVideoCheckAndLink(int reserved, KVIDEOFILEINFO* info, int reserved2);

// Opens a sound reader on the file of `info` (filled by kVideoGetFileInfo):
// its sound track as interleaved PCM of the info's rate and channels, 8 bits
// unsigned when nBitsPerSample is 8, else 16 bits signed. 1 with the handle
// in state->hReader; 0 when the file has no readable sound. The sound of an
// MPEG program stream is read through the MPEG driver when it takes the file
// at the info's rate and channels; sample 0 is then the start of the
// picture, and the samples before the sound starts are silent.
int kVideoReadAudioBegin(KVIDEOFILEINFO* info, KVIDEOREADSTATE* state);
// Reads `count` sample frames from sample `first` into `data` (count x
// channels x bytes a sample); samples past the end of the track are
// silence. *got (may be null) receives the frames read from the file. 1
// when any was read, else 0.
int kVideoReadAudio(KVIDEOFILEINFO* info, DWORD first, DWORD count, void* data, DWORD* got, HANDLE reader);
BOOL kVideoReadAudioEnd(KVIDEOFILEINFO* info, HANDLE reader);

// The index of the format whose bit is `formatId`; -1 when none has it.
int kVideoGetFormatIndex(DWORD formatId);

// Completes a save record: checks its size and format index, fills the
// format's bit and every size, rate and sound field left 0 with its
// default. 1 when the record can be written, else 0 (3200 in the error
// record: a wrong size, format or frame size).
int kVideoGetSaveFileInfo(KVIDEOSAVEINFO* info);
// Releases what kVideoGetSaveFileInfo attached (nothing: the record stays
// readable); answers non-zero.
BOOL kVideoFreeSaveFileInfo(KVIDEOSAVEINFO* info);

// Puts what a file holds (filled by kVideoGetFileInfo) into a save record:
// its format, whether it has pictures and sound, the pictures' size, rate,
// depth and codec, the sound's rate, channels, bits and coding. Bit rates
// and the file name stay. 1, or 0 for a null record or one of another size.
int kVideoSetV2S(const KVIDEOFILEINFO* info, KVIDEOSAVEINFO* save);

// The settings of a save record that decide how its streams are coded, as a
// buffer to keep or compare. With a null buffer or a size of 0 the bytes it
// takes; else, when `size` is enough, the buffer filled and its bytes. 0 for
// a record that is not a save record or a buffer too small.
int kVideoSetSettingsBufFromSaveData(const KVIDEOSAVEINFO* info, void* buffer, int size);

// Answers of kVideoCompareVioSettings.
constexpr int KVIDEO_SETTINGS_SAME = 1;
// The format differs, or both the pictures' and the sound's coding do:
// nothing can be copied from one into the other.
constexpr int KVIDEO_SETTINGS_DIFFERENT = 2;
// The same but for frame rates at most KVIDEO_SETTINGS_RATE_TOLERANCE apart.
constexpr int KVIDEO_SETTINGS_NEAR = 4;
// The pictures' or the sound's coding differs, not both: the other stream
// can be copied.
constexpr int KVIDEO_SETTINGS_ONE_STREAM = 8;
// Frame rates (in thousandths) this close count as one.
constexpr DWORD KVIDEO_SETTINGS_RATE_TOLERANCE = 5;

// Compares two buffers of kVideoSetSettingsBufFromSaveData: one of the
// answers above, or 0 when either is not such a buffer. A codec, a sound
// coding or bits of 0 (any) match every value.
int kVideoCompareVioSettings(const void* first, const void* second);

// Scene detection. The threshold is the share of pixels (in percent) whose
// brightness must change from one frame to the next for a new scene to
// start; it is kept in the common ini file.
constexpr int KVIDEO_SCENE_DEFAULT_THRESHOLD = 40;
constexpr char KVIDEO_SCENE_SECTION[] = "K32_SCENE";
constexpr char KVIDEO_SCENE_KEY[] = "Threshold";

// The threshold in percent (1 to 99); the default when none is set.
int kVideoGetSceneThreshold();
// Keeps a threshold of 1 to 99 percent; FALSE for any other value or when
// the ini file cannot be written.
BOOL kVideoSetSceneThreshold(int percent);

// Starts a scan of the file of `info` (filled by kVideoGetFileInfo); 1 with
// the scan's handle in *handle, else 0 and the reason as the thread's last
// error (ERROR_NOT_SUPPORTED: no picture stream that can be decoded).
// `reserved` is 0.
int kVideoScanSceneBegin(KVIDEOFILEINFO* info, HANDLE* handle, int reserved);
// Examines frame `frame` (ask them in ascending order; an earlier frame
// starts again from the beginning). 1 when examined: *cut is non-zero when a
// new scene starts at that frame (the first frame examined always starts
// one), and *cutFrame (may be null) then holds the frame. 0 past the last
// frame, for an unknown handle or when the frame cannot be decoded.
int kVideoScanScene(KVIDEOFILEINFO* info, int frame, int* cut, HANDLE handle, int* cutFrame);
// Ends a scan; non-zero when the handle was one.
BOOL kVideoScanSceneEnd(KVIDEOFILEINFO* info, HANDLE handle);
// The scene options dialog (user-interface thread, module K32VIDEOUi): the
// threshold. Answers 1 when the user changed it, 0 otherwise.
int kVideoShowSceneOptionDB(HWND owner, KVIDEOFILEINFO* info, int reserved);

// The file information dialog (user-interface thread, module K32VIDEOUi):
// format, length, picture and sound of a record filled by kVideoGetFileInfo.
// 1 when shown, 0 for a record with neither picture nor sound.
int kVideoShowFileInfo(HWND owner, const KVIDEOFILEINFO* info);

// Playback in a child window of `video`, on the user-interface thread (the
// library loads its window module K32VIDEOUi for it). 1 with the player's
// handle when the file could be loaded; it then shows its first frame.
// While it plays, `notify` receives WM_COMMAND with KVIDEO_PLAY_NOTIFY_ID in
// the low word and KVIDEO_PLAY_STOPPED or KVIDEO_PLAY_LAST_FRAME in the high
// word. Positions count frames, or samples of a file without pictures.
constexpr WORD KVIDEO_PLAY_NOTIFY_ID = 34438;
constexpr WORD KVIDEO_PLAY_STOPPED = 4883;
constexpr WORD KVIDEO_PLAY_LAST_FRAME = 4884;
int kVideoPlayBeginEx(KVIDEOFILEINFO* info, HWND video, HWND notify, HANDLE* handle, int flags);
// Actions; 1 when done, 0 for an unknown handle or action:
//   KVIDEO_PLAY_PLAY      play from c up to b (a, the first frame, and b both
//                         0: the whole file)
//   KVIDEO_PLAY_STOP      stop or pause
//   KVIDEO_PLAY_SHOW      show frame a
//   KVIDEO_PLAY_POSITION  the position into the int at address a
//   KVIDEO_PLAY_REFRESH   redraw
//   KVIDEO_PLAY_MODE0     nothing to do here
//   KVIDEO_PLAY_START_AT  go to a after opening
//   KVIDEO_PLAY_AUDIO     sound on (a 1) or off (a 0)
constexpr int KVIDEO_PLAY_PLAY = 1;
constexpr int KVIDEO_PLAY_STOP = 2;
constexpr int KVIDEO_PLAY_SHOW = 4;
constexpr int KVIDEO_PLAY_POSITION = 5;
constexpr int KVIDEO_PLAY_REFRESH = 6;
constexpr int KVIDEO_PLAY_MODE0 = 8;
constexpr int KVIDEO_PLAY_START_AT = 10;
constexpr int KVIDEO_PLAY_AUDIO = 12;
int kVideoPlayAction(KVIDEOFILEINFO* info, int action, INT_PTR a, int b, int c, HANDLE handle);
// Ends a player; 1 when the handle was one.
int kVideoPlayEnd(KVIDEOFILEINFO* info, HANDLE handle);

// Writing a video whose pictures and sound a caller hands over.
// kVideoSaveVideo asks its callback, in this order: KVSAVE_PREPARE_VIDEO (when
// the record asks for pictures) and KVSAVE_PREPARE_SOUND (for sound),
// KVSAVE_COMPRESSED_OK, KVSAVE_VIDEO_COPY_OK and KVSAVE_SOUND_COPY_OK with 1,
// KVSAVE_START; then for each output frame KVSAVE_FRAME (parameter: the frame)
// and, after each frame written, KVSAVE_FRAME_DONE; the sound that belongs up
// to that frame with KVSAVE_SOUND (parameter: the first output sample, count:
// how many) and KVSAVE_SOUND_DONE (count: the samples written); last
// KVSAVE_END, then KVSAVE_FREE_VIDEO and KVSAVE_FREE_SOUND. A frame or sound
// request answers in *kind what *data points at: KVSAVE_DATA_DIB a packed DIB,
// KVSAVE_DATA_PCM 16-bit interleaved samples at the record's rate and channels,
// KVSAVE_DATA_SEGMENT a KVIDEOSEGMENT whose items the library reads from the
// file itself (pictures: frames first to end - 1 at their own rate; sound:
// from sample frame `first` of the file's own rate, as many output samples as
// were asked and then on until the segment ends). A picture segment handed
// for the first frame whose coded pictures fit the output as they stand is
// copied without decoding; its frames then count as written one by one and
// no further frame is asked for. Before the file's header is written, when
// no sound bit rate is asked for (dwAudioKbps 0 when the save is called),
// KVSAVE_SOUND_SEGMENT (parameter 0, count:
// the output's samples) asks whether the sound is a segment that may be
// copied: a segment with a path answers yes, and when the file's coded sound
// fits the output (container, rate, channels) its packets are copied, the
// KVSAVE_SOUND requests then only counting the samples. The callback answers 1 to go
// on, 0 to stop (the save ends cancelled, 5200 in the error record), -1 on a
// failure (recorded by the callback).
constexpr int KVSAVE_FRAME = 1;
constexpr int KVSAVE_SOUND = 2;
constexpr int KVSAVE_START = 5;
constexpr int KVSAVE_END = 6;
constexpr int KVSAVE_FRAME_DONE = 7;
constexpr int KVSAVE_SOUND_DONE = 8;
constexpr int KVSAVE_PREPARE_VIDEO = 9;
constexpr int KVSAVE_FREE_VIDEO = 10;
constexpr int KVSAVE_PREPARE_SOUND = 11;
constexpr int KVSAVE_FREE_SOUND = 12;
constexpr int KVSAVE_COMPRESSED_OK = 14;
constexpr int KVSAVE_VIDEO_COPY_OK = 15;
constexpr int KVSAVE_SOUND_COPY_OK = 16;
constexpr int KVSAVE_VIDEO_SEGMENT = 25;
constexpr int KVSAVE_SOUND_SEGMENT = 26;
constexpr int KVSAVE_DATA_DIB = 1;
constexpr int KVSAVE_DATA_SEGMENT = 2;
constexpr int KVSAVE_DATA_PCM = 3;
constexpr int KVIDEO_ERR_CANCELLED = 5200;

struct KVIDEOSEGMENT {
  DWORD first;              // 0
  DWORD end;                // 4: exclusive
  char szPath[260];         // 8: the file the items come from
  DWORD bSameSettings;      // 268: the caller found the output's settings the file's own
};
static_assert(offsetof(KVIDEOSEGMENT, szPath) == 8 && offsetof(KVIDEOSEGMENT, bSameSettings) == 268);

using KVIDEOSAVECALLBACK = int (*)(KVIDEOSAVEINFO* info, int command, int parameter, int count, void* extra,
                                   int* kind, void** data);

// The save dialog (user-interface thread, module K32VIDEOUi): the file and
// its format. Above 0 when the user chose a file: its path is at byte 76 of
// the save record and its format index at byte 348.
int kVideoGetSaveFileName(HWND owner, KVIDEOSAVEDLG* dialog);

// Writes the file of the record (completed by kVideoGetSaveFileInfo) from
// what `callback` hands over, under a temporary name beside it that is
// renamed into place only when the file is complete. 1 when written; 0 when
// cancelled or failed (the error record says which), nothing left behind.
int kVideoSaveVideo(HWND owner, KVIDEOSAVEINFO* info, KVIDEOSAVECALLBACK callback);
}
