/*
 * Gathers the size, date and picture dimensions of a file and compares two such records, each
 * comparison giving a text id and a colour. ReadReplaceFileInfo fills the record, and the Compare
 * functions pass one property of each side to Pick. FormatReplaceDate turns the stored time into
 * local text.
 */
#include "files/ReplaceInfo.h"

#include <sys/stat.h>

#include <ctime>

#include "k32File/k32File.h"

// The file's status and its picture data are read independently, so a file that is no picture
// still gets size and time. Whatever cannot be read keeps its default.
ReplaceFileInfo ReadReplaceFileInfo(const std::string& localPath) {
  ReplaceFileInfo info;
  struct stat st{};
  if (::stat(localPath.c_str(), &st) == 0) {
    info.size = static_cast<int64_t>(st.st_size);
    info.time = static_cast<int64_t>(st.st_mtime);
  }
  if (HGLOBAL data = kfFileGetFileData(localPath.c_str(), nullptr)) {
    const auto* record = static_cast<const IMAGEFILEINFO*>(data);
    if (record->bSupported && record->image.nWidth > 0) {
      info.valid = true;
      info.bitDepth = record->image.nBitsPerPixel;
      info.width = record->image.nWidth;
      info.height = record->image.nHeight;
    }
    // record points into this block, so its fields are copied out before it is freed.
    k32FileFreeFileData(data);
  }
  return info;
}

namespace {

// The verdict describes self: less is the text for self being the lower of the two.
template <typename T>
Comparison Pick(T self, T other, UINT less, UINT more) {
  if (self < other) return {less, kLessColour};
  if (self > other) return {more, kMoreColour};
  return {kIdsSame, kSameColour};
}

}  // namespace

Comparison ComparePixels(const ReplaceFileInfo& self, const ReplaceFileInfo& other) {
  // Widening one factor makes the product 64-bit: 50000 x 50000 is 2500000000, too much for a
  // signed 32-bit int. Only the totals count, so 200 x 300 equals 300 x 200.
  return Pick(static_cast<int64_t>(self.width) * self.height, static_cast<int64_t>(other.width) * other.height,
              kIdsFewerPixels, kIdsMorePixels);
}

Comparison CompareSizes(const ReplaceFileInfo& self, const ReplaceFileInfo& other) {
  return Pick(self.size, other.size, kIdsSmaller, kIdsLarger);
}

Comparison CompareTimes(const ReplaceFileInfo& self, const ReplaceFileInfo& other) {
  return Pick(self.time, other.time, kIdsOlder, kIdsNewer);
}

std::string FormatReplaceDate(int64_t time, const std::string& format) {
  // Zero, the start of the Unix epoch, and anything before it give empty text.
  if (time <= 0) return {};
  const std::time_t t = static_cast<std::time_t>(time);
  std::tm local{};
  if (!localtime_r(&t, &local)) return {};
  char buffer[128];
  // strftime returns 0 when the text does not fit and leaves the buffer unspecified, so the string
  // is built from n and comes out empty.
  const size_t n = std::strftime(buffer, sizeof buffer, format.empty() ? "%x %X" : format.c_str(), &local);
  return std::string(buffer, n);
}
