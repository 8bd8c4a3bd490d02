/*
 * Holds the tree of files and folders that make up an image and fills it from the file system. An
 * entry owns its CImageFolder and the folder owns its entries, while the links back up to the
 * owner and parent are plain pointers. Every addition ends in AddEntry, which settles the names.
 * The adding and browsing calls first clear the last error, and most failures are recorded by Fail
 * for GetLastError to report. The sort functions reorder the entries in place, so indexes obtained
 * earlier no longer apply after them.
 */
#include "kdvdrec/image/ImageTree.h"

#include <algorithm>
#include <deque>
#include <new>

#include "kdvdrec/image/ImageNames.h"
#include "platform/TextCodec.h"

namespace kdvdrec {

namespace {

// Empty strings are handed out as null. Otherwise the pointer leads into the string itself and is
// good only while that string lives unchanged.
const char* OrNull(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }
const char16_t* OrNull(const std::u16string& s) { return s.empty() ? nullptr : s.c_str(); }

std::string JoinPath(const std::string& folder, const std::string& name) {
  // A folder path that already ends in a slash, such as "/", must not get a second one.
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

std::string CImageEntry::FullSourcePath() const {
  const std::string own = wideSourcePath.empty() ? sourcePath : platform::Utf16ToUtf8(wideSourcePath);
  // Files found by a folder scan store just their own name, and the path comes from the entry that
  // owns their folder: "/music/a" and "b.mp3" give "/music/a/b.mp3". An entry without such an
  // owner returns what it has stored.
  if (!relativeSource || !parent || !parent->Owner()) return own;
  const CImageEntry* holder = parent->Owner();
  const std::string folder =
      holder->wideSourcePath.empty() ? holder->sourcePath : platform::Utf16ToUtf8(holder->wideSourcePath);
  return JoinPath(folder, own);
}

// The strings are not copied: the pointers in info lead into the entry and become invalid when it
// is removed or its names change.
void FillItemInfo(const CImageEntry& entry, ImageItemInfo* info) {
  if (!info) return;
  *info = ImageItemInfo{};
  info->isFolder = entry.IsFolder() ? 1 : 0;
  info->isoName = OrNull(entry.isoName);
  info->wideName = OrNull(entry.wideName);
  info->sourcePath = OrNull(entry.sourcePath);
  info->wideSourcePath = OrNull(entry.wideSourcePath);
  // For a scanned file the source path is a bare name, so the caller needs the folder path as well
  // to locate it.
  if (!entry.IsFolder() && entry.relativeSource && entry.parent && entry.parent->Owner()) {
    info->scanFolderPath = OrNull(entry.parent->Owner()->sourcePath);
    info->wideScanFolderPath = OrNull(entry.parent->Owner()->wideSourcePath);
  }
}

HRESULT CImageFolder::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (riid != IUnknown::Iid() && riid != IKdvdFileFolder::Iid()) return E_NOINTERFACE;
  *object = static_cast<IKdvdFileFolder*>(this);
  return S_OK;
}

void CImageFolder::ClearError() {
  m_lastResult = S_OK;
  m_lastPath.clear();
  m_lastWidePath.clear();
}

// Returns the code it records, which lets callers store the error and leave in one statement.
HRESULT CImageFolder::Fail(HRESULT hr, const std::string& path, const std::u16string& widePath) {
  m_lastResult = hr;
  m_lastPath = path;
  m_lastWidePath = widePath;
  return hr;
}

HRESULT CImageFolder::GetCount(int* count) {
  ClearError();
  if (!count) return E_INVALIDARG;
  *count = static_cast<int>(m_entries.size());
  return S_OK;
}

HRESULT CImageFolder::GetItem(int index, ImageItemInfo* info) {
  ClearError();
  if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size() || !info) return Fail(E_INVALIDARG, {}, {});
  FillItemInfo(*m_entries[static_cast<std::size_t>(index)], info);
  return S_OK;
}

HRESULT CImageFolder::Remove(int index) {
  ClearError();
  if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size()) return Fail(E_INVALIDARG, {}, {});
  // Destroys the entry together with everything below it, so folder pointers and item strings
  // obtained from it become invalid. Later entries move down by one index.
  m_entries.erase(m_entries.begin() + index);
  return S_OK;
}

