// The save record of a video file to be written: its defaults and checks.

#include <cstring>

#include "Formats.h"
#include "K32VIDEO/K32Video.h"
#include "k32Comm/ErrorRecord.h"

namespace {

constexpr int kSaveSource = 7;

// Records the error and gives back 0, so that a check can record and return in one statement. Each
// check in this file passes its own place number, which tells them apart in the error record.
int Refuse(int place) {
  c32SetDLLErrInfo(nullptr, KVIDEO_ERR_ARGUMENT, KVIDEO_ERROR_MODULE, kSaveSource, place, 0);
  return 0;
}

// What kVideoSetSettingsBufFromSaveData writes: the coding of both streams.
struct SettingsBuf {
  // These two come first because AsSettings tests them before the rest is used. The fields are
  // filled by position in kVideoSetSettingsBufFromSaveData, so a change of order here must be made
  // there too.
  DWORD size;
  DWORD mark;
  DWORD formatIndex;
  DWORD video, width, height, rate, bits, compression, videoKbps;
  DWORD audio, sampleRate, channels, bitsPerSample, formatTag, audioKbps;
};
constexpr DWORD kSettingsMark = 0x54534B56;  // "VKST"

// Values of 0 (or all bits set) leave the choice to the writer: they match
// any other.
bool SameOrAny(DWORD a, DWORD b, DWORD any) { return a == b || a == 0 || b == 0 || a == any || b == any; }

// The result points into the caller's memory, not at a copy. A block that is not null must be
// readable at least as far as the mark.
const SettingsBuf* AsSettings(const void* p) {
  const auto* s = static_cast<const SettingsBuf*>(p);
  return s && s->size == sizeof(SettingsBuf) && s->mark == kSettingsMark ? s : nullptr;
}

}  // namespace

