#include "vmbwvcd/VcdBurnImage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "burnhub/CdxaImage.h"
#include "platform/RegularFile.h"
#include "vmbwvcd/FileHelpers.h"

namespace vmbwvcd {

using burnhub::BURN_E_BADSOURCE;

namespace {

constexpr DWORD kRawSector = burnhub::kCdxaBlockSize;
constexpr size_t kSheetLimit = 64 * 1024;  // a cue sheet of 99 tracks is a few kilobytes
constexpr DWORD kCopyRun = 64;             // sectors copied at a time

// The words of one line; a quoted word keeps its blanks.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i == line.size()) break;
    std::string word;
    if (line[i] == '"') {
      const size_t end = line.find('"', i + 1);
      if (end == std::string_view::npos) return {};  // an open quote: not a line we read
      word = std::string(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) word += line[i++];
    }
    words.push_back(std::move(word));
  }
  return words;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A number of 1 to 3 digits.
bool Digits(std::string_view text, DWORD* value) {
  if (text.empty() || text.size() > 3) return false;
  DWORD v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<DWORD>(c - '0');
  }
  *value = v;
  return true;
}

// "mm:ss:ff" as a sector number from the start of the file.
bool ReadAddress(std::string_view text, DWORD* sector) {
  const size_t a = text.find(':');
  const size_t b = a == std::string_view::npos ? a : text.find(':', a + 1);
  if (b == std::string_view::npos) return false;
  DWORD m = 0, s = 0, f = 0;
  if (!Digits(text.substr(0, a), &m) || !Digits(text.substr(a + 1, b - a - 1), &s) || !Digits(text.substr(b + 1), &f))
    return false;
  if (s >= 60 || f >= 75) return false;
  *sector = (m * 60 + s) * 75 + f;
  return true;
}

HRESULT WriteAll(int fd, const BYTE* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t w = ::write(fd, data + done, size - done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return errno == ENOSPC || errno == EDQUOT ? burnhub::BURN_E_DISKFULL : burnhub::BURN_E_WRITEFILE;
    done += static_cast<size_t>(w);
  }
  return S_OK;
}

HRESULT ReadAll(int fd, BYTE* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t r = ::read(fd, data + done, size - done);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return burnhub::BURN_E_READ;
    if (r == 0) return burnhub::BURN_E_SHORTSOURCE;  // the BIN shrank meanwhile
    done += static_cast<size_t>(r);
  }
  return S_OK;
}

class Fd {
 public:
  explicit Fd(int fd) : m_fd(fd) {}
  ~Fd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return m_fd; }
  int release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
  }

 private:
  int m_fd;
};

// Why a file could not be opened: a name that is there but is no regular file
// (a folder, a FIFO, a device) cannot be read; anything else cannot be opened.
HRESULT OpenFailure() {
  return errno == EINVAL || errno == EISDIR ? burnhub::BURN_E_READ : burnhub::BURN_E_OPEN;
}

HRESULT ReadSheet(const std::string& path, std::string* sheet) {
  Fd fd(platform::OpenRegularFileNoFollow(path.c_str()));
  if (fd.get() < 0) return OpenFailure();
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return burnhub::BURN_E_READ;
  if (st.st_size <= 0 || static_cast<uint64_t>(st.st_size) > kSheetLimit) return BURN_E_BADSOURCE;
  sheet->resize(static_cast<size_t>(st.st_size));
  return ReadAll(fd.get(), reinterpret_cast<BYTE*>(sheet->data()), sheet->size());
}

HRESULT CopyImage(int bin, int out, const BYTE* header, uint64_t sectors, const std::function<bool()>& aborted) {
  HRESULT hr = WriteAll(out, header, kRawSector);
  std::vector<BYTE> buffer(static_cast<size_t>(kCopyRun) * kRawSector);
  for (uint64_t done = 0; SUCCEEDED(hr) && done < sectors;) {
    if (aborted && aborted()) return E_ABORT;
    const size_t bytes = static_cast<size_t>(std::min<uint64_t>(kCopyRun, sectors - done)) * kRawSector;
    hr = ReadAll(bin, buffer.data(), bytes);
    if (SUCCEEDED(hr)) hr = WriteAll(out, buffer.data(), bytes);
    done += bytes / kRawSector;
  }
  return hr;
}

}  // namespace

