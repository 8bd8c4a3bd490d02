/*
 * Fills the description of one title or menu from a video file set, slides, a capture, a title of
 * the opened disc, a cell range or a menu record. Every builder clears the object first, then
 * settles the video attribute bytes where it has a picture, and passes audio, subpictures,
 * commands, chapters and extra data through shared setters. The order matters, because the
 * subpicture mapping reads the first video byte. A builder that fails returns at once with ready
 * still false, and what it had filled stays until the next clearing. Slide and subpicture
 * providers are held as counted references, which clearing gives back.
 */
#include "kdvdrec/titles/TitleObject.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include "kdvdrec/area/DiscReader.h"
#include "kdvdrec/area/KdvdTitleWriter.h"
#include "kdvdrec/image/KFile.h"
#include "kdvdrec/media/AudioDetect.h"
#include "kdvdrec/media/KdvdResult.h"
#include "platform/ByteOrder.h"
#include "platform/RegularFile.h"

namespace kdvdrec {
namespace {

// Entries are 0x00YYCrCb: 0x108080 is luma 16 with neutral chroma, so black, and 0xEB8080 is luma
// 235, so white. Entries that AddColour does not reach keep these values.
constexpr std::uint32_t kDefaultPalette[16] = {
    0x108080, 0xB48080, 0x7D8080, 0xEB8080, 0x51F05A, 0x902235, 0x286DF0, 0xCA4892,
    0xAAAEA4, 0xDE8948, 0xAEB76D, 0x49A6DC, 0x616389, 0x98BC51, 0x37B389, 0x718947,
};
constexpr int kAspectWide = 3;
// In sectors. It serves still menus, and moving ones whose file size can't be read or is under one
// sector.
constexpr std::uint32_t kMenuSizeEstimate = 50;
constexpr std::uint32_t kSlideSizeEstimate = 100;

KdvdDateRecord DateOf(const KFileTime& t) {
  KdvdDateRecord d{};
  d.valid = t.valid ? 1 : 0;
  d.year = t.year;
  d.month = static_cast<std::uint8_t>(t.month);
  d.day = static_cast<std::uint8_t>(t.day);
  d.weekday = static_cast<std::uint8_t>(t.dayOfWeek);
  d.hour = static_cast<std::uint8_t>(t.hour);
  d.minute = static_cast<std::uint8_t>(t.minute);
  d.second = static_cast<std::uint8_t>(t.second);
  d.zoneMinutes = t.utcOffsetMinutes;
  d.daylight = t.daylight;
  return d;
}

KdvdDateRecord FileDate(const std::string& path) {
  KFileTime time;
  // A file whose information can't be read gets the current time, so a missing date does not stop
  // the title.
  if (FAILED(GetFileInfoA(path, nullptr, &time, nullptr))) return DateOf(NowTime());
  return DateOf(time);
}

// The names of a NUL-separated list of `count` paths.
std::vector<std::string> SplitPaths(const char* list, int count) {
  std::vector<std::string> out;
  if (!list) return out;
  // A count below 1 is read as 1, so a record without a count still yields its first path. The
  // count is tested before the list is read: a plain string with one NUL is enough for a count of
  // 1. An empty name ends the list early.
  for (int i = 0; i < std::max(count, 1) && *list; ++i) {
    out.emplace_back(list);
    list += out.back().size() + 1;
  }
  return out;
}

KdvdDateRecord DateOf(const RmDate& t) {
  KdvdDateRecord d{};
  // An invalid date comes back with all fields zero, while the overload for KFileTime copies the
  // fields even when the time is not valid.
  if (!t.valid) return d;
  d.valid = 1;
  d.year = static_cast<std::uint16_t>(t.year);
  d.month = static_cast<std::uint8_t>(t.month);
  d.day = static_cast<std::uint8_t>(t.day);
  d.weekday = static_cast<std::uint8_t>(t.dayOfWeek);
  d.hour = static_cast<std::uint8_t>(t.hour);
  d.minute = static_cast<std::uint8_t>(t.minute);
  d.second = static_cast<std::uint8_t>(t.second);
  d.zoneMinutes = t.utcOffsetMinutes;
  d.daylight = t.daylight ? 1 : 0;
  return d;
}

// The codec of a DVD audio attribute's coding mode (bits 7-5).
std::uint8_t CodecOfCoding(std::uint8_t attr0) {
  // The numbers returned are those CodingBits tests, so the two functions must stay in step. For
  // 0x80 the shift gives 4, linear PCM. Modes 1 and 5 also end in the default branch.
  switch (attr0 >> 5) {
    case 0: return kCodecAc3;
    case 2:
    case 3: return kCodecMpeg;
    case 4: return kCodecLpcm;
    case 6: return 4;  // DTS
    default: return 5;  // SDDS
  }
}

// Three codec numbers count as linear PCM, and all of them get coding 0x80 in CodingBits.
bool IsLpcm(int codec) { return codec == kCodecLpcm || codec == kCodecWav || codec == 11; }

// Coding and quantisation bits of attribute bytes 0 and 1 by codec.
void CodingBits(const MediaAudioEntry& e, std::uint8_t* a0, std::uint8_t* a1) {
  *a0 = 0;
  *a1 = 0;
  // For linear PCM the top bits of byte 1 carry the sample depth: 0x40 for 20 bits, 0x80 for 24,
  // and 0x00 for 16 or any other depth. A codec that no branch names leaves both bytes zero.
  if (IsLpcm(e.codec)) {
    *a0 = 0x80;
    *a1 = e.bitsPerSample == 20 ? 0x40 : e.bitsPerSample == 24 ? 0x80 : 0x00;
  } else if (e.codec == kCodecMpeg) {
    *a0 = 0x40;
  } else if (e.codec == kCodecAc3) {
    *a1 = 0xC0;
  } else if (e.codec == 4) {  // DTS
    *a0 = 0xC0;
    *a1 = 0xC0;
  } else if (e.codec == 5) {  // SDDS
    *a0 = 0xE0;
    *a1 = 0xC0;
  }
}

// Display modes that the video's display bits allow besides 4:3 or wide:
// bit 0 set forbids letterbox, bit 1 set forbids pan-scan.
std::array<std::uint8_t, 4> MapStream(const std::array<std::uint8_t, 4>& given, std::uint8_t video0) {
  std::array<std::uint8_t, 4> out{kStreamUnavailable, kStreamUnavailable, kStreamUnavailable, kStreamUnavailable};
  // Both aspect bits set mean 16:9. With 0x4E, bit 1 is set and bit 0 clear, so the wide and
  // letterbox entries are taken over and pan-scan stays unavailable. Anything else is handled as
  // 4:3 and keeps only the first entry.
  if ((video0 & 0x0C) == 0x0C) {
    out[1] = given[1];
    if (!(video0 & 0x01)) out[2] = given[2];
    if (!(video0 & 0x02)) out[3] = given[3];
  } else {
    out[0] = given[0];
  }
  return out;
}

// Writes the most significant byte first, whatever the byte order of the machine: 20535 is 0x5037
// and becomes 00 00 50 37.
void Put32Be(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

}  // namespace

// Converts with the BT.601 coefficients scaled by 1000, in integers, to luma 16 to 235 and chroma
// 16 to 240. Division cuts towards zero. Pure red gives Y 65 + 16 = 81, Cr 112 + 128 = 240 and Cb
// -37 + 128 = 91, so 0x51F05B.
std::uint32_t PaletteEntryOf(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const int y = (65481 * r + 128553 * g + 24966 * b) / 255000 + 16;
  const int cr = (112000 * r - 93856 * g - 18144 * b) / 255000 + 128;
  const int cb = (112000 * b - 74144 * g - 37856 * r) / 255000 + 128;
  return static_cast<std::uint32_t>(y) << 16 | static_cast<std::uint32_t>(cr) << 8 | static_cast<std::uint32_t>(cb);
}

TitleObject::~TitleObject() { Clear(); }

// Returns the object to its default state. Every builder starts here and the destructor ends here,
// so a reference taken by a builder that failed halfway is given back too.
void TitleObject::Clear() {
  // The entries hold raw pointers, so the references must be released before the vector is emptied
  // further down.
  for (TitleSubpictureSource& s : subpictureSources)
    if (s.provider) s.provider->Release();
  if (slides) slides->Release();
  slides = nullptr;
  ready = false;
  reservedFlag = 0;
  video = {};
  audio.clear();
  subpictureControls.clear();
  menuFlags = 0;
  pal = false;
  sourceTitle = 0;
  sourcePaths.clear();
  maskPath.clear();
  sizeEstimate = 0;
  firstCell = 0;
  lastCell = 0;
  firstVideoPts = firstVideoDts = -1;
  ResetPalette();
  preCount = postCount = cellCount = 0;
  commands.clear();
  chapters.clear();
  subpictureSources.clear();
  stillDuration = stillValue2 = 0;
  highlightDelay = 0;
  highlight.clear();
  extra = {};
  kind = TitleKind::CellRange;
}

void TitleObject::ResetPalette() {
  std::copy(std::begin(kDefaultPalette), std::end(kDefaultPalette), palette.begin());
  // The fill position goes back as well, so the next AddColour writes entry 0 again.
  paletteFill = 0;
}

int TitleObject::AddColour(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const int index = paletteFill;
  palette[static_cast<std::size_t>(index)] = PaletteEntryOf(r, g, b);
  // The position stops at 15, which keeps the index inside the palette. The sixteenth colour goes
  // to entry 15, and each later one replaces it and gets 15 as its answer.
  if (paletteFill < 15) ++paletteFill;
  return index;
}

// Builds the two DVD video attribute bytes from a probed file. It must run before SetSubpictures,
// which chooses display modes by video[0]. A source that is not marked DVD compliant is refused
// before any field changes.
HRESULT TitleObject::SetVideoAttributes(const MediaInfo& info, std::uint8_t callerBits, std::uint8_t wideMode,
                                        bool menu) {
  if (!(info.videoFlags & kComplyDvd)) return KDVD_E_NOVIDEO;
  std::uint8_t a0 = info.videoCoding == 2 ? 0x40 : 0x00;
  // The rate is in thousandths of a frame, so 25000 is 25 frames a second.
  pal = info.frameRate == 25000;
  if (pal) a0 |= 0x10;
  if (info.aspect == kAspectWide) {
    a0 |= 0x0C;
    // Turns the mode into the two forbidding bits: 0 gives 2 (no pan-scan), 1 gives 1 (no
    // letterbox), 2 gives 0 (both allowed) and 3 gives 3 (neither). A wide menu skips this and
    // allows both.
    if (!menu) a0 |= static_cast<std::uint8_t>((-static_cast<int>(wideMode) - 2) & 3);
  } else {
    // For 4:3 both bits are set. FromDiscTitle does the same for kept titles, so their first bytes
    // can be equal.
    a0 |= 0x03;
  }
  std::uint8_t a1 = menu ? 0 : static_cast<std::uint8_t>(callerBits & kVideoBitsMask);
  // Bits 3 and up hold the resolution: 704 wide gives 0x08, 352 by 240 gives 0x18 and 352 by 576
  // gives 0x10. Any other width adds nothing, which stands for the full 720.
  if (info.width == 704) {
    a1 |= 1 << 3;
  } else if (info.width == 352) {
    a1 |= (info.height <= 300 ? 3 : 2) << 3;
  }
  video = {a0, a1};
  firstVideoPts = info.firstVideoPts;
  firstVideoDts = info.firstVideoDts;
  return S_OK;
}

// Picks one stream of a probed file and appends it. All checks come before the push, so a refused
// stream leaves the audio list as it was.
HRESULT TitleObject::AddAudioStream(const MediaInfo& info, const std::string& path, bool ownFile,
                                    std::uint16_t language, std::uint8_t codeExtension, std::uint8_t flags,
                                    const KdvdAudioRecord* record) {
  if (audio.size() >= kTitleMaxAudio) return E_INVALIDARG;
  if (record && record->channelAssignment > kAudioMaxChannelAssignment) return E_INVALIDARG;
  const int count = std::clamp(info.audioCount, 0, 8);
  int index = -1;
  if (flags & kAudioFlagStreamIndex) {
    const int wanted = flags & kAudioFlagStreamMask;
    // A stream asked for by number must exist and comply. No other stream is taken in its place,
    // and the caller gets KDVD_E_AUDIOFORMAT.
    if (wanted < count && (info.audio[wanted].flags & kComplyDvd)) index = wanted;
  } else {
    for (int i = 0; i < count && index < 0; ++i)
      if (info.audio[i].flags & kComplyDvd) index = i;
  }
  if (index < 0) return KDVD_E_AUDIOFORMAT;
  const MediaAudioEntry& e = info.audio[index];
  TitleAudioEntry s;
  // An empty path marks a stream that lies in the title's own file, and only such a stream keeps
  // its start time. For a separate file the start stays -1.
  s.path = ownFile ? std::string() : path;
  s.codec = static_cast<std::uint8_t>(e.codec);
  s.bitRate = e.bitRate;
  s.startPts = ownFile ? e.firstPts : -1;
  s.selector = static_cast<std::uint8_t>(8 + index);
  s.language = language;
  s.codeExtension = codeExtension;
  CodingBits(e, &s.attr0, &s.attr1);
  // The language type from the flags lands from bit 2 upwards, below the multichannel bit and the
  // coding. Bits 0 and 1 are left for the application mode, which only a record supplies.
  s.attr0 |= static_cast<std::uint8_t>((flags & kAudioFlagMultichannel) | ((flags >> kAudioFlagLanguageTypeShift) << 2));
  if (e.sampleRate == 96000) s.attr1 |= 0x10;
  // The field holds the channel count minus one: six channels give 5. A count of 0 is raised to 0
  // here and does not become -1, which would set all three bits.
  s.attr1 |= static_cast<std::uint8_t>(std::max(e.channels - 1, 0) & 7);
  if (record) {
    s.attr0 |= record->applicationMode & 3;
    s.word = record->word;
    s.carried = record->carried;
    s.repeatCount = record->repeatCount == kAudioRepeatEndless ? kRepeatEndless : record->repeatCount;
    // The record counts from 1 and uses 0 for no assignment; the entry counts from 0 and uses -1.
    // So 0 becomes -1 and 1 becomes 0.
    s.channelAssignment = record->channelAssignment == 0 ? -1 : record->channelAssignment - 1;
  }
  // The list size before the push is the stream's position from 0. FromCapture may overwrite it
  // afterwards.
  s.streamNumber = static_cast<std::int32_t>(audio.size());
  audio.push_back(s);
  return S_OK;
}

HRESULT TitleObject::AddTitleAudio(const char* audioPath, std::uint16_t language, std::uint8_t codeExtension,
                                   std::uint8_t flags, std::uint8_t recordCount, const KdvdAudioRecord* records,
                                   const std::string& videoPath, const MediaInfo* videoInfo) {
  // Audio records take precedence: when there are any, the single audio path, language and flags
  // are not looked at.
  if (recordCount > 0) {
    if (!records || recordCount > kTitleMaxAudio) return E_INVALIDARG;
    // Remembers the file probed last, so that neighbouring records naming the same file share one
    // probe. Only the latest result is kept.
    std::string probed;
    MediaInfo info{};
    for (int i = 0; i < recordCount; ++i) {
      const KdvdAudioRecord& r = records[i];
      // A record without a path is passed over without an error and takes up no stream number.
      if (!r.path || !*r.path) continue;
      const bool own = !videoPath.empty() && videoPath == r.path;
      if (own && videoInfo) {
        info = *videoInfo;
        probed = r.path;
      } else if (probed != r.path) {
        if (HRESULT hr = ProbeMediaFile(r.path, 0, &info); FAILED(hr)) return hr;
        probed = r.path;
      }
      if (HRESULT hr = AddAudioStream(info, r.path, own, r.language, r.codeExtension, r.flags, &r); FAILED(hr))
        return hr;
    }
    return S_OK;
  }
  const bool separate = audioPath && *audioPath;
  // The no-audio flag only silences the title's own file. A separate audio path is still used when
  // both are given.
  if (!separate && (flags & kAudioFlagNoAudio)) return S_OK;
  if (!separate && videoPath.empty()) return S_OK;
  MediaInfo info{};
  if (separate) {
    if (HRESULT hr = ProbeMediaFile(audioPath, 0, &info); FAILED(hr)) return hr;
  } else if (videoInfo) {
    info = *videoInfo;
  } else if (HRESULT hr = ProbeMediaFile(videoPath.c_str(), 0, &info); FAILED(hr)) {
    return hr;
  }
  // A file with no audio at all makes a silent title. Streams that exist but do not comply still
  // end in an error from AddAudioStream, and so does a record naming a file without audio.
  if (info.audioCount <= 0) return S_OK;
  // An audio path equal to the video path counts as the title's own file, so the stream's start
  // time is kept.
  const bool own = !separate || videoPath == audioPath;
  return AddAudioStream(info, separate ? audioPath : videoPath, own, language, codeExtension, flags, nullptr);
}

HRESULT TitleObject::SetExtra(const KdvdExtraData* data, const KdvdDateRecord& fallback) {
  extra = {};
  // The fallback date stands unless the caller's data brings one. It is set before the null test,
  // so a title without extra data has a date too.
  extra.date = fallback;
  if (!data) return S_OK;
  // The two limits differ: block 1 may be exactly its maximum, while block 2 must stay below its
  // limit. FromDiscTitle cuts the recording's texts by the same rule.
  if (data->block1Length > kExtraBlock1Max || data->block2Length >= kExtraBlock2Limit) return E_INVALIDARG;
  if ((data->block1Length && !data->block1) || (data->block2Length && !data->block2)) return E_INVALIDARG;
  std::copy(std::begin(data->words), std::end(data->words), extra.words.begin());
  if (data->date) extra.date = *data->date;
  extra.block1.assign(data->block1, data->block1 + data->block1Length);
  extra.block2.assign(data->block2, data->block2 + data->block2Length);
  extra.flag = data->flag;
  return S_OK;
}

HRESULT TitleObject::SetCommands(std::uint32_t pre, std::uint32_t post, std::uint32_t cell,
                                 const KdvdCommand* list) {
  // Summed in 64 bits, since three 32-bit counts could wrap round to a small total and pass the
  // limit below. A null list is accepted only when the total is 0.
  const std::uint64_t total = std::uint64_t{pre} + post + cell;
  if (total > 0 && !list) return E_INVALIDARG;
  if (total > 0xFFFF) return E_INVALIDARG;
  commands.assign(list, list + total);
  preCount = pre;
  postCount = post;
  cellCount = cell;
  return S_OK;
}

// Replaces all chapters with copies of the caller's. Both checks come before the clearing, so a
// refused call keeps the old ones. At most 99 are taken.
HRESULT TitleObject::SetChapters(std::uint32_t count, const KdvdChapterEntry* entries) {
  if (count >= kTitleMaxChapters) return KDVD_E_CHAPTERS;
  if (count > 0 && !entries) return E_INVALIDARG;
  chapters.clear();
  for (std::uint32_t i = 0; i < count; ++i) chapters.push_back({entries[i], false});
  return S_OK;
}

HRESULT TitleObject::SetButtonCommand(int button, const KdvdCommand& command) {
  // The size is tested first because byte 17, the button count written by FromMenu, exists only in
  // a filled buffer. A menu without a picture has an empty one and is refused here.
  if (highlight.size() < kHighlightUsed || button < 0 || button >= highlight[17]) return E_INVALIDARG;
  // Button records of 18 bytes start at 46, with the command in their last 8 bytes: button 2 has
  // it at 46 + 36 + 10 = 92. The last possible button, 35, ends at 694, which is kHighlightUsed.
  std::memcpy(highlight.data() + 46 + 18 * button + 10, command.bytes, 8);
  return S_OK;
}

HRESULT TitleObject::SetSubpictures(const KdvdSubpictureList* list) {
  // Without a list nothing changes, and the default palette from Clear stays in force.
  if (!list) return S_OK;
  if (list->streamCount > kMaxSubpictureStreams || list->sourceCount < 1 ||
      list->sourceCount > static_cast<std::uint32_t>(kMaxSubpictureStreams))
    return E_INVALIDARG;
  if ((list->streamCount && !list->streams) || !list->sources) return E_INVALIDARG;
  subpictureControls.clear();
  for (std::uint32_t i = 0; i < list->streamCount; ++i) {
    const KdvdSubpictureStream& s = list->streams[i];
    if (s.streamNumber < 1 || s.streamNumber > kMaxSubpictureStreams) return E_INVALIDARG;
    std::array<std::uint8_t, 4> given;
    if (s.mappingKind == 0) {
      // Kind 0 uses the stream's own position for all display modes, and kind 1 takes four numbers
      // from the caller. MapStream then drops the modes that the video does not allow.
      given.fill(static_cast<std::uint8_t>(i));
    } else if (s.mappingKind == 1) {
      std::copy(std::begin(s.streams), std::end(s.streams), given.begin());
    } else {
      return E_INVALIDARG;
    }
    TitleSubpictureControl c;
    c.language = s.language;
    c.codeExtension = s.codeExtension;
    c.coding = s.coding & 0xC0;
    c.stream = MapStream(given, video[0]);
    // The record counts streams from 1, the control from 0. The range check above keeps this from
    // going below 0.
    c.source = static_cast<std::uint8_t>(s.streamNumber - 1);
    c.valid = true;
    subpictureControls.push_back(c);
  }
  // References of an earlier list are released before the new sources are taken. If a new source
  // fails, those already stored keep their references until Clear.
  for (TitleSubpictureSource& s : subpictureSources)
    if (s.provider) s.provider->Release();
  subpictureSources.clear();
  for (std::uint32_t i = 0; i < list->sourceCount; ++i) {
    const KdvdSubpictureSource& src = list->sources[i];
    TitleSubpictureSource s;
    s.index = static_cast<int>(i);
    if (src.provider) {
      s.provider = src.provider;
      s.provider->AddRef();
      // A provider has no stream number of its own, so its place in the list supplies one: the
      // third source gets 0x22.
      s.substream = static_cast<std::uint8_t>(0x20 + i);
    } else {
      if (!src.path) return KDVD_E_SOURCE;
      MediaInfo info{};
      if (HRESULT hr = ProbeMediaFile(src.path, 0, &info); FAILED(hr)) return hr;
      if (info.systemLayer != 2 || info.subpictureMask == 0) return KDVD_E_SOURCE;
      int stream = -1;
      if (src.flags & kSubpictureSourceExplicit) {
        const int wanted = static_cast<int>(src.flags & kSubpictureSourceStreamMask);
        if (info.subpictureMask & (1u << wanted)) stream = wanted;
      } else {
        // Without an explicit number the lowest stream present is used: a mask of 0x0C gives
        // stream 2 and substream 0x22. An explicit stream that is absent is an error.
        for (int b = 0; b < 32 && stream < 0; ++b)
          if (info.subpictureMask & (1u << b)) stream = b;
      }
      if (stream < 0) return KDVD_E_SOURCE;
      s.path = src.path;
      s.substream = static_cast<std::uint8_t>(0x20 + stream);
    }
    subpictureSources.push_back(s);
  }
  // Starting again from the defaults makes the list's first colour entry 0.
  ResetPalette();
  for (const KdvdColour& c : list->colours) AddColour(c.r, c.g, c.b);
  return S_OK;
}

// The sizes of all files are summed, but only the first is probed, so its video and audio stand
// for the whole set.
HRESULT TitleObject::FromVideoFiles(const KdvdVideoTitleRecord& record) {
  Clear();
  sourcePaths = SplitPaths(record.paths, record.fileCount);
  if (sourcePaths.empty()) return KDVD_E_FILENOTFOUND;
  std::uint64_t bytes = 0;
  if (HRESULT hr = SumFileSizes(sourcePaths.data(), static_cast<int>(sourcePaths.size()), &bytes); FAILED(hr))
    return hr;
  MediaInfo info{};
  if (HRESULT hr = ProbeMediaFile(sourcePaths[0].c_str(), 0, &info); FAILED(hr)) return hr;
  std::uint64_t estimate = bytes / 2048;
  // Less than one full sector of 2048 bytes in all is treated as if the files were not there.
  if (estimate == 0) return KDVD_E_FILENOTFOUND;
  // In this container each 2352-byte sector carries 2324 bytes of material: 2,352,000 bytes are
  // 1000 sectors, or 1134 sectors of 2048.
  if (info.container == 1) estimate = bytes / 2352 * 2324 / 2048;
  if (info.container != 2 && info.bitRate > 0) {
    // Adds one sector for every `per` sectors, rounded up: a rate of 8,000,000 gives 245. As the
    // rate is above 0 here, `per` is at least 1 and the division is defined.
    const std::uint64_t per = (static_cast<std::uint64_t>(info.bitRate) + 32767) / 32768;
    estimate += estimate / per;
  }
  sizeEstimate = static_cast<std::uint32_t>(std::min<std::uint64_t>(estimate, 0xFFFFFFFFu));
  if (HRESULT hr = SetVideoAttributes(info, record.videoBits, record.wideDisplayMode, false); FAILED(hr)) return hr;
  if (HRESULT hr = SetSubpictures(record.subpictures); FAILED(hr)) return hr;
  // The probe result is handed on, so a title using its own sound is not probed a second time.
  if (HRESULT hr = AddTitleAudio(record.audioPath, record.audioLanguage, record.audioCodeExtension, record.audioFlags,
                                 record.audioRecordCount, record.audioRecords, sourcePaths[0], &info);
      FAILED(hr))
    return hr;
  if (HRESULT hr = SetCommands(record.preCommandCount, record.postCommandCount, record.cellCommandCount,
                               record.commands);
      FAILED(hr))
    return hr;
  if (HRESULT hr = SetChapters(record.chapterCount, record.chapters); FAILED(hr)) return hr;
  if (HRESULT hr = SetExtra(record.extra, FileDate(sourcePaths[0])); FAILED(hr)) return hr;
  kind = TitleKind::VideoFiles;
  reservedFlag = 1;
  ready = true;
  return S_OK;
}

HRESULT TitleObject::FromSlides(const KdvdPhotoTitleRecord& record) {
  Clear();
  if (!record.slides) return E_INVALIDARG;
  int count = 0;
  if (HRESULT hr = record.slides->GetSlideCount(&count); FAILED(hr)) return hr;
  if (count < 1) return E_INVALIDARG;
  slides = record.slides;
  // The reference is counted as soon as the pointer is stored, because Clear releases it even when
  // a later step fails.
  slides->AddRef();
  pal = record.pal != 0;
  sizeEstimate = static_cast<std::uint32_t>(count) * kSlideSizeEstimate;
  // Slides are given MPEG-2, 4:3 and both display bits: 0x53 for 25 frames a second, 0x43
  // otherwise.
  video = {static_cast<std::uint8_t>(0x40 | (pal ? 0x10 : 0) | 0x03), static_cast<std::uint8_t>(record.videoBits & kVideoBitsMask)};
  if (HRESULT hr = SetSubpictures(record.subpictures); FAILED(hr)) return hr;
  // With no video path, sound can come only from a separate file or from records; otherwise the
  // title stays silent.
  if (HRESULT hr = AddTitleAudio(record.audioPath, record.audioLanguage, record.audioCodeExtension, record.audioFlags,
                                 record.audioRecordCount, record.audioRecords, std::string(), nullptr);
      FAILED(hr))
    return hr;
  if (HRESULT hr = SetCommands(record.preCommandCount, record.postCommandCount, record.cellCommandCount,
                               record.commands);
      FAILED(hr))
    return hr;
  TitleChapter first;
  first.entry.entryFrame = 0;
  // Slides always have exactly one chapter, at frame 0.
  chapters.push_back(first);
  if (HRESULT hr = SetExtra(record.extra, DateOf(NowTime())); FAILED(hr)) return hr;
  kind = TitleKind::Slides;
  reservedFlag = 1;
  ready = true;
  return S_OK;
}

HRESULT TitleObject::FromCapture(const KdvdCaptureRecord& record, const std::vector<std::uint32_t>& cells,
                                 const MediaInfo& info) {
  Clear();
  if (cells.size() >= kTitleMaxChapters) return KDVD_E_CHAPTERS;
  if (HRESULT hr = SetVideoAttributes(info, record.videoBits, record.wideDisplayMode, false); FAILED(hr)) return hr;
  if (record.audioRecordCount > 0) {
    if (!record.audioRecords || record.audioRecordCount > kTitleMaxAudio) return E_INVALIDARG;
    for (int i = 0; i < record.audioRecordCount; ++i) {
      const KdvdAudioRecord& r = record.audioRecords[i];
      // The records choose streams inside the captured material, so their paths are not read and
      // every entry counts as the title's own.
      if (HRESULT hr = AddAudioStream(info, std::string(), true, r.language, r.codeExtension, r.flags, &r); FAILED(hr))
        return hr;
    }
  } else {
    for (int i = 0; i < std::clamp(info.audioCount, 0, kTitleMaxAudio); ++i) {
      // Each stream of the recording is named by number in turn, in place of the one in the
      // caller's flags. One that does not comply therefore fails the capture and is not skipped.
      const std::uint8_t flags = static_cast<std::uint8_t>((record.audioFlags & ~kAudioFlagStreamMask) |
                                                           kAudioFlagStreamIndex | i);
      if (HRESULT hr = AddAudioStream(info, std::string(), true, record.audioLanguage, record.audioCodeExtension,
                                      flags, nullptr);
          FAILED(hr))
        return hr;
      // Replaces the position from 0 that AddAudioStream stored, so the first stream is number 1.
      audio.back().streamNumber = i + 1;
    }
  }
  if (HRESULT hr = SetCommands(record.preCommandCount, record.postCommandCount, record.cellCommandCount,
                               record.commands);
      FAILED(hr))
    return hr;
  for (std::uint32_t frame : cells) {
    TitleChapter c;
    c.entry.entryFrame = frame;
    c.entry.rest[7] = 17;  // bytes 12-15: the mark of a generated entry
    c.generated = true;
    chapters.push_back(c);
  }
  if (HRESULT hr = SetExtra(record.extra, DateOf(NowTime())); FAILED(hr)) return hr;
  kind = TitleKind::Capture;
  reservedFlag = 1;
  ready = true;
  return S_OK;
}

HRESULT TitleObject::FromDiscTitle(CDiscReader& disc, const KdvdOnDiscTitleRecord& record) {
  Clear();
  if (record.titleIndex >= static_cast<std::uint32_t>(disc.ProgramCount())) return E_INVALIDARG;
  const int index = static_cast<int>(record.titleIndex);
  const DiscProgram& program = disc.Programs()[record.titleIndex];
  // The title index counts from 0, but title set and chain numbers count from 1. Both are checked
  // before 1 is subtracted to index the vectors.
  if (program.titleSet < 1 || static_cast<std::size_t>(program.titleSet) > disc.TitleSets().size())
    return E_INVALIDARG;
  const VtsiInfo& vts = disc.TitleSets()[static_cast<std::size_t>(program.titleSet - 1)];
  if (program.pgc < 1 || static_cast<std::size_t>(program.pgc) > vts.pgcs.size()) return E_INVALIDARG;
  const VtsiPgc& pgc = vts.pgcs[static_cast<std::size_t>(program.pgc - 1)];
  sourceTitle = record.titleIndex;
  firstCell = static_cast<int>(record.firstCell);
  // A last cell of 0 is stored as kToTheEnd, and DiscSource turns it back into 0. The chapter
  // checks need a real frame, so `end` uses the programme's length.
  lastCell = record.lastCell ? record.lastCell : kToTheEnd;
  const std::uint32_t first = record.firstCell;
  const std::uint32_t end = record.lastCell ? record.lastCell : program.frames;

  // Chapters: the caller's must start at the first cell and stay in the
  // range; without them, the disc's own inside the range.
  if (record.chapterCount > 0) {
    if (HRESULT hr = SetChapters(record.chapterCount, record.chapters); FAILED(hr)) return hr;
    if (chapters.front().entry.entryFrame != first) return KDVD_E_RANGE;
    for (const TitleChapter& c : chapters)
      if (c.entry.entryFrame < first || c.entry.entryFrame >= end) return KDVD_E_RANGE;
  } else {
    const auto generated = [](std::uint32_t frame) {
      TitleChapter c;
      c.entry.entryFrame = frame;
      c.entry.rest[7] = 17;  // bytes 12-15: the mark of a generated entry
      c.generated = true;
      return c;
    };
    for (const DiscChapter& c : program.chapters)
      if (c.frameOffset >= first && c.frameOffset < end) chapters.push_back(generated(c.frameOffset));
    // A range must open with a chapter. For frames from 100 and disc chapters at 0 and 150, the
    // loop keeps 150 and 100 is put before it.
    if (chapters.empty() || chapters.front().entry.entryFrame > first) chapters.insert(chapters.begin(), generated(first));
    // Tested last, since the inserted chapter counts too.
    if (chapters.size() >= kTitleMaxChapters) return KDVD_E_CHAPTERS;
  }

  MediaInfo info{};
  if (HRESULT hr = disc.GetProgramMediaInfo(index, 0, &info); FAILED(hr)) return hr;
  if (!(info.videoFlags & kComplyDvd)) return KDVD_E_NOVIDEO;
  firstVideoPts = info.firstVideoPts;
  firstVideoDts = info.firstVideoDts;

  // The title set's attributes; the display bits only mean something for
  // 16:9. Other video takes bits 3 like every new title of that video, so the
  // kept title and a session's new ones fit one title set.
  video = {vts.video[0], vts.video[1]};
  // For example, a 4:3 title with 0x50 becomes 0x53, the byte SetVideoAttributes gives such video.
  if ((video[0] & 0x0C) != 0x0C) video[0] = static_cast<std::uint8_t>(video[0] | 3);
  pal = (video[0] & 0x30) == 0x10;
  for (int a = 0; a < std::min(vts.audioCount, kTitleMaxAudio); ++a) {
    const std::uint8_t* attr = vts.audio.data() + 8 * a;
    TitleAudioEntry s;
    s.attr0 = attr[0];
    s.attr1 = attr[1];
    s.language = platform::LoadBE16(attr + 2);
    s.codeExtension = attr[5];
    s.codec = CodecOfCoding(attr[0]);
    s.selector = static_cast<std::uint8_t>(8 + a);
    // The title set may list more streams than the material was found to hold. Those keep bit rate
    // 0 and start -1.
    if (a < info.audioCount) {
      s.bitRate = info.audio[a].bitRate;
      s.startPts = info.audio[a].firstPts;
    }
    s.streamNumber = a;
    audio.push_back(s);
  }
  // Subpicture streams from the chain's stream controls, as far as the
  // material holds the streams they name.
  for (int i = 0; i < std::min(vts.subpictureCount, kMaxSubpictureStreams); ++i) {
    const std::uint8_t* control = pgc.subpictureControl.data() + 4 * i;
    // The top bit of a control's first byte tells whether the stream exists. The low five bits of
    // each byte are a stream number, so the shifts below stay under 32.
    if (!(control[0] & 0x80)) continue;
    const std::array<std::uint8_t, 4> given{static_cast<std::uint8_t>(control[0] & 0x1F),
                                            static_cast<std::uint8_t>(control[1] & 0x1F),
                                            static_cast<std::uint8_t>(control[2] & 0x1F),
                                            static_cast<std::uint8_t>(control[3] & 0x1F)};
    TitleSubpictureControl c;
    c.stream = MapStream(given, video[0]);
    int source = -1;
    for (std::uint8_t& n : c.stream) {
      if (n == kStreamUnavailable) continue;
      if (!(info.subpictureMask & (1u << n))) {
        n = kStreamUnavailable;
      } else if (source < 0) {
        // The first display mode whose stream is present names the source, in the order 4:3, wide,
        // letterbox, pan-scan. The loop runs by reference, so missing streams are struck out of
        // the control itself.
        source = n;
      }
    }
    // A stream with no material in any mode is left out, so a place in subpictureControls need not
    // be the disc's stream number.
    if (source < 0) continue;
    const std::uint8_t* attr = vts.subpicture.data() + 6 * i;
    c.coding = attr[0];
    c.language = platform::LoadBE16(attr + 2);
    c.codeExtension = attr[5];
    c.source = static_cast<std::uint8_t>(source);
    c.valid = true;
    subpictureControls.push_back(c);
  }
  for (std::size_t c = 0; c < palette.size(); ++c) palette[c] = platform::LoadBE32(pgc.palette.data() + 4 * c);

  if (HRESULT hr = SetCommands(record.preCommandCount, record.postCommandCount, record.cellCommandCount,
                               record.commands);
      FAILED(hr))
    return hr;
  // The recording's date, name, comment and manager bytes where the caller
  // gave none.
  const RmRecordRead* recording = nullptr;
  if (disc.HasManager() && program.number >= 1 &&
      static_cast<std::size_t>(program.number) <= disc.Manager()->records.size())
    recording = &disc.Manager()->records[static_cast<std::size_t>(program.number - 1)];
  // SetExtra resets all extra data, so the recording's texts and manager bytes can only be filled
  // in after it.
  if (HRESULT hr = SetExtra(record.extra, recording ? DateOf(recording->date) : KdvdDateRecord{}); FAILED(hr))
    return hr;
  if (recording) {
    if (extra.block1.empty())
      extra.block1.assign(recording->name1.begin(),
                          recording->name1.begin() + std::min<std::size_t>(recording->name1.size(), kExtraBlock1Max));
    if (extra.block2.empty())
      extra.block2.assign(recording->comment.begin(),
                          recording->comment.begin() +
                              std::min<std::size_t>(recording->comment.size(), kExtraBlock2Limit - 1));
    extra.managerBytes = {static_cast<std::uint8_t>(recording->byte3High << 5 | recording->byte3Low),
                          recording->bytes4to6[0], recording->bytes4to6[1], recording->bytes4to6[2]};
  }
  // Makes the value relative to the mark-in: 500 with a first frame of 120 becomes 380. A value at
  // or before the mark-in becomes 0, where a plain subtraction would wrap.
  extra.words[4] = extra.words[4] > first ? extra.words[4] - first : 0;
  kind = TitleKind::DiscTitle;
  reservedFlag = 1;
  ready = true;
  return S_OK;
}

OnDiscTitleSource TitleObject::DiscSource(int mapIndex) const {
  OnDiscTitleSource s;
  s.mapIndex = mapIndex;
  s.programIndex = static_cast<int>(sourceTitle);
  s.markIn = static_cast<std::uint32_t>(firstCell);
  s.markOut = lastCell == kToTheEnd ? 0 : lastCell;
  return s;
}

// Nothing is probed or checked, so this builder can't fail. It leaves the video bytes at zero and
// the stream lists empty.
HRESULT TitleObject::FromCellRange(int first, std::uint32_t last, bool isPal) {
  Clear();
  firstCell = first;
  lastCell = last;
  pal = isPal;
  kind = TitleKind::CellRange;
  reservedFlag = 1;
  ready = true;
  return S_OK;
}

namespace {

// A still menu background: a 24-bit, one-plane BMP of 720 x 480 or 576.
HRESULT CheckBackground(const std::string& path, int* lines) {
  // A FIFO or a device is no picture, and is not opened.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(
      platform::OpenRegularFileStream(ResolvePathNoCase(path).c_str()), &std::fclose);
  if (!in) return errno == EINVAL || errno == EISDIR ? KDVD_E_NOTBITMAP : KDVD_E_FILENOTFOUND;
  std::uint8_t h[54] = {};
  const size_t got = std::fread(h, 1, sizeof h, in.get());
  const auto le32 = [&](int at) {
    // BMP numbers are little-endian. The top byte is widened to unsigned before the shift, as it
    // could otherwise reach the sign bit.
    return static_cast<std::int32_t>(h[at] | h[at + 1] << 8 | h[at + 2] << 16 | static_cast<std::uint32_t>(h[at + 3]) << 24);
  };
  if (got < 54 || h[0] != 'B' || h[1] != 'M' || le32(14) != 40) return KDVD_E_NOTBITMAP;
  // A BMP stored from the top row down has a negative height, so only its size counts here.
  const int width = le32(18), height = std::abs(le32(22));
  const int planes = h[26] | h[27] << 8, bits = h[28] | h[29] << 8;
  if (planes != 1 || bits != 24 || width != 720 || (height != 480 && height != 576)) return KDVD_E_BITMAPFORMAT;
  *lines = height;
  return S_OK;
}

}  // namespace

HRESULT TitleObject::FromMenu(const KdvdMenuRecord& record) {
  Clear();
  // A still background wins over a video. The video path then serves only as the source of sound,
  // ahead of the audio path.
  const bool still = record.backgroundPath && *record.backgroundPath;
  const bool moving = !still && record.videoPath && *record.videoPath;
  if (record.buttonCount > kMenuMaxButtons || (record.buttonCount && !record.buttons)) return E_INVALIDARG;
  menuFlags = record.flags;
  MediaInfo info{};
  std::string audioSource;
  bool audioOwn = false;
  if (still) {
    kind = TitleKind::Slides;
    sourcePaths = {record.backgroundPath};
    int lines = 0;
    if (HRESULT hr = CheckBackground(record.backgroundPath, &lines); FAILED(hr)) return hr;
    // A bitmap has no probe result, so one is made up for SetVideoAttributes. 576 lines give 25
    // frames a second and, with 4:3, a first video byte of 0x53.
    info.videoCoding = 2;
    info.width = 720;
    info.height = lines;
    info.frameRate = lines == 576 ? 25000 : 29970;
    info.aspect = 2;
    info.videoFlags = kComplyDvd;
    info.firstVideoPts = info.firstVideoDts = -1;
    sizeEstimate = kMenuSizeEstimate;
    if (record.videoPath && *record.videoPath) {
      audioSource = record.videoPath;
    } else if (record.audioPath && *record.audioPath) {
      audioSource = record.audioPath;
    }
  } else if (moving) {
    kind = TitleKind::VideoFiles;
    sourcePaths = {record.videoPath};
    highlightDelay = static_cast<int>(record.highlightDelay);
    if (HRESULT hr = ProbeMediaFile(record.videoPath, 0, &info); FAILED(hr)) return hr;
    std::uint64_t bytes = 0;
    // Unlike in FromVideoFiles, an unreadable or tiny size is no error here and falls back to the
    // fixed estimate.
    if (SUCCEEDED(SumFileSizes(sourcePaths.data(), 1, &bytes)) && bytes / 2048 > 0) {
      sizeEstimate = static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes / 2048, 0xFFFFFFFFu));
    } else {
      sizeEstimate = kMenuSizeEstimate;
    }
    if (record.audioPath && *record.audioPath) {
      audioSource = record.audioPath;
    } else {
      audioSource = record.videoPath;
      audioOwn = true;
    }
  } else {
    kind = TitleKind::CellRange;
  }
  // A menu without a picture skips all of this: it has no sound, highlight or mask, only its flags
  // and commands.
  if (kind != TitleKind::CellRange) {
    if (HRESULT hr = SetVideoAttributes(info, 0, 0, true); FAILED(hr)) return hr;
    if (still) firstVideoPts = firstVideoDts = -1;
    if (!audioSource.empty()) {
      MediaInfo sound{};
      if (audioOwn) {
        sound = info;
      } else if (HRESULT hr = ProbeMediaFile(audioSource.c_str(), 0, &sound); FAILED(hr)) {
        return hr;
      }
      if (sound.audioCount > 0) {
        if (HRESULT hr = AddAudioStream(sound, audioSource, audioOwn, 0, 0, 0, nullptr); FAILED(hr)) return hr;
        // Only separate sound under a moving background takes the caller's repeat count.
        audio.back().repeatCount = moving && !audioOwn ? record.audioRepeatCount : 0;
      }
    }
    stillDuration = record.stillSeconds;
    stillValue2 = record.stillValue2;
    // The highlight information: one button group of colour group 1.
    highlight.assign(kHighlightBufferSize, 0);
    std::uint8_t* h = highlight.data();
    h[1] = 1;
    Put32Be(h + 2, kHighlightStartTime);
    Put32Be(h + 6, 0xFFFFFFFFu);
    Put32Be(h + 10, 0xFFFFFFFFu);
    h[14] = 0x10;
    h[16] = record.firstButton;
    h[17] = static_cast<std::uint8_t>(record.buttonCount);
    // Without a number of its own, every button can be chosen by number.
    h[18] = record.numericButtons ? record.numericButtons : static_cast<std::uint8_t>(record.buttonCount);
    h[20] = record.forcedSelect;
    h[21] = record.forcedActivate;
    ResetPalette();
    // The order fixes the palette entries after the reset: selection colours take 0 to 3 and
    // action colours 4 to 7. The bytes 0x32, 0x10, 0x76 and 0x54 below name those entries, so the
    // two must change together.
    const KdvdColour* order[8] = {&record.selectionBackground, &record.selectionPattern, &record.selectionEmphasis1,
                                  &record.selectionEmphasis2,  &record.actionBackground,  &record.actionPattern,
                                  &record.actionEmphasis1,     &record.actionEmphasis2};
    for (const KdvdColour* c : order) AddColour(c->r, c->g, c->b);
    // Contrast has four bits, so the upper half of the 8-bit alpha is kept: 255 gives 15 and 128
    // gives 8.
    const auto contrast = [](const KdvdColour& c) { return static_cast<std::uint8_t>(c.a >> 4); };
    const std::uint8_t colours[8] = {
        0x32, 0x10,
        static_cast<std::uint8_t>(contrast(record.selectionEmphasis2) << 4 | contrast(record.selectionEmphasis1)),
        static_cast<std::uint8_t>(contrast(record.selectionPattern) << 4 | contrast(record.selectionBackground)),
        0x76, 0x54,
        static_cast<std::uint8_t>(contrast(record.actionEmphasis2) << 4 | contrast(record.actionEmphasis1)),
        static_cast<std::uint8_t>(contrast(record.actionPattern) << 4 | contrast(record.actionBackground)),
    };
    // The same colours fill all three groups, at 22, 30 and 38. They end at 46, where the buttons
    // begin.
    for (int group = 0; group < 3; ++group) std::memcpy(h + 22 + 8 * group, colours, 8);
    for (int i = 0; i < record.buttonCount; ++i) {
      const KdvdMenuButton& b = record.buttons[i];
      std::uint8_t* p = h + 46 + 18 * i;
      // Coordinates are cut to ten bits and packed across bytes. With x1 = 100 (0x064) and x2 =
      // 300 (0x12C) the first three bytes are 0x46, 0x41 and 0x2C, where 0x40 selects colour group
      // 1.
      const std::uint32_t x1 = b.x1 & 0x3FF, x2 = b.x2 & 0x3FF, y1 = b.y1 & 0x3FF, y2 = b.y2 & 0x3FF;
      p[0] = static_cast<std::uint8_t>(0x40 | x1 >> 4);
      p[1] = static_cast<std::uint8_t>((x1 & 0x0F) << 4 | x2 >> 8);
      p[2] = static_cast<std::uint8_t>(x2);
      p[3] = static_cast<std::uint8_t>((b.autoAction ? 0x40 : 0) | y1 >> 4);
      p[4] = static_cast<std::uint8_t>((y1 & 0x0F) << 4 | y2 >> 8);
      p[5] = static_cast<std::uint8_t>(y2);
      p[6] = static_cast<std::uint8_t>(b.up);
      p[7] = static_cast<std::uint8_t>(b.down);
      p[8] = static_cast<std::uint8_t>(b.left);
      p[9] = static_cast<std::uint8_t>(b.right);
      std::memcpy(p + 10, b.command.bytes, 8);
    }
    if (record.maskPath && *record.maskPath) {
      maskPath = record.maskPath;
      TitleSubpictureControl mask;
      // The mask is stream 0 in every display mode the menu's video allows; a 4:3 menu keeps just
      // the first entry.
      mask.stream = MapStream({0, 0, 0, 0}, video[0]);
      mask.valid = true;
      subpictureControls.push_back(mask);
    }
  }
  if (HRESULT hr = SetCommands(record.preCommandCount, record.postCommandCount, record.cellCommandCount,
                               record.commands);
      FAILED(hr))
    return hr;
  reservedFlag = 1;
  ready = true;
  return S_OK;
}

}  // namespace kdvdrec
