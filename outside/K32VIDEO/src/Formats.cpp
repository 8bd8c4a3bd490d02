/*
 * Keeps the table of known formats and answers questions about it by index. The table is filtered
 * once to the entries whose demuxer FFmpeg finds, and the other functions work on that filtered
 * list, so an index is a position there and not in the table. The exported calls give the number
 * of formats and copy one entry into the caller's record, while FormatIndexFor goes the other way,
 * from an opened file's demuxer names to an index.
 */
#include "Formats.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "FfmpegHandles.h"
#include "K32VIDEO/K32Video.h"
#include "platform/TextCodec.h"

namespace k32video {
namespace {

constexpr DWORD kVideo = KVF_READ | KVF_VIDEO;
constexpr DWORD kSound = KVF_READ | KVF_AUDIO;
constexpr DWORD kCompressedSound = KVF_READ | KVF_AUDIO_COMPRESSED;

// The order matters: it sets the indices, and among entries that share a demuxer the earlier one
// wins a tie. A "mov" file with pictures and an unlisted extension is thus taken as MP4, not MOV.
constexpr FormatEntry kTable[] = {
    {"AVI", "", "Video for Windows", kVideo, "avi"},
    {"MPG", "MPEG;MPE;M1V;M2V;VOB", "MPEG video", kVideo, "mpeg"},
    {"MP4", "M4V;3GP;3G2", "MPEG-4 video", kVideo, "mov"},
    {"MOV", "QT", "QuickTime movie", kVideo, "mov"},
    {"WMV", "ASF", "Windows Media video", kVideo, "asf"},
    {"MKV", "WEBM", "Matroska video", kVideo, "matroska"},
    {"FLV", "", "Flash video", kVideo, "flv"},
    {"MTS", "M2TS;TS", "MPEG transport stream", kVideo, "mpegts"},
    {"GIF", "", "Animated GIF", kVideo, "gif"},
    {"WAV", "", "Wave sound", kSound, "wav"},
    {"MP3", "", "MPEG layer 3 sound", kCompressedSound, "mp3"},
    {"WMA", "", "Windows Media sound", kCompressedSound, "asf"},
    {"M4A", "AAC", "MPEG-4 sound", kCompressedSound, "mov"},
    {"OGG", "OGA", "Ogg sound", kCompressedSound, "ogg"},
    {"FLAC", "", "FLAC sound", kCompressedSound, "flac"},
};

// Compares whole entries, so "mpeg" is not found in "mpegts". An empty list counts as one empty
// entry, which an empty item matches.
bool ListHas(std::string_view list, std::string_view item, char separator) {
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(separator, start);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view entry = list.substr(start, end - start);
    if (platform::EqualsNoCaseAscii(entry, item))
      return true;
    // After the last entry this is size + 1, which ends the loop.
    start = end + 1;
  }
  return false;
}

}  // namespace

std::span<const FormatEntry* const> ReadableFormats() {
  // The pointers lead into the static table and the vector is never changed after it is built, so
  // the spans handed out stay valid.
  static const std::vector<const FormatEntry*> formats = [] {
    std::vector<const FormatEntry*> out;
    for (const FormatEntry& e : kTable)
      if (av_find_input_format(e.demuxer)) out.push_back(&e);
    return out;
  }();
  return formats;
}

int FormatIndexFor(std::string_view demuxerNames, std::string_view extension, bool hasVideo) {
  const auto formats = ReadableFormats();
  int byKind = -1, any = -1;
  for (size_t i = 0; i < formats.size(); ++i) {
    const FormatEntry& f = *formats[i];
    if (!ListHas(demuxerNames, f.demuxer, ',')) continue;
    // Without the check for an empty extension, an entry with no further extensions would match
    // it.
    if (!extension.empty() && (ListHas(f.ext, extension, ';') || ListHas(f.moreExts, extension, ';')))
      return static_cast<int>(i);
    // For "asf" with an unlisted extension and no pictures, WMV is noted only as `any`, then WMA
    // as `byKind`, and WMA is returned.
    const bool isVideo = (f.flags & KVF_VIDEO) != 0;
    if (byKind < 0 && isVideo == hasVideo) byKind = static_cast<int>(i);
    if (any < 0) any = static_cast<int>(i);
  }
  return byKind >= 0 ? byKind : any;
}

bool IsMpegFormat(DWORD index) {
  const auto formats = ReadableFormats();
  // An index of -1 turned into a DWORD is larger than any list and gives false.
  return index < formats.size() && std::strcmp(formats[index]->demuxer, "mpeg") == 0;
}

}  // namespace k32video

extern "C" {

int kVideoGetFileFmtNum() { return static_cast<int>(k32video::ReadableFormats().size()); }

int kVideoGetFormatInfo(int index, KVIDEOFORMATINFO* record) {
  const auto formats = k32video::ReadableFormats();
  if (!record || index < 0 || static_cast<size_t>(index) >= formats.size()) return 0;
  const k32video::FormatEntry& f = *formats[index];
  // The zeroing also ends the texts below, as each copy leaves at least the last byte untouched.
  std::memset(record, 0, sizeof *record);
  record->dwSize = sizeof *record;
  record->dwFlags = f.flags;
  std::strncpy(record->szExt, f.ext, sizeof record->szExt - 1);
  std::strncpy(record->szName, f.name, sizeof record->szName - 1);
  record->dwFormatBit = 1u << index;
  // Further extensions: each ended by a zero, the list by an empty text.
  std::string more = f.moreExts;
  // "M4V;3GP;3G2" becomes three texts in a row. The copy leaves at least two zero bytes behind it,
  // one to end the last text and one for the empty text that ends the list.
  std::replace(more.begin(), more.end(), ';', '\0');
  if (!more.empty()) {
    static_assert(sizeof record->szMoreExts > 64);
    std::memcpy(record->szMoreExts, more.data(), std::min(more.size(), sizeof record->szMoreExts - 2));
    record->bMoreExts = 1;
  }
  return 1;
}
}