HRESULT ReadCueTracks(std::string_view sheet, uint64_t sectors, std::vector<DWORD>* starts) {
  starts->clear();
  if (sectors == 0 || sectors >= burnhub::kCdxaSectorLimit) return BURN_E_BADSOURCE;
  bool file = false;
  bool open = false;  // a track whose index 01 has not come yet
  DWORD track = 0;
  std::vector<DWORD> found;
  size_t at = 0;
  while (at < sheet.size()) {
    size_t end = sheet.find('\n', at);
    if (end == std::string_view::npos) end = sheet.size();
    std::string_view line = sheet.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The file's name is not needed (the BIN is the one beside the sheet)
    // and may hold any character: only its kind is read.
    std::string_view trimmed = line;
    while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.front()))) trimmed.remove_prefix(1);
    while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back()))) trimmed.remove_suffix(1);
    if (trimmed.size() > 5 && Upper(std::string(trimmed.substr(0, 5))) == "FILE ") {
      // One BIN holds the whole disc.
      if (file || trimmed.size() < 12 || Upper(std::string(trimmed.substr(trimmed.size() - 7))) != " BINARY")
        return BURN_E_BADSOURCE;
      file = true;
      continue;
    }
    const std::vector<std::string> w = Words(line);
    if (w.empty()) {
      // A blank line is fine; a line with an open quote is not.
      if (line.find('"') != std::string_view::npos) return BURN_E_BADSOURCE;
      continue;
    }
    const std::string key = Upper(w[0]);
    if (key == "FILE") {
      return BURN_E_BADSOURCE;  // a file without its name and kind
    } else if (key == "TRACK") {
      DWORD number = 0;
      if (!file || open || w.size() != 3 || !Digits(w[1], &number) || number != track + 1 ||
          Upper(w[2]) != "MODE2/2352") {
        return BURN_E_BADSOURCE;
      }
      if (++track > burnhub::kCdxaMaxTracks) return BURN_E_BADSOURCE;
      open = true;
    } else if (key == "INDEX") {
      DWORD index = 0, sector = 0;
      if (track == 0 || w.size() != 3 || !Digits(w[1], &index) || !ReadAddress(w[2], &sector))
        return BURN_E_BADSOURCE;
      if (index != 1) continue;  // gaps (00) and marks inside a track (02 ...) lie in the BIN as they are
      if (!open) return BURN_E_BADSOURCE;
      if (found.empty() ? sector != 0 : sector <= found.back()) return BURN_E_BADSOURCE;
      if (sector >= sectors) return BURN_E_BADSOURCE;
      found.push_back(sector);
      open = false;
    } else if (key == "PREGAP" || key == "POSTGAP") {
      // Sectors the BIN does not hold: the disc would not be the file.
      return BURN_E_BADSOURCE;
    } else if (key != "REM" && key != "FLAGS" && key != "CATALOG" && key != "TITLE" && key != "PERFORMER" &&
               key != "SONGWRITER" && key != "ISRC") {
      return BURN_E_BADSOURCE;
    }
  }
  if (found.empty() || open) return BURN_E_BADSOURCE;
  found.push_back(static_cast<DWORD>(sectors));
  *starts = std::move(found);
  return S_OK;
}

HRESULT ConvertVcdImage(const std::string& image, const std::function<bool()>& aborted) {
  const std::string folder = FolderPart(image, true);
  const std::string title = FileTitle(image);
  const std::string cue = JoinFolderName(folder, title + ".cue");

  Fd bin(platform::OpenRegularFileNoFollow(image.c_str()));
  if (bin.get() < 0) return OpenFailure();
  struct stat st {};
  if (::fstat(bin.get(), &st) != 0) return burnhub::BURN_E_READ;
  const auto size = static_cast<uint64_t>(st.st_size);
  if (size == 0 || size % kRawSector != 0) return BURN_E_BADSOURCE;
  const uint64_t sectors = size / kRawSector;

  std::string sheet;
  HRESULT hr = ReadSheet(cue, &sheet);
  if (FAILED(hr)) return hr;
  std::vector<DWORD> starts;
  hr = ReadCueTracks(sheet, sectors, &starts);
  if (FAILED(hr)) return hr;
  std::vector<BYTE> header(kRawSector);
  if (!burnhub::BuildCdxaTrackHeader(starts, header.data())) return BURN_E_BADSOURCE;

  // The new image is made under a name of its own beside the BIN and takes
  // the BIN's name only when it is whole.
  const std::string made = MakeTempName(folder, "ixa");
  if (made.empty() || FolderPart(made, true) != folder) return burnhub::BURN_E_CREATE;
  Fd out(::open(made.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW));
  if (out.get() < 0) {
    ::unlink(made.c_str());
    return burnhub::BURN_E_CREATE;
  }
  hr = CopyImage(bin.get(), out.get(), header.data(), sectors, aborted);
  if (::close(out.release()) != 0 && SUCCEEDED(hr)) hr = burnhub::BURN_E_WRITEFILE;
  if (SUCCEEDED(hr) && ::rename(made.c_str(), image.c_str()) != 0) hr = burnhub::BURN_E_CREATE;
  if (FAILED(hr)) {
    ::unlink(made.c_str());
    return hr;
  }
  ::unlink(cue.c_str());
  return S_OK;
}

}  // namespace vmbwvcd
