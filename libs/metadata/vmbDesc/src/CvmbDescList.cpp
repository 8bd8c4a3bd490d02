#include "vmbDesc/CvmbDescList.h"

#include <cstring>

#include "SplitPath.h"
#include "k32Comm/PathHelpers.h"
#include "ExifBridge.h"
#include "platform/TextCodec.h"

namespace {

using vmbdesc::Split;
using vmbdesc::SplitPath;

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
}

void CvmbDescList::fnRemoveAll() {
  m_items.clear();
  m_items.shrink_to_fit();
}

int CvmbDescList::fnAdd(const char* path, const std::string& text, const char* folder,
                        emDescRank rank) {
  const SplitPath s = Split(path);
  CvmbDescItem item;
  item.fnSetFileName(s.name);
  item.fnSetItemText(text.c_str());
  if (s.folder[0] != '\0') {
    item.fnSetPath(s.folder);
  } else if (folder) {
    item.fnSetPath(folder);
  }
  item.fnSetRank(rank);
  m_items.push_back(std::move(item));
  return fnGetCount() - 1;
}

int CvmbDescList::fnAdd(const char* path, emDescRank rank, const char* folder) {
  return fnAdd(path, std::string(), folder, rank);
}

int CvmbDescList::fnAdd(const CvmbDescItem& item) {
  m_items.push_back(item);
  return fnGetCount() - 1;
}

int CvmbDescList::fnFindItem(const char* path, int addIfMissing) {
  const SplitPath s = Split(path);
  const std::string_view folder = s.folder;
  for (size_t i = 0; i < m_items.size(); ++i) {
    const CvmbDescItem& item = m_items[i];
    if (!platform::EqualsNoCase(item.FileName(), s.name)) continue;
    std::string itemFolder;
    item.fnGetPath(itemFolder);
    if (folder.empty() || platform::EqualsNoCase(folder, itemFolder) ||
        platform::EqualsNoCase(folder, m_strPath)) {
      return static_cast<int>(i);
    }
  }
  if (addIfMissing && vmbdesc::IsExifCapable(path)) {
    return fnAdd(s.name, std::string(), s.folder, DESCRANK_NONE);
  }
  return -1;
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
