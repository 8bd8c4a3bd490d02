#pragma once
// The engine's file layer on POSIX calls: a file object with HRESULT
// results, the errno map, file information with a time record and folder
// enumeration (a file as a shared read stream is the media side's
// CFileByteStream). Paths are UTF-8 ("A" calls) or
// UTF-16 ("W" calls, converted to UTF-8 for the system). A path that does
// not exist as written is looked up once more without regard to ASCII case,
// component by component, so that a disc folder's VIDEO_TS is found as
// video_ts and the other way round.

#include <cstdint>
#include <string>

#include "kdvdrec/media/KdvdResult.h"
#include "platform/Com.h"

namespace kdvdrec {

constexpr HRESULT KDVD_E_CREATE = MakeHresult(0x8004138Cu);
constexpr HRESULT KDVD_E_WRITE = MakeHresult(0x8004138Eu);
constexpr HRESULT KDVD_E_DISKFULL = MakeHresult(0x800413A4u);
constexpr HRESULT KDVD_E_SYSTEM = MakeHresult(0x800413ABu);

// Time stamp of files and of the disc image.
struct KFileTime {
  std::uint16_t valid = 0;  // 1 when filled
  std::uint16_t year = 0, month = 0, day = 0, dayOfWeek = 0;
  std::uint16_t hour = 0, minute = 0, second = 0;
  std::int16_t utcOffsetMinutes = 0;  // local minus UTC
  std::uint8_t daylight = 0;
};

// errno to the engine's HRESULT: 0 -> 0; ENOENT, ENOTDIR, EMFILE, ENFILE ->
// not found; ENOMEM, EFAULT -> E_OUTOFMEMORY; ENOSPC, EDQUOT -> disk full;
// anything else -> KDVD_E_SYSTEM, which each operation replaces by its own code.
HRESULT MapErrno(int error);

// Local time of a POSIX time with its offset and daylight flag.
KFileTime FileTimeFromUnix(std::int64_t seconds);
KFileTime NowTime();

// `path` as it exists, trying an ASCII case-blind match of each component
// that is missing; the path unchanged when nothing matches.
std::string ResolvePathNoCase(const std::string& path);

std::string WideToPath(const std::u16string& path);

// Size, last-write time and folder flag (all outputs optional).
HRESULT GetFileInfoA(const std::string& path, std::uint64_t* size, KFileTime* time, bool* isFolder);
HRESULT GetFileInfoW(const std::u16string& path, std::uint64_t* size, KFileTime* time, bool* isFolder);

class CKFile {
public:
  CKFile() = default;
  ~CKFile() { Close(); }
  CKFile(const CKFile&) = delete;
  CKFile& operator=(const CKFile&) = delete;

  HRESULT CreateA(const std::string& path, bool readToo = false);
  HRESULT OpenA(const std::string& path, bool write = false);
  HRESULT OpenW(const std::u16string& path, bool write = false);
  HRESULT Write(const void* data, std::uint32_t bytes);
  // The number of bytes read; the result stays in the object.
  std::uint32_t Read(void* buffer, std::uint32_t bytes);
  HRESULT Seek(std::uint32_t offset) { return Seek64(offset); }
  HRESULT Seek64(std::uint64_t offset);
  HRESULT SeekEnd(std::uint64_t* end = nullptr);
  void Close();

  bool IsOpen() const { return m_fd >= 0; }
  HRESULT LastResult() const { return m_result; }

private:
  HRESULT Set(HRESULT hr) { return m_result = hr; }
  int m_fd = -1;
  HRESULT m_result = S_OK;
};

// Lists a folder's names, "." and ".." included as the system gives them.
// The result is 0 at the end of the list and not-found for a missing folder.
class CKFindFiles {
public:
  CKFindFiles() = default;
  ~CKFindFiles() { FindClose(); }
  CKFindFiles(const CKFindFiles&) = delete;
  CKFindFiles& operator=(const CKFindFiles&) = delete;

  // The first name, or null at the end or on failure.
  const char* FindFirstA(const std::string& folder, bool* isFolder);
  const char* FindNextA(bool* isFolder);
  const char16_t* FindFirstW(const std::u16string& folder, bool* isFolder);
  const char16_t* FindNextW(bool* isFolder);
  void FindClose();
  HRESULT LastResult() const { return m_result; }

private:
  const char* Next(bool* isFolder);
  void* m_dir = nullptr;  // DIR*
  std::string m_folder;
  std::string m_name;
  std::u16string m_wideName;
  HRESULT m_result = S_OK;
};

// Deletes a file; true when it is gone.
bool DeleteA(const std::string& path);

// Sum of the sizes of the files, or the first failing file's error.
HRESULT SumFileSizes(const std::string* paths, int count, std::uint64_t* total);

}  // namespace kdvdrec
