#pragma once
// What every format module of the file-format library offers: telling its
// files by their first bytes, describing a file, reading a page into a
// buffer and writing a buffer.

#include <cstdint>
#include <span>
#include <string>

#include "k32File/k32File.h"

namespace k32file {

// Tells the thread's row watcher (kfFileWatchRows) how far the buffer being
// filled is, from the percentage of its rows that are done.
void ReportRows(int percent);

// A read in progress: the request, and the continue callback asked as the
// rows come in.
struct ReadJob {
  const IMAGEFILEINFO* info = nullptr;
  LONG frame = 0;
  LONG boxWidth = 0;   // 0: whole picture
  LONG boxHeight = 0;
  DWORD flags = 0;
  KFCONTINUEPROC cont = nullptr;
  void* data = nullptr;
  bool aborted = false;

  bool Reduced() const { return boxWidth > 0 && boxHeight > 0; }
  // Asks the callback whether to go on; remembers a stop.
  bool Continue(int percent) {
    ReportRows(percent);
    if (cont && !cont(percent, data)) aborted = true;
    return !aborted;
  }
};

struct WriteJob {
  std::string path;
  HBUF32 buffer = nullptr;
  HPALETTE palette = nullptr;
  DWORD imageType = 0;
  LONG xResolution = 0;  // dpi x 10000
  LONG yResolution = 0;
  KFCONTINUEPROC cont = nullptr;
  void* data = nullptr;
  bool aborted = false;
  int width = 0, height = 0, bits = 0;
  HBUF32 thumbnail = nullptr;  // embedded by formats that store thumbnails
  // The JPEG writer's options for this write; null: the shared ini file's.
  const KFJPEGOPTIONS* jpeg = nullptr;
  // Whether the new file is forced to disk before it takes the target's
  // place; a file that can be made again goes without.
  bool flush = true;

  bool Continue(int percent) {
    if (cont && !cont(percent, data)) aborted = true;
    return !aborted;
  }
};

struct Codec {
  int id;
  const char* name;        // short name, also the main extension
  const char* extensions;  // ";"-separated, upper case
  // True when the first bytes (up to 16) belong to this format.
  bool (*probe)(std::span<const uint8_t> head, const char* path);
  // Fills the description fields of info (path and format id are set).
  bool (*describe)(IMAGEFILEINFO& info);
  // A new buffer into *out; false with the last error set (job.aborted when
  // the callback stopped).
  bool (*read)(ReadJob& job, HBUF32* out, KFREADRESULT& result);
  // Null for formats that are only read.
  int (*write)(WriteJob& job);
  // The writer stores an embedded thumbnail (WriteJob::thumbnail).
  bool thumbnails = false;
};

// The table, in id order.
std::span<const Codec> Codecs();
const Codec* CodecById(int id);

// Per-format modules.
extern const Codec kJpegCodec;
extern const Codec kTiffCodec;
extern const Codec kPngCodec;
extern const Codec kBmpCodec;
extern const Codec kGifCodec;
extern const Codec kRawCodec;

}  // namespace k32file