HRESULT CImageFolder::GetSubFolder(int index, IKdvdFileFolder** folder) {
  ClearError();
  if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size() || !folder) return Fail(E_INVALIDARG, {}, {});
  CImageEntry& e = *m_entries[static_cast<std::size_t>(index)];
  // A file is no error here: S_FALSE is returned and the output is left untouched.
  if (!e.folder) return S_FALSE;
  *folder = e.folder.get();
  return S_OK;
}

HRESULT CImageFolder::GetParent(IKdvdFileFolder** folder) {
  ClearError();
  if (!folder) return E_INVALIDARG;
  // The owner is the entry that holds this folder, and its parent is the folder above. The root
  // entry has no parent, so the top folder answers S_FALSE.
  if (!m_owner || !m_owner->parent) return S_FALSE;
  *folder = m_owner->parent;
  return S_OK;
}

CImageEntry* CImageFolder::FindByIsoName(const std::string& isoName) const {
  for (const auto& e : m_entries) {
    if (e->isoName == isoName) return e.get();
  }
  return nullptr;
}

// Normalises both names, makes each unique within this folder and appends the entry. S_FALSE means
// that a number had to be added to one of them; changes made by normalising alone still give S_OK.
HRESULT CImageFolder::AddEntry(std::unique_ptr<CImageEntry> entry, std::string isoSource,
                               std::u16string wideSource, CImageEntry** added) {
  const bool isFolder = entry->IsFolder();
  const std::string iso = NormaliseIsoName(isoSource, isFolder);
  const std::u16string wide = NormaliseWideName(wideSource);
  bool changed = false;
  entry->isoName = iso;
  // Each attempt starts from the normalised name and not from the last attempt, so duplicates of
  // "SONG.MP3" become "SONG_2.MP3" and "SONG_3.MP3".
  for (int counter = 2; FindByIsoName(entry->isoName); ++counter) {
    entry->isoName = IsoNameWithCounter(iso, isFolder, counter);
    changed = true;
  }
  entry->wideName = wide;
  auto wideTaken = [&](const std::u16string& name) {
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e->wideName == name; });
  };
  // Numbered separately from the ISO name, so the two names of one entry can carry different
  // numbers or just one of them a number.
  for (int counter = 2; wideTaken(entry->wideName); ++counter) {
    entry->wideName = WideNameWithCounter(wide, counter);
    changed = true;
  }
  entry->parent = this;
  try {
    // Growing the vector moves only the owning pointers. The entries stay where they are in
    // memory, so raw pointers to them remain valid.
    m_entries.push_back(std::move(entry));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (added) *added = m_entries.back().get();
  return changed ? S_FALSE : S_OK;
}

// Either name is enough, and the missing one is converted from the other. Neither name leads to a
// file on disk, so the entry has no source path and takes the current time.
HRESULT CImageFolder::AddFolder(const char* name, const char16_t* wideName, int* index, ImageItemInfo* info,
                                IKdvdFileFolder** folder) {
  ClearError();
  const bool hasName = name && *name;
  const bool hasWide = wideName && *wideName;
  if (!hasName && !hasWide) return Fail(E_INVALIDARG, {}, {});
  try {
    auto entry = std::make_unique<CImageEntry>();
    // The folder keeps a plain pointer to its entry, which works because the entry stays at the
    // same address when its owning pointer is moved.
    entry->folder = std::make_unique<CImageFolder>(entry.get());
    entry->time = NowTime();
    // New entries go to the end, so the size before the addition is the index of the new one.
    const int position = static_cast<int>(m_entries.size());
    const std::string iso = hasName ? std::string(name) : platform::Utf16ToUtf8(wideName);
    const std::u16string wide = hasWide ? std::u16string(wideName) : platform::Utf8ToUtf16(name);
    CImageEntry* added = nullptr;
    const HRESULT hr = AddEntry(std::move(entry), iso, wide, &added);
    if (FAILED(hr)) return Fail(hr, hasName ? name : "", {});
    if (index) *index = position;
    FillItemInfo(*added, info);
    if (folder) *folder = added->folder.get();
    return hr;
  } catch (const std::bad_alloc&) {
    return Fail(E_OUTOFMEMORY, hasName ? name : "", {});
  }
}

