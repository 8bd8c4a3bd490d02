// The keyword file: a DWORD count, then per described file a 260-byte name
// and the description as an archive string.

#include <cstring>
#include <filesystem>

#include "Archive.h"
#include "SideFiles.h"
#include "platform/AtomicFile.h"
#include "platform/SideFile.h"
#include "platform/TextCodec.h"
#include "vmbDesc/CvmbDescList.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kNameField = DESC_NAME_FIELD;
// The smallest record: the name field and an empty string's length byte.
constexpr size_t kMinRecord = kNameField + 1;

}  // namespace

void CvmbDescList::ReadDescData(std::string_view data) {
  vmbdesc::ArchiveReader in(data);
  const uint32_t count = in.Dword();
  if (count > in.Remaining() / kMinRecord) {
    throw CvmbDescFileError("the keyword file counts more records than it holds");
  }
  fnRemoveAll();
  m_items.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    std::string_view field = in.Bytes(kNameField);
    const size_t len = std::min(field.find('\0'), kNameField - 1);
    std::string name = platform::ToUtf8Lenient(field.substr(0, len));
    std::string text = in.String();
    CvmbDescItem item;
    item.SetNewFileName(name.c_str());
    item.fnSetItemText(text.c_str());
    m_items.push_back(std::move(item));
  }
  // The file ends with its last record: anything after it (a file zeroed by
  // a crash reads as no records and then zeros) means the file is not what
  // its count says.
  if (in.Remaining() != 0) throw CvmbDescFileError("the keyword file holds bytes after its last record");
}

int CvmbDescList::fnSerialize_Desc(int load) {
  const fs::path file = vmbdesc::SideFilePath(m_strPath, kKeywordFileName);
  std::error_code ec;
  if (load) {
    m_seenDesc = {};
    if (!fs::exists(file, ec)) {
      fnRemoveAll();
      m_seenDesc.known = true;
      return 1;
    }
    std::string data;
    if (!platform::ReadWholeFile(file, data, ec)) return 0;
    ReadDescData(data);
    m_seenDesc = {true, true, std::move(data)};
    // Reading also makes the file writable again; a read-only medium where
    // that fails still gives the descriptions read.
    vmbdesc::FinishSideFile(file);
    return 1;
  }

  KeepAsideIfUnreadable(file, m_seenDesc, DESCLIST_DESC);
  std::vector<unsigned> described;
  fnGetDescListIndex(&described);
  if (described.empty()) {
    m_seenDesc = {};
    if (fs::remove(file, ec) || !fs::exists(file, ec)) m_seenDesc.known = true;
    return 1;
  }
  vmbdesc::ArchiveWriter out;
  out.Dword(static_cast<uint32_t>(described.size()));
  for (unsigned i : described) {
    const CvmbDescItem& item = m_items[i];
    // The name, zero-padded to its field.
    std::string field(item.FileName(), ::strnlen(item.FileName(), kNameField - 1));
    field.resize(kNameField, '\0');
    out.Bytes(field);
    std::string text;
    item.fnGetItemText(text);
    out.String(text);
  }
  m_seenDesc = {};
  if (!platform::WriteSideFileAtomic(file, out.Data(), ec)) {
    throw CvmbDescFileError("cannot write " + file.string() + ": " + ec.message());
  }
  m_seenDesc = {true, true, std::string(reinterpret_cast<const char*>(out.Data().data()), out.Data().size())};
  if (!vmbdesc::FinishSideFile(file)) {
    throw CvmbDescFileError("cannot change the attributes of " + file.string());
  }
  return 1;
}
