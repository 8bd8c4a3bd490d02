#pragma once
// The in-memory tree of folders and files a disc image is built from. Every
// entry keeps a valid, sibling-unique ISO name and wide name at all times.
// A folder answers IKdvdFileFolder; the tree owns its objects, so AddRef and
// Release do nothing and a folder pointer stays valid while its entry lives.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kdvdrec/image/KFile.h"
#include "platform/Com.h"

namespace kdvdrec {

constexpr HRESULT KDVD_E_NOTFOLDER = MakeHresult(0x800413ACu);    // source not a folder, or path ends with '/'
constexpr HRESULT KDVD_E_BADNAME = MakeHresult(0x800413ADu);      // a scanned name cannot be converted

class CImageFolder;

// What GetItem and the add operations report; the pointers refer to the
// tree's own strings (null when empty) and stay valid while the entry lives.
struct ImageItemInfo {
  std::int32_t isFolder = 0;
  const char* isoName = nullptr;
  const char16_t* wideName = nullptr;
  const char* sourcePath = nullptr;
  const char* scanFolderPath = nullptr;        // files found by a folder scan: the folder's source
  const char16_t* wideSourcePath = nullptr;
  const char16_t* wideScanFolderPath = nullptr;
};

struct IKdvdFileFolder : IUnknown {
  static constexpr IID Iid() { return platform::GuidFromText("{AE65E721-0B9C-4672-AAEA-68A2134119C4}"); }
  virtual HRESULT GetCount(int* count) = 0;                                      // slot 3
  virtual HRESULT GetItem(int index, ImageItemInfo* info) = 0;                   // slot 4
  virtual HRESULT Remove(int index) = 0;                                         // slot 5
  virtual HRESULT GetSubFolder(int index, IKdvdFileFolder** folder) = 0;        // slot 6
  virtual HRESULT GetParent(IKdvdFileFolder** folder) = 0;                       // slot 7
  virtual HRESULT AddFolder(const char* name, const char16_t* wideName, int* index, ImageItemInfo* info,
                            IKdvdFileFolder** folder) = 0;                       // slot 8
  virtual HRESULT AddFileA(const char* source, const char* name, const char16_t* wideName, int* index,
                           ImageItemInfo* info) = 0;                             // slot 9
  virtual HRESULT AddFileW(const char16_t* source, const char* name, const char16_t* wideName, int* index,
                           ImageItemInfo* info) = 0;                             // slot 10
  virtual HRESULT AddTreeA(const char* source, const char* name, const char16_t* wideName, int continueOnError,
                           int* index, ImageItemInfo* info, IKdvdFileFolder** folder) = 0;  // slot 11
  virtual HRESULT AddTreeW(const char16_t* source, const char* name, const char16_t* wideName,
                           int continueOnError, int* index, ImageItemInfo* info,
                           IKdvdFileFolder** folder) = 0;                        // slot 12
  virtual HRESULT GetTotalBlocks(std::uint64_t* blocks) = 0;                     // slot 13
  virtual HRESULT GetLastError(HRESULT* result, const char** path, const char16_t** widePath,
                               int reserved) = 0;                                // slot 14

protected:
  ~IKdvdFileFolder() = default;
};

struct CImageEntry {
  std::string isoName;
  std::u16string wideName;
  std::string sourcePath;         // for scanned files the name only, relative to the parent's source
  std::u16string wideSourcePath;  // empty for UTF-8 sources
  bool relativeSource = false;
  bool fixed = false;
  bool placedRelative = false;
  std::uint32_t dataStart = 0;
  std::uint64_t size = 0;
  KFileTime time;
  std::uint16_t linkCount = 1;
  std::uint64_t uniqueId = 0;
  std::uint32_t fileEntryBlock = 0;
  std::unique_ptr<CImageFolder> folder;
  CImageFolder* parent = nullptr;

