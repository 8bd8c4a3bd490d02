#pragma once
// The one object through which the program lists, inspects, copies, moves,
// renames, deletes and materialises files of any source: disk folders,
// cameras, search results, the disc catalog, the album and zip archives.
// Its operations have the shape of the Win32 file functions; each is handed
// to the source that claims the path, asked in a fixed order (claims, with
// the zip source winning over the others) or in a rotating order that starts
// at the source that answered last.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/WinTypes.h"
#include "vfs/VfsRootInfo.h"
#include "vfs/VfsSource.h"
#include "vfs/VfsTypes.h"

struct BROWSERITEM;

// What the disc catalog source adds for the manager's folder-tree delete.
class IVfsDiscCatalog {
 public:
  virtual ~IVfsDiscCatalog() = default;
  // Deletes the catalogued disc named by the path after the catalog's root.
  virtual BOOL DeleteDisc(const std::string& discPath) = 0;
  // What the browser's loader asks of the catalog (a catalog without them
  // answers FALSE): the stored record of a catalogued file, the store of
  // a file's picture facts and thumbnail, and the catalog's path of a
  // disc by its volume serial number.
  virtual BOOL GetItemInfo(const std::string& path, BROWSERITEM* out) {
    (void)path, (void)out;
    return FALSE;
  }
  virtual BOOL UpdateItemAndThumbnail(const std::string& path, const BROWSERITEM* item) {
    (void)path, (void)item;
    return FALSE;
  }
  virtual BOOL GetDiscPathBySerial(DWORD serial, std::string* path) {
    (void)serial, (void)path;
    return FALSE;
  }
  // The thumbnails of a catalogued folder go; its records stay.
  virtual BOOL ForgetFolderThumbnails(const std::string& folderPath) {
    (void)folderPath;
    return FALSE;
  }
};

// A source built in a library above this one takes its slot through a
// factory that its own file registers (a static registrar): every manager
// made afterwards asks the factory for the slot of that type. Types 1 to 4
// only; FALSE for another type or a null factory.
using VfsSourceFactory = std::unique_ptr<CVfsSource> (*)();
BOOL RegisterVfsSourceFactory(int type, VfsSourceFactory factory);

class CVfsManager {
 public:
  // Asks the user a question of the file system by its text id and message
  // box style, with one text to format into it; answers the button (IDYES...).
  using MessageBoxProc = std::function<int(UINT textId, UINT style, const std::string& argument)>;

  // Creates the six sources in type order: disk, camera, search, catalog,
  // album, zip. The camera, search, catalog and album slots hold their
  // registered sources, or plain ones until their own are installed.
  CVfsManager();
  ~CVfsManager();
  CVfsManager(const CVfsManager&) = delete;
  CVfsManager& operator=(const CVfsManager&) = delete;

  // The program's manager.
  static CVfsManager& Instance();

  // Puts a source into the slot of its type and answers the one it replaces.
  std::unique_ptr<CVfsSource> InstallSource(std::unique_ptr<CVfsSource> source);

  CVfsSource* GetSource(int type);
  int FindSourceIndex(const std::string& path);
  // A source other than `asking` holds a root of that name.
  bool IsRootHeldElsewhere(const std::string& root, const CVfsSource* asking);

  BOOL AddRoot(CVfsRootInfo& info);
  BOOL RemoveRoot(const std::string& name);
  void GetAllRoots(std::vector<std::string>& out, const int* indexes = nullptr, int count = 0);
  void ClearAllRoots();
  void SetNotifyCallback(VFSNOTIFYPROC proc);

  HANDLE FindFirstFile(const std::string& pattern, WIN32_FIND_DATAA* data);
  BOOL FindNextFile(HANDLE find, WIN32_FIND_DATAA* data);
  BOOL FindClose(HANDLE find);
  // The index of the source that answers a find handle, -1 for none.
  static int GetFindSourceIndex(HANDLE find);