extern "C" {

int kVideoGetFormatIndex(DWORD formatId) {
  const int count = kVideoGetFileFmtNum();
  // Only a value with exactly one bit set can match: 4 gives index 2 if there are at least three
  // formats, while 0 and 6 give -1. The limit of 32 keeps the shift within the width of the
  // integer.
  for (int i = 0; i < count && i < 32; ++i)
    if (formatId == (1u << i)) return i;
  return -1;
}

// Completes the record in place, so a refusal can leave it partly filled in. After success
// dwAudioKbps is no longer 0, which is why kVideoSaveVideo notes whether a rate was asked for
// before it calls this.
int kVideoGetSaveFileInfo(KVIDEOSAVEINFO* info) {
  if (!info || info->dwSize != sizeof(KVIDEOSAVEINFO)) return Refuse(1);
  KVIDEOFORMATINFO format;
  if (!kVideoGetFormatInfo(int(info->nFormatIndex), &format)) return Refuse(2);
  if (!(format.dwFlags & KVF_VIDEO) && info->bVideo) return Refuse(3);
  if (std::memchr(info->szFileName, 0, sizeof info->szFileName) == nullptr) return Refuse(4);
  info->dwFormatBit = format.dwFormatBit;
  // Only a size with both sides 0 gets the default. 640 by 0 stays as it is and is refused below.
  if (info->nWidth == 0 && info->nHeight == 0) {
    info->nWidth = KVIDEO_SAVE_DEFAULT_WIDTH;
    info->nHeight = KVIDEO_SAVE_DEFAULT_HEIGHT;
  }
  // Encoders of 4:2:0 pictures want even sides.
  if (info->nWidth < 16 || info->nHeight < 16 || info->nWidth > KVIDEO_SAVE_MAX_SIDE ||
      info->nHeight > KVIDEO_SAVE_MAX_SIDE || (info->nWidth | info->nHeight) & 1)
    return Refuse(5);
  if (info->dwFrameRate == 0) info->dwFrameRate = KVIDEO_SAVE_DEFAULT_RATE;
  // The rate is in thousandths of a frame a second, so 25000 is 25 frames and the range runs from
  // 1 to 120.
  if (info->dwFrameRate < 1000 || info->dwFrameRate > 120000) return Refuse(6);
  if (info->wBitCount == 0) info->wBitCount = 24;
  // The order matters: quality picks the sample rate and channels, and the channels pick the bit
  // rate. All zeros become quality 3, 44100, 2 channels and 192; quality 1 alone gives 22050, 1
  // channel and 96.
  if (info->wAudioQuality == 0) info->wAudioQuality = 3;
  if (info->nSampleRate == 0) info->nSampleRate = info->wAudioQuality == 1 ? 22050 : 44100;
  if (info->nChannels == 0) info->nChannels = info->wAudioQuality >= 3 ? 2 : 1;
  if (info->dwAudioKbps == 0) info->dwAudioKbps = info->nChannels == 2 ? 192 : 96;
  if (info->nSampleRate < 8000 || info->nSampleRate > 96000 || info->nChannels > 2) return Refuse(7);
  return 1;
}

BOOL kVideoFreeSaveFileInfo(KVIDEOSAVEINFO* /*info*/) { return TRUE; }

// Fields of a stream the file lacks keep what the save record held before, and so do the name and
// bit rates. The copied values are not checked against the limits of kVideoGetSaveFileInfo.
int kVideoSetV2S(const KVIDEOFILEINFO* info, KVIDEOSAVEINFO* save) {
  if (!info || !save || save->dwSize != sizeof(KVIDEOSAVEINFO)) return Refuse(8);
  save->nFormatIndex = info->nFormatIndex;
  save->dwFormatBit = info->dwFormatKind;
  save->bVideo = info->bHasVideo ? 1 : 0;
  save->bAudio = info->bHasAudio ? 1 : 0;
  if (info->bHasVideo) {
    save->nWidth = info->nWidth;
    save->nHeight = info->nHeight;
    save->dwFrameRate = info->dwFrameRate;
    save->wBitCount = info->nBitsPerPixel;
    save->dwCompression = info->dwCompression;
  }
  if (info->bHasAudio) {
    save->nSampleRate = info->nSampleRate;
    save->nChannels = info->nChannels;
    save->wBitsPerSample = info->nBitsPerSample;
    save->wFormatTag = info->wFormatTag;
  }
  return 1;
}

int kVideoSetSettingsBufFromSaveData(const KVIDEOSAVEINFO* info, void* buffer, int size) {
  if (!info || info->dwSize != sizeof(KVIDEOSAVEINFO)) return Refuse(9);
  constexpr int kSize = int(sizeof(SettingsBuf));
  // A call without a buffer asks for the size needed. A negative size with a buffer falls through
  // to the refusal below.
  if (!buffer || size == 0) return kSize;
  if (size < kSize) return Refuse(10);
  const SettingsBuf s{sizeof(SettingsBuf),  kSettingsMark,       info->nFormatIndex, info->bVideo,
                      info->nWidth,         info->nHeight,       info->dwFrameRate,  info->wBitCount,
                      info->dwCompression,  info->dwVideoKbps,   info->bAudio,       info->nSampleRate,
                      info->nChannels,      info->wBitsPerSample, info->wFormatTag,  info->dwAudioKbps};
  std::memcpy(buffer, &s, sizeof s);
  return kSize;
}

int kVideoCompareVioSettings(const void* first, const void* second) {
  const SettingsBuf* a = AsSettings(first);
  const SettingsBuf* b = AsSettings(second);
  if (!a || !b) return Refuse(11);
  if (a->formatIndex != b->formatIndex) return KVIDEO_SETTINGS_DIFFERENT;
  // The values are unsigned, so the smaller is taken from the larger to keep the difference from
  // wrapping.
  const DWORD gap = a->rate > b->rate ? a->rate - b->rate : b->rate - a->rate;
  // Two records that both lack a stream agree on it. Two silent ones that differ only in width
  // therefore end as KVIDEO_SETTINGS_ONE_STREAM, not as different.
  bool pictures = (a->video != 0) == (b->video != 0);
  if (pictures && a->video)
    pictures = a->width == b->width && a->height == b->height && a->bits == b->bits &&
               SameOrAny(KVideoFoldFourCC(a->compression), KVideoFoldFourCC(b->compression), 0xFFFFFFFF) &&
               a->videoKbps == b->videoKbps &&
               gap <= KVIDEO_SETTINGS_RATE_TOLERANCE;
  bool sound = (a->audio != 0) == (b->audio != 0);
  if (sound && a->audio)
    sound = a->sampleRate == b->sampleRate && a->channels == b->channels &&
            SameOrAny(a->bitsPerSample, b->bitsPerSample, 0) && SameOrAny(a->formatTag, b->formatTag, 0xFFFF) &&
            a->audioKbps == b->audioKbps;
  if (!pictures && !sound) return KVIDEO_SETTINGS_DIFFERENT;
  if (!pictures || !sound) return KVIDEO_SETTINGS_ONE_STREAM;
  // A rate gap that gets this far is within the tolerance, and it counts only when there are
  // pictures.
  return a->video && gap != 0 ? KVIDEO_SETTINGS_NEAR : KVIDEO_SETTINGS_SAME;
}
}