// The source is always given in UTF-8 for the file system call. wideSource is empty unless the
// caller used the wide form.
HRESULT CImageFolder::AddFile(const std::string& source, const std::u16string& wideSource, const char* name,
                              const char16_t* wideName, int* index, ImageItemInfo* info) {
  ClearError();
  if (source.empty()) return Fail(E_INVALIDARG, source, wideSource);
  try {
    auto entry = std::make_unique<CImageEntry>();
    bool isFolder = false;
    const HRESULT info1 = GetFileInfoA(source, &entry->size, &entry->time, &isFolder);
    if (FAILED(info1)) return Fail(info1, source, wideSource);
    if (isFolder) entry->size = 0;
    // Just one of the two paths is filled, in the form the caller used. FullSourcePath prefers the
    // wide one when it is set.
    entry->sourcePath = wideSource.empty() ? source : std::string();
    entry->wideSourcePath = wideSource;
    const bool hasName = name && *name;
    const bool hasWide = wideName && *wideName;
    const std::string part(FileNamePart(source));
    // The ISO name prefers the narrow name and the wide name the wide one; each falls back to the
    // other and finally to the last part of the source path.
    const std::string iso = hasName ? std::string(name) : hasWide ? platform::Utf16ToUtf8(wideName) : part;
    const std::u16string wide = hasWide ? std::u16string(wideName) : platform::Utf8ToUtf16(hasName ? name : part);
    const int position = static_cast<int>(m_entries.size());
    CImageEntry* added = nullptr;
    const HRESULT hr = AddEntry(std::move(entry), iso, wide, &added);
    if (FAILED(hr)) return Fail(hr, source, wideSource);
    if (index) *index = position;
    FillItemInfo(*added, info);
    return hr;
  } catch (const std::bad_alloc&) {
    return Fail(E_OUTOFMEMORY, source, wideSource);
  }
}

HRESULT CImageFolder::AddFileA(const char* source, const char* name, const char16_t* wideName, int* index,
                               ImageItemInfo* info) {
  // A null source becomes an empty string, which AddFile refuses with E_INVALIDARG.
  return AddFile(source ? source : "", {}, name, wideName, index, info);
}

HRESULT CImageFolder::AddFileW(const char16_t* source, const char* name, const char16_t* wideName, int* index,
                               ImageItemInfo* info) {
  const std::u16string wide = source ? source : u"";
  return AddFile(platform::Utf16ToUtf8(wide), wide, name, wideName, index, info);
}

