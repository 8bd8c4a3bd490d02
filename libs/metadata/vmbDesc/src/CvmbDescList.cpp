#include "vmbDesc/CvmbDescList.h"

#include <cstring>

#include "SplitPath.h"
#include "k32Comm/PathHelpers.h"
#include "ExifBridge.h"
#include "platform/TextCodec.h"

namespace {

using vmbdesc::Split;
using vmbdesc::SplitPath;

// platform::FoldNoCase of the first `length` bytes of `name` into `key`,
// without decoding a name that is all ASCII (the common case).
void FoldName(const char* name, size_t length, std::string& key) {
  key.resize(length);
  for (size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c >= 0x80) {
      key = platform::FoldNoCase(std::string_view(name, length));
      return;
    }
    key[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  }
}

}  // namespace

bool IsAsciiText(const std::string& text) { return platform::IsSevenBit(text); }

CvmbDescList::CvmbDescList() : m_nUseJfifDesc(1), m_mode(DESCLIST_BOTH) {}

CvmbDescList::~CvmbDescList() = default;

CvmbDescItem* CvmbDescList::fnGetAt(int index, int refresh) {
  if (index < 0 || index >= fnGetCount()) return nullptr;
  CvmbDescItem& item = m_items[static_cast<size_t>(index)];
  if (refresh && !item.fnIfUpDated()) fnUpdateDescFromFile(item);
  return &item;
}

void CvmbDescList::fnRemoveAt(int index) {
  if (index < 0 || index >= fnGetCount()) return;
  m_items.erase(m_items.begin() + index);
  ForgetNames();  // the later entries moved down
}

void CvmbDescList::fnRemoveAll() {
  m_items.clear();
  m_items.shrink_to_fit();
  ForgetNames();
}

void CvmbDescList::fnReserve(int count) {
  if (count <= fnGetCount()) return;
  m_items.reserve(static_cast<size_t>(count));
  m_byName.reserve(static_cast<size_t>(count));
}

void CvmbDescList::ForgetNames() {
  m_byName.clear();
  m_namesIndexed = false;
}

void CvmbDescList::IndexNames() {
  const uint64_t changes = CvmbDescItem::NameChanges();
  if (m_namesIndexed && changes == m_namesIndexedAt) return;
  m_byName.clear();
  m_byName.reserve(m_items.size());
  for (size_t i = 0; i < m_items.size(); ++i) {
    m_byName.emplace(platform::FoldNoCase(m_items[i].FileName()), static_cast<int>(i));
  }
  m_namesIndexed = true;
  m_namesIndexedAt = changes;
}

int CvmbDescList::fnAdd(const char* path, const std::string& text, const char* folder,
                        emDescRank rank) {
  const SplitPath s = Split(path);
  CvmbDescItem item;
  item.SetNewFileName(s.name);
  item.fnSetItemText(text.c_str());
  if (s.folder[0] != '\0') {
    item.fnSetPath(s.folder);
  } else if (folder) {
    item.fnSetPath(folder);
  }
  item.fnSetRank(rank);
  return Append(std::move(item));
}

int CvmbDescList::fnAdd(const char* path, emDescRank rank, const char* folder) {
  return fnAdd(path, std::string(), folder, rank);
}

int CvmbDescList::fnAdd(const CvmbDescItem& item) { return Append(CvmbDescItem(item)); }

int CvmbDescList::Append(CvmbDescItem&& item, std::string folded) {
  const int index = fnGetCount();
  if (m_namesIndexed && folded.empty()) folded = platform::FoldNoCase(item.FileName());
  m_items.push_back(std::move(item));
  // A table that is up to date stays so; a stale one is built again at the
  // next look-up anyway.
  if (m_namesIndexed) {
    try {
      m_byName.emplace(std::move(folded), index);
    } catch (...) {
      ForgetNames();  // built again at the next look-up
      throw;
    }
  }
  return index;
}

