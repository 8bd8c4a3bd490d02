#include "vmbDesc/CvmbDescList.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

#include "SplitPath.h"
#include "k32Comm/PathHelpers.h"
#include "ExifBridge.h"
#include "platform/TextCodec.h"

namespace {

using vmbdesc::Split;
using vmbdesc::SplitPath;

uint32_t HashKey(std::string_view key) {
  const size_t h = std::hash<std::string_view>{}(key);
  return static_cast<uint32_t>(h ^ (static_cast<uint64_t>(h) >> 32));
}

// Whether `name` folds to `key` (a key of platform::FoldNoCase).
bool KeyMatches(std::string_view key, const char* name) {
  for (size_t i = 0; i < key.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    const auto k = static_cast<unsigned char>(key[i]);
    if (c == 0) return false;
    if ((c | k) >= 0x80) return platform::FoldNoCase(name) == key;
    if ((c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c) != k) return false;
  }
  return name[key.size()] == '\0';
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
  // The name table keeps its room for the next folder's names.
  ForgetNames();
}

void CvmbDescList::fnReserve(int count) {
  if (count <= fnGetCount()) return;
  m_items.reserve(static_cast<size_t>(count));
  if (m_namesIndexed) {
    ReserveNames(static_cast<size_t>(count));
    m_sameName.reserve(static_cast<size_t>(count));
  }
}

void CvmbDescList::ForgetNames() {
  m_nameSlots.clear();
  m_sameName.clear();
  m_namesUsed = 0;
  m_namesIndexed = false;
}

void CvmbDescList::IndexNames(size_t names) {
  const uint64_t changes = CvmbDescItem::NameChanges();
  if (m_namesIndexed && changes == m_namesIndexedAt) return;
  ForgetNames();
  try {
    names = std::max(names, m_items.size());
    ReserveNames(names);
    m_sameName.reserve(names);
    for (size_t i = 0; i < m_items.size(); ++i) {
      const std::string key = platform::FoldNoCase(m_items[i].FileName());
      IndexName(static_cast<int>(i), key, HashKey(key));
    }
  } catch (...) {
    ForgetNames();
    throw;
  }
  m_namesIndexed = true;
  m_namesIndexedAt = changes;
}

void CvmbDescList::ReserveNames(size_t names) {
  size_t slots = 16;
  while (slots / 4 * 3 < names) slots *= 2;  // at most three quarters in use
  if (slots <= m_nameSlots.size()) return;
  if (m_namesUsed == 0) {
    m_nameSlots.assign(slots, NameSlot{0, -1, -1});  // in the room it has, if enough
    return;
  }
  std::vector<NameSlot> old = std::exchange(m_nameSlots, std::vector<NameSlot>(slots, NameSlot{0, -1, -1}));
  const size_t mask = slots - 1;
  for (const NameSlot& slot : old) {
    if (slot.first < 0) continue;
    size_t at = slot.hash & mask;
    while (m_nameSlots[at].first >= 0) at = (at + 1) & mask;
    m_nameSlots[at] = slot;
  }
}

int CvmbDescList::FirstOfName(std::string_view key, uint32_t hash) const {
  if (m_nameSlots.empty()) return -1;
  const size_t mask = m_nameSlots.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    const NameSlot& slot = m_nameSlots[at];
    if (slot.first < 0) return -1;
    if (slot.hash == hash && KeyMatches(key, m_items[static_cast<size_t>(slot.first)].FileName())) {
      return slot.first;
    }
  }
}

void CvmbDescList::IndexName(int index, std::string_view key, uint32_t hash) {
  // Room first: a failure leaves the table as it was.
  if (m_namesUsed + 1 > m_nameSlots.size() / 4 * 3) ReserveNames(m_namesUsed + 1);
  m_sameName.push_back(-1);
  const size_t mask = m_nameSlots.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    NameSlot& slot = m_nameSlots[at];
    if (slot.first < 0) {
      slot = NameSlot{hash, index, index};
      ++m_namesUsed;
      return;
    }
    if (slot.hash == hash && KeyMatches(key, m_items[static_cast<size_t>(slot.first)].FileName())) {
      // Entries are filed in list order: the new one ends its name's chain.
      m_sameName[static_cast<size_t>(slot.last)] = index;
      slot.last = index;
      return;
    }
  }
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

