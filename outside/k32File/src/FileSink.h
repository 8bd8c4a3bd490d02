#pragma once
// Where writers put their bytes: the target is replaced through an atomic
// file writer, so a failed or stopped write leaves the old file whole.

#include <cstddef>
#include <string>

#include "k32File/k32File.h"
#include "platform/AtomicFile.h"

namespace k32file {

class FileSink {
 public:
  // `flush` false: the file is replaced whole but not forced to disk (a
  // file that can be made again).
  bool Open(const std::string& path, bool flush = true);
  bool Write(const void* data, size_t size) { return writer_.Write(data, size); }
  // KF_OK, or KF_WRITE_FAILED with the last error set.
  int Commit();

 private:
  platform::AtomicFileWriter writer_;
};

// Writes a whole block as the file: KF_OK or KF_WRITE_FAILED.
int WriteWholeFile(const std::string& path, const void* data, size_t size, bool flush = true);

// The JPEG writer's options from the maker's shared ini file.
struct JpegOptions {
  int quality = 90;
  int sample = 2;  // 0: none, 1: horizontal, 2: both directions
  bool jfif = true;
};
JpegOptions ReadJpegOptions();
// The options for saving again a picture read from `source`: where the ini
// file holds no quality, a JPEG source's own instead of the default.
JpegOptions ReadJpegOptionsFor(const char* source);
// A caller's options, each brought into its range.
JpegOptions JpegOptionsOf(const KFJPEGOPTIONS& options);
void ReadJpegOptionsInto(KFJPEGOPTIONS* out);

// dpi x 10000 <-> other units, rounded.
long ResolutionToDpi(long value);
long ResolutionToPerMetre(long value);
long ResolutionFromPerMetre(long perMetre);
long ResolutionFromDpi(double dpi);

}  // namespace k32file
