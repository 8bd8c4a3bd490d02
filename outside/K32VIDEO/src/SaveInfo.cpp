// The save record of a video file to be written: its defaults and checks.

#include <cstring>

#include "Formats.h"
#include "K32VIDEO/K32Video.h"
#include "k32Comm/ErrorRecord.h"

namespace {

constexpr int kSaveSource = 7;

int Refuse(int place) {
  c32SetDLLErrInfo(nullptr, KVIDEO_ERR_ARGUMENT, KVIDEO_ERROR_MODULE, kSaveSource, place, 0);
  return 0;
}

}  // namespace

extern "C" {

int kVideoGetFormatIndex(DWORD formatId) {
  const int count = kVideoGetFileFmtNum();
  for (int i = 0; i < count && i < 32; ++i)
    if (formatId == (1u << i)) return i;
  return -1;
}

int kVideoGetSaveFileInfo(KVIDEOSAVEINFO* info) {
  if (!info || info->dwSize != sizeof(KVIDEOSAVEINFO)) return Refuse(1);
  KVIDEOFORMATINFO format;
  if (!kVideoGetFormatInfo(int(info->nFormatIndex), &format)) return Refuse(2);
  if (!(format.dwFlags & KVF_VIDEO) && info->bVideo) return Refuse(3);
  if (std::memchr(info->szFileName, 0, sizeof info->szFileName) == nullptr) return Refuse(4);
  info->dwFormatBit = format.dwFormatBit;
  if (info->nWidth == 0 && info->nHeight == 0) {
    info->nWidth = KVIDEO_SAVE_DEFAULT_WIDTH;
    info->nHeight = KVIDEO_SAVE_DEFAULT_HEIGHT;
  }
  // Encoders of 4:2:0 pictures want even sides.
  if (info->nWidth < 16 || info->nHeight < 16 || info->nWidth > KVIDEO_SAVE_MAX_SIDE ||
      info->nHeight > KVIDEO_SAVE_MAX_SIDE || (info->nWidth | info->nHeight) & 1)
    return Refuse(5);
  if (info->dwFrameRate == 0) info->dwFrameRate = KVIDEO_SAVE_DEFAULT_RATE;
  if (info->dwFrameRate < 1000 || info->dwFrameRate > 120000) return Refuse(6);
  if (info->wBitCount == 0) info->wBitCount = 24;
  if (info->wAudioQuality == 0) info->wAudioQuality = 3;
  if (info->nSampleRate == 0) info->nSampleRate = info->wAudioQuality == 1 ? 22050 : 44100;
  if (info->nChannels == 0) info->nChannels = info->wAudioQuality >= 3 ? 2 : 1;
  if (info->dwAudioKbps == 0) info->dwAudioKbps = info->nChannels == 2 ? 192 : 96;
  if (info->nSampleRate < 8000 || info->nSampleRate > 96000 || info->nChannels > 2) return Refuse(7);
  return 1;
}

BOOL kVideoFreeSaveFileInfo(KVIDEOSAVEINFO* /*info*/) { return TRUE; }
}