int CvmbDescList::fnFindItem(const char* path, int addIfMissing) {
  const SplitPath s = Split(path);
  const std::string_view folder = s.folder;
  // Any entry of the name matches a bare name or a path in the list's own
  // folder; otherwise the entry's folder must be the path's. The first match
  // in list order wins.
  const bool anyFolder = folder.empty() || platform::EqualsNoCase(folder, m_strPath);
  IndexNames();
  int found = -1;
  std::string key = platform::FoldNoCase(s.name);
  const auto [first, last] = m_byName.equal_range(key);
  for (auto it = first; it != last; ++it) {
    const int i = it->second;
    if (found >= 0 && i > found) continue;
    if (anyFolder) {
      found = i;
      continue;
    }
    std::string itemFolder;
    m_items[static_cast<size_t>(i)].fnGetPath(itemFolder);
    if (platform::EqualsNoCase(folder, itemFolder)) found = i;
  }
  if (found >= 0) return found;
  if (addIfMissing && vmbdesc::IsExifCapable(path)) {
    // The entry fnAdd would make of the name and the path's folder, filed
    // under the key folded above.
    CvmbDescItem item;
    item.SetNewFileName(s.name);
    item.fnSetPath(s.folder);
    item.fnSetRank(DESCRANK_NONE);
    return Append(std::move(item), std::move(key));
  }
  return -1;
}

void CvmbDescList::fnFindItems(const char* const* names, size_t count, int addIfMissing,
                               int* indexes) {
  IndexNames();
  if (addIfMissing) m_byName.reserve(m_byName.size() + count);
  std::string key;
  for (size_t n = 0; n < count; ++n) {
    const char* name = names[n];
    if (!name || std::strchr(name, '/')) {
      indexes[n] = fnFindItem(name, addIfMissing);
      continue;
    }
    // The name as fnFindItem's split holds it: at most MAX_PATH - 1 bytes.
    const size_t length = ::strnlen(name, MAX_PATH - 1);
    FoldName(name, length, key);
    // A bare name matches any entry of that name: the first in list order.
    int found = -1;
    const auto [first, last] = m_byName.equal_range(key);
    for (auto it = first; it != last; ++it) {
      if (found < 0 || it->second < found) found = it->second;
    }
    if (found < 0 && addIfMissing && vmbdesc::IsExifCapable(name)) {
      found = AppendBareName(name, length, std::move(key));
    }
    indexes[n] = found;
  }
}

int CvmbDescList::AppendBareName(const char* name, size_t length, std::string&& folded) {
  const int index = fnGetCount();
  // Built in place: a fresh entry's name is all zeros, no folder, no rank.
  CvmbDescItem& item = m_items.emplace_back();
  std::memcpy(item.m_szFileName, name, length);
  try {
    m_byName.emplace(std::move(folded), index);
  } catch (...) {
    ForgetNames();  // built again at the next look-up
    throw;
  }
  return index;
}

void CvmbDescList::fnSetPath(const char* folder) {
  char buf[MAX_PATH] = {};
  if (folder) std::strncpy(buf, folder, MAX_PATH - 1);
  kfdAddSlash(buf);
  m_strPath = buf;
}

void CvmbDescList::fnGetDescListIndex(std::vector<unsigned>* out) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (!m_items[i].fnItemTextIsEmpty()) out->push_back(static_cast<unsigned>(i));
}

void CvmbDescList::fnGetRankListIndex(std::vector<unsigned>* out) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i].fnGetRank() != DESCRANK_NONE) out->push_back(static_cast<unsigned>(i));
}

int CvmbDescList::fnSerialize(int load, emDescListMode which) {
  switch (which) {
    case DESCLIST_DESC: return fnSerialize_Desc(load);
    case DESCLIST_RANK: return fnSerialize_Rank(load);
    case DESCLIST_BOTH: return fnSerialize_Desc(load) ? fnSerialize_Rank(load) : 0;
    default: return 0;
  }
}
