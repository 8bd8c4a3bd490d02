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
// KVIDEOFILEINFO::dwFrameRate counts the frames of this many seconds.
constexpr DWORD KVIDEO_FRAME_RATE_SCALE = 1000;

// KVIDEOFILEINFO::wFormatTag of the common sound codings.
constexpr WORD KVIDEO_WAVE_FORMAT_PCM = 1;
constexpr WORD KVIDEO_WAVE_FORMAT_IEEE_FLOAT = 3;
constexpr WORD KVIDEO_WAVE_FORMAT_MPEGLAYER3 = 0x55;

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
int kVideoGetFileInfo(KVIDEOFILEINFO* info);

// Frees what kVideoGetFileInfo attached to the record (nothing is attached:
// the record stays readable); answers non-zero.
BOOL kVideoFreeFileInfo(KVIDEOFILEINFO* info);

// Opens a frame reader on the file of `info` (filled by kVideoGetFileInfo).
// `mode` and `format` are accepted and not used. Answers 1 with the reader's
// handle in state->hReader, 0 when the file has no readable video.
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

// Ends a frame reader; answers non-zero when the handle was one.
BOOL kVideoReadVideoEnd(KVIDEOFILEINFO* info, HANDLE reader);
}
