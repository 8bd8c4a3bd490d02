// What the registration keeps of a title or menu: its kind, its stream
// attributes (from the probed media or the record), its weight in progress,
// its commands and chapters, and what the menu VOB binding takes.
#include "kdvdrec/recorder/TitleBuilders.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>

#include "kdvdrec/media/KdvdResult.h"
#include "kdvdrec/recorder/RecorderResult.h"

namespace kdvdrec {
namespace {

constexpr std::uint32_t kUnitsPerPicture = 100;

enum AudioCodec { kCodecLpcm = 1, kCodecMpeg = 2, kCodecAc3 = 3, kCodecDts = 4 };

void VideoAttrs(StreamAttrSet& attrs, const MediaInfo& info, std::uint8_t callerBits, std::uint8_t displayMode) {
  const bool pal = info.frameRate == 25000;
  attrs.defined = true;
  attrs.video = true;
  attrs.standard = pal ? 1 : 0;
  std::uint8_t byte0 = info.videoCoding == 2 ? 0x40 : 0x00;
  if (pal) byte0 |= 0x10;
  if (info.aspect == 3) byte0 |= 0x0C;  // 16:9
  byte0 |= displayMode & 0x03;
  const int fullHeight = pal ? 576 : 480;
  std::uint8_t resolution = 0;
  if (info.width == 704) resolution = 1;
  if (info.width == 352) resolution = info.height >= fullHeight ? 2 : 3;
  attrs.video0 = byte0;
  attrs.video1 = static_cast<std::uint8_t>((callerBits & 0xC7) | (resolution << 3));
}

AttrAudioSlot AudioSlot(const MediaAudioEntry& entry, std::uint16_t language, std::uint8_t codeExtension) {
  AttrAudioSlot slot;
  std::uint8_t mode = 0, quant = 3;
  switch (entry.codec) {
    case kCodecMpeg: mode = 2; quant = 0; break;
    case kCodecLpcm: mode = 4; quant = static_cast<std::uint8_t>(entry.bitsPerSample == 24 ? 2 : entry.bitsPerSample == 20 ? 1 : 0); break;
    case kCodecDts: mode = 6; break;
    default: mode = 0; break;
  }
  slot.attr0 = static_cast<std::uint8_t>(mode << 5);
  if (language != 0) slot.attr0 |= 0x04;  // language given
  const std::uint8_t rate = entry.sampleRate == 96000 ? 1 : 0;
  const std::uint8_t channels = static_cast<std::uint8_t>((entry.channels > 0 ? entry.channels - 1 : 1) & 0x07);
  slot.attr1 = static_cast<std::uint8_t>((quant << 6) | (rate << 4) | channels);
  slot.language = language;
  slot.codeExtension = codeExtension;
  slot.used = true;
  return slot;
}

void AudioAttrs(StreamAttrSet& attrs, const MediaInfo& info, std::uint16_t language, std::uint8_t codeExtension) {
  const int count = info.audioCount < 0 ? 0 : (info.audioCount > kAudioSlots ? kAudioSlots : info.audioCount);
  for (int i = 0; i < count; ++i) attrs.audio[static_cast<std::size_t>(i)] = AudioSlot(info.audio[i], language, codeExtension);
}

void CopyCommands(KdvdAuthTitle& title, std::uint32_t pre, std::uint32_t post, std::uint32_t cell,
                  const KdvdCommand* commands) {
  title.commands.Assign(pre, post, cell, commands);
}

void CopyChapters(KdvdAuthTitle& title, std::uint32_t count, const KdvdChapterEntry* chapters) {
  if (chapters == nullptr) return;
  title.chapters.assign(chapters, chapters + count);
  for (const KdvdChapterEntry& entry : title.chapters) {
    title.area.chapterFrames.push_back(entry.entryFrame);
    title.area.chapterCommands.push_back(entry.cellCommand);
  }
}

}  // namespace

HRESULT BuildVideoTitle(const KdvdVideoTitleRecord* record, std::unique_ptr<KdvdAuthTitle>* title) {
  if (record == nullptr || title == nullptr || record->paths == nullptr) return E_INVALIDARG;
  if (record->chapterCount > kMaxChapterEntries) return KDVD_E_CHAPTERS;
  MediaInfo info{};
  if (HRESULT hr = ProbeMediaFile(record->paths, 0, &info); FAILED(hr)) return hr;
  if (info.videoCoding == 0) return KDVD_E_NOVIDEOFOUND;
  auto built = std::unique_ptr<KdvdAuthTitle>(new (std::nothrow) KdvdAuthTitle);
  if (built == nullptr) return E_OUTOFMEMORY;
  built->kind = kTitleVideo;
  VideoAttrs(built->attrs, info, record->videoBits, record->wideDisplayMode);
  AudioAttrs(built->attrs, info, record->audioLanguage, record->audioCodeExtension);
  built->area.kind = kTitleVideo;
  built->area.pal = built->attrs.standard == 1;
  // A title's weight in the progress follows its size.
  const std::uint32_t kbits = info.bitRate > 0 ? static_cast<std::uint32_t>(info.bitRate / 1000) : 1;
  built->area.units = kbits;
  built->media = info;
  const char* end = record->paths;
  for (std::uint16_t f = 0; f < std::max<std::uint16_t>(record->fileCount, 1); ++f) end += std::strlen(end) + 1;
  built->videoPaths.assign(record->paths, end);
  built->fileCount = std::max<int>(record->fileCount, 1);
  if (record->audioPath) {
    // A separate audio file stands in for the streams of the video file.
    built->audioPath = record->audioPath;
    MediaInfo audio{};
    ProbeMediaFile(record->audioPath, 0, &audio);
    if (audio.audioCount <= 0) return KDVD_E_AUDIOFORMAT;
    built->attrs.audio = {};
    built->attrs.audio[0] = AudioSlot(audio.audio[0], record->audioLanguage, record->audioCodeExtension);
  }
  std::uint64_t bytes = 0;
  for (const char* p = record->paths; p < end; p += std::strlen(p) + 1) {
    std::error_code error;
    bytes += std::filesystem::file_size(p, error);
  }
  if (!built->audioPath.empty()) {
    std::error_code error;
    bytes += std::filesystem::file_size(built->audioPath, error);
  }
  // Room for the multiplexer's packs around the material.
  built->area.estimatedSectors = static_cast<std::uint32_t>(bytes / 2048 + bytes / 2048 / 8 + 1024);
  CopyCommands(*built, record->preCommandCount, record->postCommandCount, record->cellCommandCount, record->commands);
  CopyChapters(*built, record->chapterCount, record->chapters);
  *title = std::move(built);
  return S_OK;
}

HRESULT BuildStillTitle(const KdvdPhotoTitleRecord* record, std::unique_ptr<KdvdAuthTitle>* title) {
  if (record == nullptr || title == nullptr || record->slides == nullptr) return E_INVALIDARG;
  int slides = 0;
  if (HRESULT hr = record->slides->GetSlideCount(&slides); FAILED(hr)) return hr;
  if (slides <= 0) return E_INVALIDARG;
  auto built = std::unique_ptr<KdvdAuthTitle>(new (std::nothrow) KdvdAuthTitle);
  if (built == nullptr) return E_OUTOFMEMORY;
  const bool pal = record->pal != 0;
  built->kind = kTitleStill;
  built->attrs.defined = true;
  built->attrs.video = true;
  built->attrs.standard = pal ? 1 : 0;
  built->attrs.video0 = static_cast<std::uint8_t>(0x40 | (pal ? 0x10 : 0x00));
  built->attrs.video1 = static_cast<std::uint8_t>(record->videoBits & 0xC7);
  built->area.kind = kTitleStill;
  built->area.pal = pal;
  built->area.units = static_cast<std::uint32_t>(slides) * kUnitsPerPicture;
  built->source = std::shared_ptr<void>(record->slides, [](void* p) { static_cast<IKdvdSlideProvider*>(p)->Release(); });
  record->slides->AddRef();
  CopyCommands(*built, record->preCommandCount, record->postCommandCount, record->cellCommandCount, record->commands);
  *title = std::move(built);
  return S_OK;
}

HRESULT BuildRecordedTitle(const KdvdCaptureRecord* record, const MediaInfo& info,
                           std::unique_ptr<KdvdAuthTitle>* title) {
  if (title == nullptr) return E_INVALIDARG;
  auto built = std::unique_ptr<KdvdAuthTitle>(new (std::nothrow) KdvdAuthTitle);
  if (built == nullptr) return E_OUTOFMEMORY;
  built->kind = kTitleRecorded;
  VideoAttrs(built->attrs, info, record ? record->videoBits : 0, record ? record->wideDisplayMode : 0);
  AudioAttrs(built->attrs, info, record ? record->audioLanguage : 0, record ? record->audioCodeExtension : 0);
  built->area.kind = kTitleRecorded;
  built->area.pal = built->attrs.standard == 1;
  if (record) {
    CopyCommands(*built, record->preCommandCount, record->postCommandCount, record->cellCommandCount,
                 record->commands);
  }
  *title = std::move(built);
  return S_OK;
}

HRESULT BuildMenu(const KdvdMenuRecord* record, std::unique_ptr<KdvdAuthTitle>* menu) {
  if (record == nullptr || menu == nullptr) return E_INVALIDARG;
  auto built = std::unique_ptr<KdvdAuthTitle>(new (std::nothrow) KdvdAuthTitle);
  if (built == nullptr) return E_OUTOFMEMORY;
  built->kind = record->videoPath ? kMenuMotion : record->backgroundPath ? kMenuStill : kMenuCommandsOnly;
  built->menuFlags = record->flags;
  CopyCommands(*built, record->preCommandCount, record->postCommandCount, record->cellCommandCount, record->commands);
  if (record->buttons && record->buttonCount > 0) {
    built->buttons.assign(record->buttons, record->buttons + record->buttonCount);
  }
  if (built->kind != kMenuCommandsOnly) {
    built->attrs.defined = true;
    built->attrs.video = true;
    built->attrs.group = record->flags;
    built->bind.kind = static_cast<int>(built->kind);
    built->bind.background = record->videoPath ? record->videoPath : record->backgroundPath;
    if (record->maskPath) built->bind.mask = record->maskPath;
    built->bind.stillDuration = record->stillSeconds;
    built->bind.secondStill = record->stillValue2;
    built->bind.highlightDelay = static_cast<int>(record->highlightDelay);
    built->bind.units = static_cast<int>(kUnitsPerPicture);
  }
  *menu = std::move(built);
  return S_OK;
}

}  // namespace kdvdrec