// Adds the top folder and then scans the source level by level with a queue, so deep trees do not
// deepen the call stack. If the scan fails, what was added up to then stays in the tree.
HRESULT CImageFolder::AddTree(const std::string& source, const std::u16string& wideSource, const char* name,
                              const char16_t* wideName, int continueOnError, int* index, ImageItemInfo* info,
                              IKdvdFileFolder** folder) {
  ClearError();
  // A path ending in a slash has no last part to take a name from.
  if (source.empty() || source.back() == '/') return Fail(KDVD_E_NOTFOLDER, source, wideSource);
  try {
    auto entry = std::make_unique<CImageEntry>();
    bool isFolder = false;
    HRESULT hr = GetFileInfoA(source, nullptr, &entry->time, &isFolder);
    if (FAILED(hr)) return Fail(hr, source, wideSource);
    if (!isFolder) return Fail(KDVD_E_NOTFOLDER, source, wideSource);
    entry->folder = std::make_unique<CImageFolder>(entry.get());
    entry->sourcePath = wideSource.empty() ? source : std::string();
    entry->wideSourcePath = wideSource;
    const bool hasName = name && *name;
    const bool hasWide = wideName && *wideName;
    const std::string part(FileNamePart(source));
    const std::string iso = hasWide && !hasName ? platform::Utf16ToUtf8(wideName) : hasName ? name : part;
    const std::u16string wide = hasWide ? std::u16string(wideName) : platform::Utf8ToUtf16(hasName ? name : part);
    const int position = static_cast<int>(m_entries.size());
    CImageEntry* top = nullptr;
    hr = AddEntry(std::move(entry), iso, wide, &top);
    if (FAILED(hr)) return Fail(hr, source, wideSource);
    // Returned at the end, so S_FALSE tells only that the top folder was renamed. Numbers added to
    // names further down are not reported.
    const HRESULT nameResult = hr;
    // The outputs are set before the scan starts, so even after a failed scan the caller can find
    // the partly filled folder and remove it.
    if (index) *index = position;
    FillItemInfo(*top, info);
    if (folder) *folder = top->folder.get();

    const bool wideTree = !wideSource.empty();
    // The queue holds plain pointers to entries that the tree already owns.
    std::deque<CImageEntry*> queue{top};
    while (!queue.empty()) {
      CImageEntry* current = queue.front();
      queue.pop_front();
      const std::string folderPath =
          current->wideSourcePath.empty() ? current->sourcePath : platform::Utf16ToUtf8(current->wideSourcePath);
      CKFindFiles find;
      bool childIsFolder = false;
      for (const char* found = find.FindFirstA(folderPath, &childIsFolder); found;
           found = find.FindNextA(&childIsFolder)) {
        const std::string childName = found;
        // Following these two would scan the same folder again without end or climb out of the
        // source.
        if (childName == "." || childName == "..") continue;
        const std::string childPath = JoinPath(folderPath, childName);
        HRESULT childResult = S_OK;
        // The name is needed in UTF-16 as well, so one that is not valid UTF-8 counts as a failed
        // child.
        if (!platform::IsValidUtf8(childName)) {
          childResult = KDVD_E_BADNAME;
        } else {
          auto child = std::make_unique<CImageEntry>();
          childResult = GetFileInfoA(childPath, &child->size, &child->time, nullptr);
          if (SUCCEEDED(childResult)) {
            if (childIsFolder) {
              child->size = 0;
              // A subfolder stores its full path, because the scan reads it back when the folder's
              // turn comes and the files inside build their paths on it.
              child->folder = std::make_unique<CImageFolder>(child.get());
              if (wideTree) {
                child->wideSourcePath = platform::Utf8ToUtf16(childPath);
              } else {
                child->sourcePath = childPath;
              }
            } else {
              // A file stores just its name and relies on the parent link for the rest, which
              // avoids repeating the folder path in each file.
              child->relativeSource = true;
              if (wideTree) {
                child->wideSourcePath = platform::Utf8ToUtf16(childName);
              } else {
                child->sourcePath = childName;
              }
            }
            CImageEntry* added = nullptr;
            childResult = current->folder->AddEntry(std::move(child), childName, platform::Utf8ToUtf16(childName), &added);
            // Queued only after AddEntry has succeeded, since a child that failed is destroyed and
            // must not be visited.
            if (SUCCEEDED(childResult) && added->IsFolder()) queue.push_back(added);
          }
        }
        if (FAILED(childResult)) {
          // Without continueOnError the first bad child ends the scan, and its full path is
          // recorded. Otherwise that child is left out and the scan goes on.
          if (!continueOnError) return Fail(childResult, childPath, wideTree ? platform::Utf8ToUtf16(childPath) : u"");
          ClearError();
        }
      }
      // Checked after the loop, because a null from the search can mean either the end of the
      // folder or a failure to read it.
      if (FAILED(find.LastResult()) && !continueOnError) return Fail(find.LastResult(), folderPath, {});
    }
    return nameResult;
  } catch (const std::bad_alloc&) {
    return Fail(E_OUTOFMEMORY, source, wideSource);
  }
}

HRESULT CImageFolder::AddTreeA(const char* source, const char* name, const char16_t* wideName, int continueOnError,
                               int* index, ImageItemInfo* info, IKdvdFileFolder** folder) {
  return AddTree(source ? source : "", {}, name, wideName, continueOnError, index, info, folder);
}

