#pragma once
// Helpers of the EXIF library's tests: running the independent reference
// tools, and looking at the segments of JPEG bytes.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kExifLib/kExifLib.h"

namespace exiftest {

// Runs a program with arguments (no shell) and gives its standard output;
// the exit status goes to `status`.
std::string RunTool(const std::vector<std::string>& argv, int* status = nullptr);

// exiftool -s3 -<tag> <file>, trimmed.
std::string ExifTool(const std::filesystem::path& file, const std::string& tag);
// Whether exiftool can be run.
bool HaveExifTool();
// Every tag exiftool reads in a file (exiftool -args -a -G0:1 -n), keyed
// "Family0:Family1:Name" ("Family0:Name" where the two groups are one);
// a tag met more than once gets "#2", "#3" appended.
std::map<std::string, std::string> ExifToolTags(const std::filesystem::path& file);
// The same with unknown tags too and every binary value's bytes (base64),
// for comparing a file's tags byte for byte.
std::map<std::string, std::string> ExifToolTagBytes(const std::filesystem::path& file);
// Expects every maker-note tag of `before` (exiftool's reading) to read the
// same in `after`; answers how many maker-note tags there were.
int ExpectMakerNotesKept(const std::map<std::string, std::string>& before,
                         const std::map<std::string, std::string>& after);

// The real camera files of testing/data/camera-exif (their README says what
// each one holds).
std::filesystem::path CameraFile(const std::string& name);
std::vector<std::string> CameraFileNames();
// A writable copy of a camera file in `dir`.
std::filesystem::path CopyCameraFile(const std::string& name, const std::filesystem::path& dir);
// A copy of camera file `name` at `to` whose EXIF data no reader can
// interpret: its first directory lies outside the segment.
std::filesystem::path CopyWithUnreadableExif(const std::string& name, const std::filesystem::path& to);
// Whole camera photos of testing/data/camera-metadata, whose EXIF holds
// entries and sub-IFDs other readers read past.
std::filesystem::path WholeCameraFile(const std::string& name);
std::vector<std::string> WholeCameraFileNames();

struct JpegSegment {
  uint8_t marker;
  std::string payload;
};
// The segments before the first SOS (SOS included), then the rest as one
// segment with marker 0.
std::vector<JpegSegment> Segments(const std::string& jpeg);
// Everything but the APPn segments: the picture's own data.
std::string ImageData(const std::string& jpeg);

// A plain JPEG picture (with the encoder's APP0) written to `path`.
std::filesystem::path MakeJpeg(const std::filesystem::path& path, int w = 64, int h = 48, int seed = 0);

// A RIFF (WAV-like) file of `size` bytes.
std::string MakeRiff(size_t size);

// Handles of the two interfaces, freed with the test's scope.
struct Handle {
  EXIFHANDLE h;
  explicit Handle(const std::filesystem::path& p) : h(kExifLoadFile(p.c_str())) {}
  ~Handle() { kExifDestroy(h); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  operator EXIFHANDLE() const { return h; }
};

struct ReadHandle {
  REXIFHANDLE h;
  explicit ReadHandle(const std::filesystem::path& p) : h(kRExifBeginRead(p.c_str())) {}
  ~ReadHandle() { kRExifEndRead(h); }
  ReadHandle(const ReadHandle&) = delete;
  ReadHandle& operator=(const ReadHandle&) = delete;
  operator REXIFHANDLE() const { return h; }
};

// Sets an ASCII tag (with its closing zero) in `ifd`.
inline int SetAscii(EXIFHANDLE h, int tag, const std::string& s, int ifd = 0) {
  EXIFTAGVALUE v{KEXIF_TYPE_ASCII, static_cast<int32_t>(s.size() + 1), const_cast<char*>(s.c_str())};
  return kExifSetTag(h, tag, &v, ifd);
}

// A tag's text through each interface, "<missing>" when it is not there.
inline std::string GetString(EXIFHANDLE h, int tag, int ifd = 0) {
  EXIFTAGVALUE v{};
  if (kExifGetTag(h, tag, &v, ifd) != 0) return "<missing>";
  std::string s(static_cast<const char*>(v.data), static_cast<size_t>(v.count));
  std::free(v.data);
  return s.c_str();
}
inline std::string ReadString(REXIFHANDLE h, int tag) {
  EXIFTAGVALUE v{};
  if (kRExifGetTag(h, tag, &v) != 0) return "<missing>";
  return static_cast<const char*>(v.data);
}

}  // namespace exiftest
