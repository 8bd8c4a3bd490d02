#pragma once
// The formats that the library reports, those of its table that this FFmpeg
// build can read.

#include <span>
#include <string_view>

#include "platform/WinTypes.h"

namespace k32video {

struct FormatEntry {
  const char* ext;        // main extension, upper case
  const char* moreExts;   // further extensions, separated by ';'
  const char* name;
  DWORD flags;            // KVF_* bits
  const char* demuxer;    // FFmpeg's short name of the demuxer
};

// The readable formats, in index order (built once).
std::span<const FormatEntry* const> ReadableFormats();

// The index of the format of a file that FFmpeg opened with the demuxer named
// `demuxerNames` (its comma-separated names), preferring the format whose
// extensions hold the file's extension, then one that matches whether the
// file has pictures. -1 when no format fits.
int FormatIndexFor(std::string_view demuxerNames, std::string_view extension, bool hasVideo);

// True when the format at `index` is that of MPEG program streams, whose
// frames and sound are read through the MPEG driver.
bool IsMpegFormat(DWORD index);

}  // namespace k32video
