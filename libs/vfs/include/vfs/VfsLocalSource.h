#pragma once
// Source 0 of the file system manager: ordinary disk paths. Its operations
// are the platform's file functions, passed through unchanged; it claims
// only absolute native paths that exist, has no roots and never copies a
// file to make a real path.

#include <optional>
#include <vector>

#include "vfs/VfsSource.h"

class CVfsLocalSource : public CVfsSource {
 public:
  CVfsLocalSource();

  HANDLE FindFirstFile(const std::string& pattern, WIN32_FIND_DATAA* data) override;
  BOOL FindNextFile(HANDLE find, WIN32_FIND_DATAA* data) override;
  BOOL FindClose(HANDLE find) override;
  BOOL SetCurrentDirectory(const std::string& path) override;
  DWORD GetCurrentDirectory(DWORD size, char* buffer) override;
  BOOL CreateDirectory(const std::string& path, LPVOID securityAttributes) override;
  BOOL RemoveDirectory(const std::string& path, int reserved) override;
  DWORD GetFileAttributes(const std::string& path) override;
  BOOL MoveFile(const std::string& from, const std::string& to) override;
  BOOL CopyFile(const std::string& from, const std::string& to, BOOL failIfExists) override;
  int FileOperationMove(SHFILEOPSTRUCTA& op) override;
  int FileOperationDelete(SHFILEOPSTRUCTA& op) override;
  BOOL DeleteFile(const std::string& path, BOOL confirm, int reserved) override;
  BOOL SetVolumeLabel(const std::string& root, const std::string& label) override;
  BOOL GetRealPath(const std::string& path, int resultIndex, std::string& out, int reserved,
                   BOOL silent, BOOL byAttributes) override;
  BOOL ReleaseRealPath(const std::string& path, int resultIndex, BOOL modified, BOOL discard) override;

  // The archives (files matching *.zip) that a listing passed on its way to
  // its end, when its pattern showed every entry of the folder; nothing when
  // the listing has not ended or may have passed over some. Lets the zip
  // source report the folder's archives without reading the folder again.
  std::optional<std::vector<WIN32_FIND_DATAA>> TakeArchives(HANDLE find);

 private:
  struct FindHandle;
};

// The shell file operation over disk paths: FO_MOVE and FO_RENAME move each
// name of pFrom to the name of pTo at the same place (or into pTo when it
// names one folder), never replacing what exists; FO_COPY copies likewise,
// folders with their contents; FO_DELETE moves the names to the trash with
// FOF_ALLOWUNDO and deletes them (folders with their contents) without it.
// 0 when every name was done, else non-zero with the last error set.
int SHFileOperationA(SHFILEOPSTRUCTA* op);