  BOOL SetCurrentDirectory(const std::string& path);
  DWORD GetCurrentDirectory(DWORD size, char* buffer);
  BOOL CreateDirectory(const std::string& path, LPVOID securityAttributes = nullptr);
  BOOL RemoveDirectory(const std::string& path);

  BOOL IsFolder(const std::string& path);
  DWORD GetFileAttributes(const std::string& path);
  BOOL IsReadOnly(const std::string& path);
  BOOL IsOnline(const std::string& path);
  BOOL CanDelete(const std::string& path);
  BOOL CanPerform(const std::string& path, DWORD mask);
  void GetShellAttributes(const std::string& path, DWORD& attributes);

  BOOL MoveFile(const std::string& from, const std::string& to);
  BOOL CopyFile(const std::string& from, const std::string& to, BOOL failIfExists);
  int FileOperationMove(SHFILEOPSTRUCTA& op);
  int FileOperationDelete(SHFILEOPSTRUCTA& op);
  BOOL DeleteFile(const std::string& path, BOOL confirm);
  BOOL SetVolumeLabel(const std::string& root, const std::string& label);

  BOOL GetRealPath(const std::string& path, std::string& out, int reserved = 1, BOOL silent = FALSE,
                   BOOL byAttributes = FALSE);
  BOOL ReleaseRealPath(const std::string& path, BOOL modified, BOOL discard);

  DWORD QueryDropEffect(const std::vector<std::string>& files, const std::string& target);
  BOOL Drop(const std::vector<std::string>& files, const std::string& target, DWORD effect);
  BOOL GetOriginalPath(const std::string& path, std::string& out);
  HGLOBAL GetThumbnail(const std::string& path, int* width, int* height, DWORD* size);
  BOOL GetFileStatus(const std::string& path, CVfsFileStatus& status, uint64_t* size64 = nullptr);

  // The folder for temporary copies, kept with a trailing '/'.
  void SetTempRoot(const std::string& folder);
  // Copies the temporary root into the buffer; its length, or 0 when the
  // buffer cannot hold it and its zero. Without a root set, the default is
  // "VFS/" inside the user's private temporary folder, made when missing.
  DWORD GetTempPath(DWORD size, char* buffer);
  // The temporary root, empty when it cannot be had.
  std::string GetTempRoot();
  // A unique "vmb_vfs" temporary file in the temporary root; empty on failure.
  std::string MakeTempFile();

  BOOL MoveFolderTree(const std::string& from, const std::string& to);
  BOOL CopyFolderTree(const std::string& from, const std::string& to, std::vector<std::string>* created);
  BOOL DeleteFolderTree(const std::string& path, BOOL confirm, BOOL* aborted);

  void SetMessageBoxProc(MessageBoxProc proc);
  // Without a registered procedure nothing is shown and questions answer No.
  int AskMessageBox(UINT textId, UINT style, const std::string& argument);

  // Index of the source that answered the last rotating question.
  int GetLastAnsweringIndex();

 private:
  struct FindRecord;
  int ClaimIndex(const std::string& path);
  // CopyFile with the claim of the target's folder given (-2: not known
  // yet, looked up when needed): a tree's copy asks it once per folder.
  // `fromIndex` is the claim of the source file when the caller knows it
  // (-2: not known, asked here).
  BOOL CopyFileInto(const std::string& from, const std::string& to, BOOL failIfExists, int& toFolderIndex,
                    int fromIndex = -2);
  int RotatingStart();
  void SetLastAnswering(int index);
  BOOL RecursiveDelete(const std::string& path, BOOL confirm, BOOL* aborted);

  struct Memory {
    std::string path;
    bool valid = false;
    DWORD answer = 0;
  };

  std::mutex m_lastLock;
  std::atomic<int> m_currentIndex{0};
  int m_lastAnswering = 0;
  int m_count = kVfsSourceCount;
  std::array<std::unique_ptr<CVfsSource>, kVfsSourceSlots> m_sources;
  std::string m_tempRoot;
  Memory m_readOnly, m_online, m_canDelete, m_canPerform;
  MessageBoxProc m_messageBox;
};
