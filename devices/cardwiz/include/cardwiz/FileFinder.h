#pragma once
// The transfer library's file finder: one search at a time, either on the
// local file system or through a source of the file system (the camera
// source), chosen per search.

#include <cstdint>
#include <string>

#include "platform/Files.h"

class CVfsSource;

namespace cardwiz {

class CFileFinder {
 public:
  CFileFinder() = default;
  ~CFileFinder() { Close(); }
  CFileFinder(const CFileFinder&) = delete;
  CFileFinder& operator=(const CFileFinder&) = delete;

  // Starts a search of `pattern` ("folder/*.*" and the like). With a source
  // the pattern goes to it as it is; without one it is made absolute. The
  // first entry is taken by the first FindNextFile.
  bool FindFile(const std::string& pattern = "*.*", CVfsSource* source = nullptr);
  // Moves to the next entry; false at the end.
  bool FindNextFile();
  void Close();

  std::string GetFileName() const { return m_data.cFileName; }
  std::string GetFilePath() const { return m_root.empty() ? GetFileName() : m_root + "/" + GetFileName(); }
  const std::string& GetRoot() const { return m_root; }
  bool IsDirectory() const { return (m_data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
  bool IsDots() const;
  // The low 32 bits of the size, as the search reports it.
  uint32_t GetLength() const { return m_data.nFileSizeLow; }

 private:
  CVfsSource* m_source = nullptr;
  HANDLE m_handle = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAA m_data{};
  WIN32_FIND_DATAA m_next{};
  bool m_hasNext = false;
  std::string m_root;
};

}  // namespace cardwiz
