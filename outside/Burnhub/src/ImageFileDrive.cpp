/*
 * Acts as a drive whose burns become image files on disk. SetTarget must name the file first; Burn
 * then streams the source into it, or for raw sectors writes a BIN with a cue sheet. Output goes
 * through atomic writers, so a failed feed or a test run leaves nothing under the chosen name. The
 * reported capacity is the free space of the target's folder.
 */
#include "ImageFileDrive.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "SectorFeed.h"
#include "platform/AtomicFile.h"
#include "platform/KnownFolders.h"

namespace burnhub {

namespace fs = std::filesystem;

namespace {

// Free bytes for an ordinary user in the folder; 0 when it cannot be told.
uint64_t FreeBytes(const fs::path& folder) {
  // f_bavail counts blocks of f_frsize bytes; widening it first keeps the product in 64 bits.
  struct statvfs vfs {};
  if (::statvfs(folder.c_str(), &vfs) != 0) return 0;
  return static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

// With no target yet, the home folder stands in so that a capacity can be shown. A bare name such
// as "disc.iso" has no parent and means the current folder.
fs::path FolderOf(const std::string& target) {
  if (target.empty()) return platform::HomeFolder();
  const fs::path folder = fs::path(target).parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// The cue sheet's name, and the BIN's, for a chosen name.
void BinAndCue(const std::string& target, fs::path* bin, fs::path* cue) {
  *bin = target;
  *cue = fs::path(target).replace_extension(".cue");
  // A target of "movie.cue" would give both files one name, so the data goes to "movie.bin"
  // instead.
  if (*cue == *bin) *bin = fs::path(target).replace_extension(".bin");
}

}  // namespace

ImageFileDrive::ImageFileDrive() : Drive(kImageFileDriveName, kImageFileDriveAddress) {}

void ImageFileDrive::SetTarget(const std::string& path, bool dvd) {
  std::lock_guard lock(mutex_);
  target_ = path;
  dvd_ = dvd;
}

std::string ImageFileDrive::Target() const {
  std::lock_guard lock(mutex_);
  return target_;
}

HRESULT ImageFileDrive::GetMediaInfo(DWORD* flags, DWORD* capacity) {
  // Copied under the lock, so the file system is queried without holding it.
  std::string target;
  bool dvd = true;
  {
    std::lock_guard lock(mutex_);
    target = target_;
    dvd = dvd_;
  }
  if (flags) *flags = kMediaPresent | (dvd ? kMediaDvd : kMediaCd);
  if (capacity) {
    // The same space holds fewer CD sectors, counted at the raw size. The cap is applied before
    // narrowing to DWORD, so a huge disk cannot wrap to a small number.
    const uint64_t sectors = FreeBytes(FolderOf(target)) / (dvd ? kUserSector : kRawSector);
    *capacity = static_cast<DWORD>(std::min<uint64_t>(sectors, kLargestMediumSectors));
  }
  return S_OK;
}

HRESULT ImageFileDrive::ReadSectors(DWORD, DWORD, BYTE*, DWORD* read) {
  *read = 0;
  return BURN_E_NOMEDIA;
}

// The last entry of starts is an end mark, not a track, so one track needs two entries. An empty
// result means that no sheet can be made.
std::string ImageFileDrive::CueSheet(const std::string& binName, const std::vector<DWORD>& starts) {
  // A sheet has no way to quote these.
  if (binName.empty() || binName.find_first_of("\"\r\n") != std::string::npos || starts.size() < 2) return {};
  std::string sheet = "FILE \"" + binName + "\" BINARY\r\n";
  for (size_t k = 0; k + 1 < starts.size(); ++k) {
    const DWORD at = starts[k];
    char lines[96];
    // Positions are minutes, seconds and frames at 75 frames a second, so 4500 to the minute.
    // Sector 10000 becomes 02:13:25.
    std::snprintf(lines, sizeof lines, "  TRACK %02u MODE2/2352\r\n    INDEX 01 %02u:%02u:%02u\r\n",
                  static_cast<unsigned>(k + 1), static_cast<unsigned>(at / 4500),
                  static_cast<unsigned>(at / 75 % 60), static_cast<unsigned>(at % 75));
    sheet += lines;
  }
  return sheet;
}

HRESULT ImageFileDrive::Burn(ISectorSource* source, DWORD options, IKCDRProgress* progress) {
  if (busy_.exchange(true)) return BURN_E_BUSY;
  struct Idle {
    std::atomic<bool>& busy;
    ~Idle() { busy = false; }
  } idle{busy_};
  abort_ = false;
  // A copy, so a SetTarget during the burn affects the next one and not this one.
  const std::string target = Target();
  if (target.empty()) return BURN_E_NOMEDIA;  // no file named

  SourceShape shape;
  HRESULT hr = PrepareSource(source, &shape);
  if (FAILED(hr)) return hr;
  const bool raw = shape.mode == 1;
  fs::path image = target;
  fs::path cue;
  std::string sheet;
  if (raw) {
    std::vector<DWORD> starts;
    hr = ReadCdxaTracks(source, shape.sectors, &starts);
    if (FAILED(hr)) return hr;
    BinAndCue(target, &image, &cue);
    // Built before any file is opened, so a name the sheet cannot hold ends the burn with nothing
    // created.
    sheet = CueSheet(image.filename().string(), starts);
    if (sheet.empty()) return BURN_E_CREATE;
  }
  // Needs 64 bits: 2300000 sectors of 2048 bytes are 4710400000 bytes, more than a DWORD holds.
  const uint64_t bytes = static_cast<uint64_t>(shape.sectors) * shape.sectorSize + sheet.size();
  // FreeBytes gives 0 for a folder it cannot query, so such a target is refused here too.
  if (bytes > FreeBytes(FolderOf(image.string()))) return BURN_E_TOOLARGE;

  const bool test = (options & kBurnTestWrite) != 0;
  platform::AtomicFileWriter file;
  std::error_code ec;
  if (!test && !file.Open(image, ec)) return BURN_E_CREATE;
  // In a test run the source is still read and progress reported, but no byte is written.
  hr = FeedSource(source, shape, progress, abort_, [&](const BYTE* data, DWORD sectors) -> HRESULT {
    if (!test && !file.Write(data, static_cast<size_t>(sectors) * shape.sectorSize)) return BURN_E_WRITEFILE;
    return S_OK;
  });
  if (FAILED(hr) || test) return hr;  // the writer drops its unfinished file
  // The sheet is written whole beside the BIN before either takes its name.
  platform::AtomicFileWriter cueFile;
  if (raw && (!cueFile.Open(cue, ec) || !cueFile.Write(sheet))) return BURN_E_WRITEFILE;
  // The error code separates a full disk from other failures to put the file in place.
  if (!file.Commit(ec)) return ec == std::errc::no_space_on_device ? BURN_E_DISKFULL : BURN_E_WRITEFILE;
  if (raw && !cueFile.Commit(ec)) return BURN_E_WRITEFILE;
  return S_OK;
}

}  // namespace burnhub
