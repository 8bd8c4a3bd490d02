#pragma once
// A file finder with the framework finder's interface whose entries come from
// the file system manager, so the same loop walks a disk folder, a camera,
// search results, the disc catalog, the album or the inside of a zip archive.
//
//   CVfsFileFind find;
//   BOOL more = find.FindFile("/photos/*");
//   while (more) { more = find.FindNextFile(); ... find.GetFilePath() ... }

#include <ctime>
#include <memory>
#include <string>

#include "platform/Files.h"
#include "platform/WinTypes.h"

class CVfsManager;

class CVfsFileFind {
 public:
  // Finds through the program's manager unless another is given.
  explicit CVfsFileFind(CVfsManager* manager = nullptr);
  virtual ~CVfsFileFind();
  CVfsFileFind(const CVfsFileFind&) = delete;
  CVfsFileFind& operator=(const CVfsFileFind&) = delete;

  virtual std::string GetFileName() const;
  virtual std::string GetFilePath() const;
  virtual std::string GetFileTitle() const;
  virtual std::string GetFileURL() const;
  virtual std::string GetRoot() const;
  virtual BOOL GetLastWriteTime(time_t& time) const;
  virtual BOOL GetLastWriteTime(FILETIME* time) const;
  virtual BOOL GetLastAccessTime(time_t& time) const;
  virtual BOOL GetLastAccessTime(FILETIME* time) const;
  virtual BOOL GetCreationTime(time_t& time) const;
  virtual BOOL GetCreationTime(FILETIME* time) const;
  virtual BOOL MatchesMask(DWORD mask) const;
  virtual BOOL IsDots() const;
  // Starts a search (null: "*.*"); the first entry is not yet current.
  // 0 with the last error set when nothing is found.
  virtual BOOL FindFile(const char* pattern = nullptr, HANDLE* handleOut = nullptr);
  // Makes the entry fetched ahead current; 0 when it is the last one.
  virtual BOOL FindNextFile();
  virtual void CloseContext();

  void Close();
  uint32_t GetLength() const;
  uint64_t GetLength64() const;
  BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
  BOOL IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
  BOOL IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
  const WIN32_FIND_DATAA* GetFoundData() const { return m_found.get(); }

 private:
  CVfsManager& Manager() const;

  CVfsManager* m_manager;
  std::unique_ptr<WIN32_FIND_DATAA> m_found;
  std::unique_ptr<WIN32_FIND_DATAA> m_next;
  HANDLE m_search = nullptr;
  int m_lastEntry = 0;
  std::string m_root;
  char m_separator = '/';
};
