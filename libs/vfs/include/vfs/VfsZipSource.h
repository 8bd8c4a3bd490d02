#pragma once
// Source 5 of the file system manager: every zip archive is a folder, and
// the path goes on inside it ("/home/a/trip.zip/day1/img.jpg"). Listing,
// attributes, copies out of and into archives, moves, deletes, new folders
// and (through the base class) real paths all run through the zip archive
// cache. When an entry needs a password the source asks through the
// notification callback and remembers the answer for that archive.

#include <mutex>
#include <string>
#include <vector>

#include "vfs/VfsSource.h"
#include "vfs/ZipArchiveCache.h"

class CVfsZipSource : public CVfsSource, public IZipArchiveReceiver {
 public:
  // Works on the program's archive cache unless another is given.
  explicit CVfsZipSource(CZipArchiveCache* cache = nullptr);
  ~CVfsZipSource() override;

  void SetNotifyCallback(VFSNOTIFYPROC proc) override;
  HANDLE FindFirstFile(const std::string& pattern, WIN32_FIND_DATAA* data) override;
  BOOL FindNextFile(HANDLE find, WIN32_FIND_DATAA* data) override;
  BOOL FindClose(HANDLE find) override;
  // FindFirstFile for the pattern of a disk folder, whose archives a listing
  // of the folder has just passed (its files that match *.zip): reports
  // them as folders without reading the folder again.
  HANDLE FindFirstFileOfListed(const std::string& pattern, std::vector<WIN32_FIND_DATAA> archives,
                               WIN32_FIND_DATAA* data);
  BOOL SetCurrentDirectory(const std::string& path) override;
  DWORD GetCurrentDirectory(DWORD size, char* buffer) override;
  BOOL CreateDirectory(const std::string& path, LPVOID securityAttributes) override;
  BOOL RemoveDirectory(const std::string& path, int reserved) override;
  DWORD GetFileAttributes(const std::string& path) override;
  BOOL MoveFile(const std::string& from, const std::string& to) override;
  BOOL CopyFile(const std::string& from, const std::string& to, BOOL failIfExists) override;
  BOOL DeleteFile(const std::string& path, BOOL confirm, int reserved) override;

  // What the main frame reads when it handles a notification of kind 5.
  std::string GetPasswordEntry();
  char* GetAnswerBuffer() const { return m_answerBuffer; }
  int GetAnswerSize() const { return m_answerSize; }
  int GetLastError() const { return m_lastError; }

  // IZipArchiveReceiver
  int OnZipPassword(const std::string& archive, const std::string& entry, char* buffer, int size) override;
  void OnZipWriterPassword(const std::string& archive, const std::string& entry, char* buffer, int size) override;
  bool OnZipError(int code) override;

  CZipArchiveCache& Cache() { return *m_cache; }

 private:
  struct FindHandle;
  // The archive that holds `path` (opened in the cache; the caller closes
  // it), with the archive's path and the path inside it, and the archive
  // file's attributes when asked.
  ZIPARCHIVE* FindArchive(const std::string& path, std::string& archivePath, std::string& inner,
                          DWORD* archiveAttributes = nullptr);
  bool LiesInArchive(const std::string& path);
  // The "*.zip" pattern of the disk folder in `pattern` when the pattern
  // admits archives, else empty.
  static std::string ArchivePatternOf(const std::string& pattern);
  static bool PassesEntryTest(const std::string& entryName, const std::string& folder, const std::string& pattern,
                              bool collecting);
  static void FillFindData(const ZIPENTRY& entry, WIN32_FIND_DATAA* data);

  CZipArchiveCache* m_cache;
  std::string m_passwordArchive;
  std::string m_passwordEntry;
  std::string m_password;
  char* m_answerBuffer = nullptr;
  int m_answerSize = 0;
  std::string m_writerArchive, m_writerEntry;
  char* m_writerBuffer = nullptr;
  int m_writerSize = 0;
  int m_lastError = 0;
  int m_lastAnswer = 1;  // 1 entered, 0 cancelled
  std::recursive_mutex m_zipMutex;
  std::string m_currentDirectory;
  VFSNOTIFYPROC m_callback = nullptr;
};

// The text id of the message that belongs to an archive result code.
UINT ZipErrorTextId(int code);
// The main frame's answer to a password question of the source: copies the
// typed password into the source's answer buffer when it is shorter than
// the buffer and answers 1; a password that does not fit is not given
// (VFS_ANSWER_PASSWORD_TOO_LONG: ask again); 2 for Cancel.
int AnswerZipPasswordQuestion(CVfsZipSource& source, const std::string& typed, bool ok);
