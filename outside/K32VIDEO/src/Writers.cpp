/*
 * Keeps a fixed table of output formats with their container and codec names and looks one up by
 * extension.
 */
#include "K32VIDEO/Writers.h"

#include <cstring>

namespace k32video {

namespace {
constexpr WriterInfo kWriters[] = {
    {"AVI", "avi", "mpeg4", "libmp3lame,mp2", false},
    {"MPG", "mpeg", "mpeg2video", "mp2", true},
    {"MP4", "mp4", "libx264,mpeg4", "aac", false},
    {"MOV", "mov", "libx264,mpeg4", "aac", false},
    {"WMV", "asf", "wmv2", "wmav2", false},
    {"MKV", "matroska", "libx264,mpeg4", "aac", false},
    {"FLV", "flv", "flv", "libmp3lame,aac", false},
    {"MTS", "mpegts", "mpeg2video", "mp2", true},
    {"GIF", "gif", "gif", "", false},
};
}  // namespace

// The match is exact, so letter case counts. The result points into the static table and is not to
// be freed.
const WriterInfo* WriterForExtension(const char* ext) {
  if (!ext) return nullptr;
  for (const auto& w : kWriters)
    if (std::strcmp(ext, w.ext) == 0) return &w;
  return nullptr;
}

}  // namespace k32video