  bool IsFolder() const { return folder != nullptr; }
  // The path the data is read from (a scanned file's name joined to its folder's source).
  std::string FullSourcePath() const;
  std::uint64_t Sectors() const { return (size + 2047) / 2048; }
};

struct DirExtent {
  std::uint32_t start = 0;
  std::uint32_t size = 0;  // bytes
};

class CImageFolder final : public IKdvdFileFolder {
public:
  explicit CImageFolder(CImageEntry* owner) : m_owner(owner) {}
  ~CImageFolder() = default;

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetCount(int* count) override;
  HRESULT GetItem(int index, ImageItemInfo* info) override;
  HRESULT Remove(int index) override;
  HRESULT GetSubFolder(int index, IKdvdFileFolder** folder) override;
  HRESULT GetParent(IKdvdFileFolder** folder) override;
  HRESULT AddFolder(const char* name, const char16_t* wideName, int* index, ImageItemInfo* info,
                    IKdvdFileFolder** folder) override;
  HRESULT AddFileA(const char* source, const char* name, const char16_t* wideName, int* index,
                   ImageItemInfo* info) override;
  HRESULT AddFileW(const char16_t* source, const char* name, const char16_t* wideName, int* index,
                   ImageItemInfo* info) override;
  HRESULT AddTreeA(const char* source, const char* name, const char16_t* wideName, int continueOnError, int* index,
                   ImageItemInfo* info, IKdvdFileFolder** folder) override;
  HRESULT AddTreeW(const char16_t* source, const char* name, const char16_t* wideName, int continueOnError,
                   int* index, ImageItemInfo* info, IKdvdFileFolder** folder) override;
  HRESULT GetTotalBlocks(std::uint64_t* blocks) override;
  HRESULT GetLastError(HRESULT* result, const char** path, const char16_t** widePath, int reserved) override;

  // For the builder and the authoring run.
  std::vector<std::unique_ptr<CImageEntry>>& Entries() { return m_entries; }
  const std::vector<std::unique_ptr<CImageEntry>>& Entries() const { return m_entries; }
  CImageEntry* Owner() const { return m_owner; }
  // Adds an entry with the given names (normalised and made unique); S_FALSE
  // when a name had to change to be unique.
  HRESULT AddEntry(std::unique_ptr<CImageEntry> entry, std::string isoSource, std::u16string wideSource,
                   CImageEntry** added);
  CImageEntry* FindByIsoName(const std::string& isoName) const;

  bool fixed = false;
  std::uint16_t dirNumber = 0;
  DirExtent isoExtent;
  DirExtent jolietExtent;
  std::uint32_t fidBlock = 0;
  std::uint32_t fidSize = 0;

private:
  HRESULT Fail(HRESULT hr, const std::string& path, const std::u16string& widePath);
  HRESULT AddTree(const std::string& source, const std::u16string& wideSource, const char* name,
                  const char16_t* wideName, int continueOnError, int* index, ImageItemInfo* info,
                  IKdvdFileFolder** folder);
  HRESULT AddFile(const std::string& source, const std::u16string& wideSource, const char* name,
                  const char16_t* wideName, int* index, ImageItemInfo* info);
  void ClearError();

  CImageEntry* m_owner;
  std::vector<std::unique_ptr<CImageEntry>> m_entries;
  HRESULT m_lastResult = S_OK;
  std::string m_lastPath;
  std::u16string m_lastWidePath;
};

void FillItemInfo(const CImageEntry& entry, ImageItemInfo* info);

// The root of a new image with the fixed folders VIDEO_RM and VIDEO_TS, all
// dated `time`; a data disc's root (`videoFolders` false) starts empty. The
// root entry is fixed, its folder is not: files added at the root are placed
// like those of any other folder.
std::unique_ptr<CImageEntry> CreateImageRoot(const KFileTime& time, bool videoFolders = true);

// Sorts every folder's entries, recursively, by ISO name (byte-wise) or by
// wide name (by character value).
void SortByIsoName(CImageFolder& folder);
void SortByWideName(CImageFolder& folder);

// The folders below and including `root`, breadth-first in the current order.
std::vector<CImageFolder*> FoldersBreadthFirst(CImageFolder& root);

}  // namespace kdvdrec
