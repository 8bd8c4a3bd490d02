#pragma once
// The disc catalog's tree file: one node per catalogued disc and one per
// folder on each disc, kept in one data file that every running copy of the
// program maps whole and shares. Each disc node may own a small side file
// beside the data file ("<data file>.%08i") holding one record written and
// read whole (the disc's VOLUMEINFO).
//
// The data file is outside input: an existing file whose header, links or
// tree are damaged is refused by Open, every link is checked against the
// node count before it is followed, and every walk is bounded by the count,
// so a file changed under us can neither make us read outside the mapping
// nor loop. Every operation holds an advisory lock on the data file, so the
// copies of the program take turns, and remaps the file when another copy
// has grown it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Stored layouts, little-endian, read and written field by field.
struct CATALOGHEADER {
  char Magic[12];       // "VFS_CATALOG" and a NUL
  uint32_t Version;     // kCatalogVersion
  int32_t NodeCount;    // nodes in use, 0 .. NodeCount-1, no holes
  int32_t FirstTopLevel;  // first disc node; 0 while the table is empty
};
static_assert(sizeof(CATALOGHEADER) == 24);

struct CATALOGNODE {
  char Name[260];  // last component of the node's catalog path, NUL-terminated
  int32_t Parent;  // -1 for a disc node
  int32_t PrevSibling;
  int32_t NextSibling;
  int32_t FirstChild;
  int32_t SideFile;  // number of the side file, -1 for none
  uint32_t SerialNumber;  // volume serial number of a disc node, 0 elsewhere
  uint8_t Reserved[76];
};
static_assert(sizeof(CATALOGNODE) == 360);

// The record of a catalogued disc, kept in its node's side file.
struct VOLUMEINFO {
  char VolumeName[256];
  char FileSystemName[256];
  uint32_t SerialNumber;
  uint32_t MaxComponentLength;
  uint32_t FileSystemFlags;
  char CatalogName[260];
  uint64_t CatalogTime;  // FILETIME (UTC) of the moment the disc was added
};
static_assert(sizeof(VOLUMEINFO) == 792);

constexpr size_t kVolumeInfoSize = 792;
constexpr uint32_t kCatalogVersion = 0x00010000;

// Byte-exact forms of the disc record; Decode refuses fewer than 792 bytes.
std::vector<uint8_t> EncodeVolumeInfo(const VOLUMEINFO& info);
bool DecodeVolumeInfo(const uint8_t* data, size_t size, VOLUMEINFO* out);

class CVfsCatalogFile {
 public:
  static constexpr size_t kHeaderSize = 24;
  static constexpr size_t kNodeSize = 360;
  static constexpr size_t kNameSize = 260;
  static constexpr int kGrowNodes = 20;

  CVfsCatalogFile() = default;
  ~CVfsCatalogFile();
  CVfsCatalogFile(const CVfsCatalogFile&) = delete;
  CVfsCatalogFile& operator=(const CVfsCatalogFile&) = delete;

  // 1 when the file is open and mapped (a missing or empty file is started
  // with a bare header); 0 when it cannot be opened or is damaged.
  int Open(const std::string& path);
  void Close();
  bool IsOpen() const { return view_ != nullptr; }

  // Catalog paths name a node by its components from the disc down, joined
  // by single backslashes. Names compare without letter case.

  // Adds the node unless the path exists; a path whose middle folders are
  // missing hangs under the deepest node that exists. 1 when the path is in
  // the catalog afterwards, 0 on failure (closed, empty or too long a name,
  // a node of that name already where it would hang, the file cannot grow).
  int AddNode(std::string_view path);
  // Index of the node of `path` (found 1), or of the deepest existing node on
  // it (found 0), or -1. `start` -1 begins at the first disc node.
  int FindNode(std::string_view path, int start, int* found);
  // Removes the node with its subtree and side files; 1 when it existed.
  int DeleteNodeByPath(std::string_view path);
  // Removes node `index` with its subtree, keeping the table dense; `next`
  // (may be null) is an index of the caller, corrected when a move takes it.
  int DeleteNode(int index, int* next);
  int MoveNode(int from, int to);
  int GetFirstChild(int index);
  int GetNextSibling(int index);
  std::string GetNodePath(int index);
  // Found flag; appends the names of the node of `path` and of every node
  // after it in its sibling chain (the discs for an empty path).
  int ListSiblings(std::string_view path, std::vector<std::string>* out);
  int WriteSideFile(std::string_view path, const void* data, size_t size);
  // Byte count read into `out`, -1 on failure.
  int ReadSideFile(std::string_view path, std::vector<uint8_t>* out);
  int FindFreeSideNumber();
  int GetNodeCount();
  // Keeps a disc's volume serial number in its node; 1 when `path` names a
  // disc node.
  int SetDiscSerial(std::string_view path, uint32_t serial);
  // The disc nodes in top-level order, each with its serial number.
  std::vector<std::pair<std::string, uint32_t>> ListDiscs();
  void Flush();

 private:
  class Locked;

  bool Remap();
  bool Grow(int count);
  int Count() const;
  int FirstTop() const;
  void SetCount(int count);
  void SetFirstTop(int index);
  bool Valid(int index) const;
  int32_t Link(int index, size_t offset) const;
  void SetLink(int index, size_t offset, int32_t value);
  std::string_view Name(int index) const;
  void WriteBlank(int index);
  int FindNodeLocked(std::string_view path, int start, int* found);
  int DeleteNodeLocked(int index, int* next);
  int MoveNodeLocked(int from, int to);
  int FindFreeSideNumberLocked() const;
  std::string SideFilePath(int number) const;
  bool StructureIsSound() const;

  std::string path_;
  int fd_ = -1;
  uint8_t* view_ = nullptr;
  size_t viewSize_ = 0;
};