HRESULT CImageFolder::AddTreeW(const char16_t* source, const char* name, const char16_t* wideName,
                               int continueOnError, int* index, ImageItemInfo* info, IKdvdFileFolder** folder) {
  const std::u16string wide = source ? source : u"";
  return AddTree(platform::Utf16ToUtf8(wide), wide, name, wideName, continueOnError, index, info, folder);
}

// Adds up the sectors of all files at any depth; folders count only through the files in them. The
// last error is neither cleared nor set.
HRESULT CImageFolder::GetTotalBlocks(std::uint64_t* blocks) {
  if (!blocks) return E_INVALIDARG;
  std::uint64_t total = 0;
  for (const auto& e : m_entries) {
    if (e->folder) {
      std::uint64_t below = 0;
      e->folder->GetTotalBlocks(&below);
      total += below;
    } else {
      total += e->Sectors();
    }
  }
  *blocks = total;
  return S_OK;
}

// Does not clear the error, so it can be asked repeatedly. The paths lead into this folder's own
// strings and last only until the next call that clears or sets the error; without a path they are
// empty, not null.
HRESULT CImageFolder::GetLastError(HRESULT* result, const char** path, const char16_t** widePath, int reserved) {
  if (reserved != 0) return E_INVALIDARG;
  if (result) *result = m_lastResult;
  if (path) *path = m_lastPath.c_str();
  if (widePath) *widePath = m_lastWidePath.c_str();
  return S_OK;
}

// Builds the root entry with its folder and, on request, the two video folders. These and the root
// are flagged as fixed, and all share the given time.
std::unique_ptr<CImageEntry> CreateImageRoot(const KFileTime& time, bool videoFolders) {
  auto root = std::make_unique<CImageEntry>();
  root->folder = std::make_unique<CImageFolder>(root.get());
  root->time = time;
  root->fixed = true;
  if (!videoFolders) return root;
  for (const char* name : {"VIDEO_RM", "VIDEO_TS"}) {
    auto entry = std::make_unique<CImageEntry>();
    entry->folder = std::make_unique<CImageFolder>(entry.get());
    entry->time = time;
    entry->fixed = true;
    entry->folder->fixed = true;
    // The result can be ignored as far as names go: both pass normalising unchanged and differ
    // from each other, so no number is added.
    root->folder->AddEntry(std::move(entry), name, platform::Utf8ToUtf16(name), nullptr);
  }
  return root;
}

namespace {
template <class Less>
void SortTree(CImageFolder& folder, Less less) {
  auto& entries = folder.Entries();
  // The sort moves the owning pointers and not the entries, so parent and owner links stay
  // correct.
  std::sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) { return less(*a, *b); });
  for (auto& e : entries) {
    if (e->folder) SortTree(*e->folder, less);
  }
}
}  // namespace

// Compares the bytes as unsigned, so that those from 0x80 up come after all ASCII characters.
// Where char is signed, a plain comparison would put them first.
void SortByIsoName(CImageFolder& folder) {
  SortTree(folder, [](const CImageEntry& a, const CImageEntry& b) {
    return std::lexicographical_compare(a.isoName.begin(), a.isoName.end(), b.isoName.begin(), b.isoName.end(),
                                        [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
  });
}

void SortByWideName(CImageFolder& folder) {
  // Orders by the value of the UTF-16 code units, without regard to language or case.
  SortTree(folder, [](const CImageEntry& a, const CImageEntry& b) { return a.wideName < b.wideName; });
}

// Lists the root first and each folder before its subfolders: a root with A and B, where A
// contains C, gives root, A, B, C.
std::vector<CImageFolder*> FoldersBreadthFirst(CImageFolder& root) {
  std::vector<CImageFolder*> out{&root};
  // The list grows while it is walked and serves as its own queue. An index is used because
  // push_back may invalidate iterators.
  for (std::size_t i = 0; i < out.size(); ++i) {
    for (auto& e : out[i]->Entries()) {
      if (e->folder) out.push_back(e->folder.get());
    }
  }
  return out;
}

}  // namespace kdvdrec
