#pragma once
// The base of every source of the file system manager: Win32-shaped file
// operations that answer the neutral failure unless a source overrides them,
// the source's roots, and real paths: local copies of virtual files, shared
// through a reference count and copied back when a caller changed them.
// An object of this class also serves as the manager's find handle.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/WinTypes.h"
#include "vfs/VfsRootInfo.h"
#include "vfs/VfsTypes.h"

class CVfsManager;

class CVfsSource {
 public:
  CVfsSource();
  virtual ~CVfsSource();
  CVfsSource(const CVfsSource&) = delete;
  CVfsSource& operator=(const CVfsSource&) = delete;

  virtual void SetNotifyCallback(VFSNOTIFYPROC proc);
  virtual BOOL AddRoot(const CVfsRootInfo& info);
  virtual BOOL RemoveRoot(const std::string& name);
  virtual void GetRoots(std::vector<std::string>& out);
  // The roots once a look the source has under way has answered (the
  // camera source looks for its devices off the window's start; GetRoots
  // gives what is known now).
  virtual void GetRootsLookedUp(std::vector<std::string>& out) { GetRoots(out); }
  // The roots known without looking for any: the camera source knows none
  // before it has looked for its devices, and is not made to look (that
  // loads the camera drivers' table, seconds at the program's start).
  virtual void GetKnownRoots(std::vector<std::string>& out) { GetRoots(out); }
  virtual int FindRoot(const std::string& name);
  virtual void ClearRoots();
  virtual HANDLE FindFirstFile(const std::string& pattern, WIN32_FIND_DATAA* data);
  virtual BOOL FindNextFile(HANDLE find, WIN32_FIND_DATAA* data);
  virtual BOOL FindClose(HANDLE find);
  virtual BOOL SetCurrentDirectory(const std::string& path);
  virtual DWORD GetCurrentDirectory(DWORD size, char* buffer);
  virtual BOOL CreateDirectory(const std::string& path, LPVOID securityAttributes);
  virtual BOOL RemoveDirectory(const std::string& path, int reserved);
  virtual BOOL IsReadOnly(const std::string& path);
  virtual BOOL CanDelete(const std::string& path);
  // INVALID_FILE_ATTRIBUTES: the path is not this source's.
  virtual DWORD GetFileAttributes(const std::string& path);
  virtual BOOL MoveFile(const std::string& from, const std::string& to);
  virtual BOOL CopyFile(const std::string& from, const std::string& to, BOOL failIfExists);
  virtual int FileOperationMove(SHFILEOPSTRUCTA& op);
  virtual int FileOperationDelete(SHFILEOPSTRUCTA& op);
  virtual BOOL DeleteFile(const std::string& path, BOOL confirm, int reserved);
  virtual BOOL SetVolumeLabel(const std::string& root, const std::string& label);
  virtual BOOL GetRealPath(const std::string& path, int resultIndex, std::string& out, int reserved,
                           BOOL silent, BOOL byAttributes);
  virtual BOOL ReleaseRealPath(const std::string& path, int resultIndex, BOOL modified, BOOL discard);
  virtual void ReleaseAll();
  virtual DWORD QueryDropEffect(const std::vector<std::string>& files, const std::string& target);
  virtual BOOL Drop(const std::vector<std::string>& files, const std::string& target, DWORD effect);
  virtual HGLOBAL GetThumbnail(const std::string& path, int* width, int* height, DWORD* size, int* stop);
  virtual BOOL GetOriginalPath(const std::string& path, std::string& out);
  virtual BOOL StoreThumbnail(const std::string& path, HGLOBAL thumbnail, DWORD packedSize);
  virtual BOOL DropThumbnail(const std::string& path);

  int GetType() const { return m_type; }
  // The manager that holds this source (set when the manager takes it).
  CVfsManager* GetManager() const { return m_manager; }
  void SetManager(CVfsManager* manager) { m_manager = manager; }

  // Find-handle form: the answering source's index, its own handle and the
  // pattern that was asked for.
  HANDLE GetInnerHandle() const { return m_innerHandle; }
  const char* GetPattern() const { return m_pattern; }

  // Number of materialised files (for callers that show what is held).
  size_t GetMaterialisedCount();

  void Lock() { m_mutex.lock(); }
  void Unlock() { m_mutex.unlock(); }

 protected:
  bool IsQuiet() const { return m_quiet != 0; }

  int m_type = -1;
  int m_quiet = 0;
  CVfsManager* m_manager = nullptr;

 private:
  friend class CVfsManager;

  struct Materialised {
    std::string path;       // exactly as given to GetRealPath
    std::string tempFile;   // the unique temporary file made for it
    std::string localCopy;  // the local copy inside "<tempFile>.dir"
    unsigned refs = 0;
    unsigned modified = 0;
  };

  std::vector<std::string> m_roots;
  std::vector<Materialised> m_materialised;
  std::recursive_mutex m_mutex;
  HANDLE m_innerHandle = INVALID_HANDLE_VALUE;
  char m_pattern[MAX_PATH] = {};
};

// Removes a temporary copy made for a real path: the copy, its ".dir" folder
// and the unique temporary file, attributes cleared first.
void RemoveVfsTempCopy(const std::string& localCopy, const std::string& tempFile);

// Walks a list of zero-terminated names ended by an empty name.
std::vector<std::string> SplitNameList(LPCSTR list);