int CvmbDescList::Append(CvmbDescItem&& item) {
  const int index = fnGetCount();
  std::string key;
  if (m_namesIndexed) key = platform::FoldNoCase(item.FileName());
  m_items.push_back(std::move(item));
  // A table that is up to date stays so; a stale one is built again at the
  // next look-up anyway.
  if (m_namesIndexed) {
    try {
      IndexName(index, key, HashKey(key));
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
  const std::string key = platform::FoldNoCase(s.name);
  const uint32_t hash = HashKey(key);
  int found = FirstOfName(key, hash);
  if (!anyFolder) {
    std::string itemFolder;
    for (; found >= 0; found = m_sameName[static_cast<size_t>(found)]) {
      m_items[static_cast<size_t>(found)].fnGetPath(itemFolder);
      if (platform::EqualsNoCase(folder, itemFolder)) break;
    }
  }
  if (found >= 0) return found;
  if (addIfMissing && vmbdesc::IsExifCapable(path)) {
    // The entry fnAdd would make of the name and the path's folder.
    CvmbDescItem item;
    item.SetNewFileName(s.name);
    item.fnSetPath(s.folder);
    item.fnSetRank(DESCRANK_NONE);
    return Append(std::move(item));
  }
  return -1;
}

void CvmbDescList::fnFindItems(const char* const* names, size_t count, int addIfMissing,
                               int* indexes) {
  std::vector<NameKey> keys(count);
  fnKeyNames(names, 0, count, keys.data());
  fnFindKeyedItems(names, count, keys.data(), addIfMissing, indexes);
}

void CvmbDescList::fnKeyNames(const char* const* names, size_t first, size_t last, NameKey* keys) {
  for (size_t n = first; n < last; ++n) {
    const char* name = names[n];
    NameKey& key = keys[n];
    key.bare = name && !std::strchr(name, '/');
    if (!key.bare) continue;
    // The name as fnFindItem's split holds it: at most MAX_PATH - 1 bytes.
    key.key = platform::FoldNoCase(std::string_view(name, ::strnlen(name, MAX_PATH - 1)));
    key.hash = HashKey(key.key);
  }
}

void CvmbDescList::fnFindKeyedItems(const char* const* names, size_t count, const NameKey* keys,
                                    int addIfMissing, int* indexes) {
  // Room for every name that may be added, before a table built afresh
  // would grow.
  const size_t most = addIfMissing ? m_items.size() + count : 0;
  IndexNames(most);
  ReserveNames(most);
  m_sameName.reserve(most);
  // The table slot of a name a few ahead is fetched meanwhile: a large
  // folder's look-ups otherwise wait on memory one name at a time.
  constexpr size_t kAhead = 8;
  for (size_t n = 0; n < count; ++n) {
    if (n + kAhead < count && keys[n + kAhead].bare && !m_nameSlots.empty())
      __builtin_prefetch(&m_nameSlots[keys[n + kAhead].hash & (m_nameSlots.size() - 1)]);
    const char* name = names[n];
    const NameKey& key = keys[n];
    if (!key.bare) {
      indexes[n] = fnFindItem(name, addIfMissing);
      continue;
    }
    // A bare name matches any entry of that name: the first in list order.
    int found = FirstOfName(key.key, key.hash);
    if (found < 0 && addIfMissing && vmbdesc::IsExifCapable(name)) {
      found = AppendBareName(name, ::strnlen(name, MAX_PATH - 1), key.key, key.hash);
    }
    indexes[n] = found;
  }
}

int CvmbDescList::AppendBareName(const char* name, size_t length, std::string_view key,
                                 uint32_t hash) {
  const int index = fnGetCount();
  // Built in place: a fresh entry's name is all zeros, no folder, no rank.
  CvmbDescItem& item = m_items.emplace_back();
  item.m_strFileName.assign(name, length);
  try {
    IndexName(index, key, hash);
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
  // What was seen of another folder's files is no common ground for this one.
  if (m_strPath != buf) m_seenDesc = m_seenRank = {};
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
