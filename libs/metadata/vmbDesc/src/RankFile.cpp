// The rank file: an object stream of a CvmbRankHeader and a CObArray of
// CvmbRankRecord objects. Only the forms such files contain are read: new
// classes (0xFFFF, schema, name), known classes (0x8000 | index, or the long
// form 0x7FFF + DWORD) and null elements.

#include <filesystem>
#include <map>
#include <string_view>

#include "Archive.h"
#include "SideFiles.h"
#include "platform/AtomicFile.h"
#include "platform/SideFile.h"
#include "vmbDesc/CvmbDescList.h"
#include "vmbDesc/CvmbRankRecord.h"

namespace fs = std::filesystem;

namespace {

constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint16_t kClassTag = 0x8000;
constexpr uint16_t kBigObjectTag = 0x7FFF;
constexpr uint32_t kBigClassTag = 0x80000000;

constexpr std::string_view kHeaderClass = "CvmbRankHeader";
constexpr std::string_view kArrayClass = "CObArray";
constexpr std::string_view kRecordClass = "CvmbRankRecord";

// The smallest array element: the tag of a null object.
constexpr size_t kMinRecord = 2;
// A record's length counts the bytes after its name: the rank's DWORD and
// the extension bytes.
constexpr int32_t kRankFieldLength = 4;
// The array's element count is a WORD, or this WORD and a DWORD.
constexpr uint16_t kDwordCount = 0xFFFF;
// Records after the first name their class by its index: 5 (header class,
// header, array class, array, record class).
constexpr uint16_t kRecordClassIndex = 5;

uint16_t SchemaOf(std::string_view name) { return name == kArrayClass ? 0 : 1; }

[[noreturn]] void Damaged(const char* why) {
  throw CvmbDescFileError(std::string("damaged rank file: ") + why);
}

class ObjectStreamReader {
 public:
  explicit ObjectStreamReader(vmbdesc::ArchiveReader& in) : in_(in) {}

  // Reads an object's class tag and returns its class name; "" for a null
  // object. The object itself takes the next index.
  std::string_view ReadClass() {
    const uint16_t tag = in_.Word();
    if (tag == 0) return {};
    std::string_view name;
    if (tag == kNewClassTag) {
      const uint16_t schema = in_.Word();
      const uint16_t length = in_.Word();
      name = in_.Bytes(length);
      if (name != kHeaderClass && name != kArrayClass && name != kRecordClass) {
        Damaged("unknown class");
      }
      // The two rank classes are versionable: whatever schema a file stores
      // for them, their data read the same. The array's must be its own.
      if (name == kArrayClass && schema != SchemaOf(name)) Damaged("wrong schema");
      classes_[++next_] = std::string(name);
    } else {
      uint32_t index;
      if (tag == kBigObjectTag) {
        const uint32_t big = in_.Dword();
        if (!(big & kBigClassTag)) Damaged("object references are not expected");
        index = big & ~kBigClassTag;
      } else if (tag & kClassTag) {
        index = tag & ~kClassTag;
      } else {
        Damaged("object references are not expected");
      }
      auto it = classes_.find(index);
      if (it == classes_.end()) Damaged("reference to an unknown class");
      name = it->second;
    }
    ++next_;  // the object
    return name;
  }

  void Expect(std::string_view wanted) {
    if (ReadClass() != wanted) Damaged("unexpected object");
  }

 private:
  vmbdesc::ArchiveReader& in_;
  std::map<uint32_t, std::string> classes_;
  uint32_t next_ = 0;
};

CvmbRankRecord ReadRecord(vmbdesc::ArchiveReader& in) {
  CvmbRankRecord r;
  r.m_nVersion = static_cast<int32_t>(in.Dword());
  r.m_nLength = static_cast<int32_t>(in.Dword());
  r.m_strFileName = in.String();
  r.m_rank = static_cast<emDescRank>(static_cast<int32_t>(in.Dword()));
  if (r.m_nLength > kRankFieldLength) {
    const auto extra = static_cast<size_t>(static_cast<uint32_t>(r.m_nLength) - kRankFieldLength);
    std::string_view bytes = in.Bytes(extra);
    r.m_extData.assign(bytes.begin(), bytes.end());
  }
  return r;
}

}  // namespace

void CvmbDescList::ReadRankData(std::string_view data) {
  vmbdesc::ArchiveReader in(data);
  ObjectStreamReader objects(in);
  objects.Expect(kHeaderClass);
  CvmbRankHeader header;
  header.m_strText = in.String();
  header.m_nVersion = static_cast<int32_t>(in.Dword());
  header.m_nCount = static_cast<int32_t>(in.Dword());
  if (m_mode == DESCLIST_DESC) return;
  objects.Expect(kArrayClass);
  uint32_t count = in.Word();
  if (count == kDwordCount) count = in.Dword();
  if (count > in.Remaining() / kMinRecord) Damaged("more records than the file holds");
  if (m_mode == DESCLIST_RANK) fnRemoveAll();
  for (uint32_t i = 0; i < count; ++i) {
    const std::string_view cls = objects.ReadClass();
    if (cls.empty()) continue;
    if (cls != kRecordClass) Damaged("unexpected element");
    const CvmbRankRecord record = ReadRecord(in);
    if (record.m_strFileName.empty()) continue;
    int index;
    if (m_mode == DESCLIST_RANK) {
      index = fnAdd(record.m_strFileName.c_str(), record.m_rank, nullptr);
    } else {
      index = fnFindItem(record.m_strFileName.c_str(), DESC_FIND_ONLY);
      if (index < 0) index = fnAdd(record.m_strFileName.c_str(), record.m_rank, nullptr);
    }
    m_items[static_cast<size_t>(index)] = record;
  }
}

int CvmbDescList::fnSerialize_Rank(int load) {
  const fs::path file = vmbdesc::SideFilePath(m_strPath, kRankFileName);
  std::error_code ec;
  if (load) {
    m_seenRank = {};
    if (!fs::exists(file, ec)) {
      if (m_mode == DESCLIST_RANK) fnRemoveAll();
      m_seenRank.known = true;
      return 1;
    }
    std::string data;
    if (!platform::ReadWholeFile(file, data, ec)) return 0;
    ReadRankData(data);
    // A list that keeps no ranks has not taken the file's in.
    if (m_mode != DESCLIST_DESC) m_seenRank = {true, true, std::move(data)};
    vmbdesc::FinishSideFile(file);
    return 1;
  }

  KeepAsideIfUnreadable(file, m_seenRank, DESCLIST_RANK);
  std::vector<unsigned> ranked;
  fnGetRankListIndex(&ranked);
  if (ranked.empty()) {
    m_seenRank = {};
    if (fs::remove(file, ec) || !fs::exists(file, ec)) m_seenRank.known = true;
    return 1;
  }
  vmbdesc::ArchiveWriter out;
  auto newClass = [&out](std::string_view name) {
    out.Word(kNewClassTag);
    out.Word(SchemaOf(name));
    out.Word(static_cast<uint16_t>(name.size()));
    out.Bytes(name);
  };
  // Header: class 1, object 2.
  const CvmbRankHeader header{.m_nCount = static_cast<int32_t>(ranked.size())};
  newClass(kHeaderClass);
  out.String(header.m_strText);
  out.Dword(static_cast<uint32_t>(header.m_nVersion));
  out.Dword(static_cast<uint32_t>(header.m_nCount));
  // Array: class 3, object 4; records: class 5, objects 6, 7, ...
  newClass(kArrayClass);
  if (ranked.size() < kDwordCount) {
    out.Word(static_cast<uint16_t>(ranked.size()));
  } else {
    out.Word(kDwordCount);
    out.Dword(static_cast<uint32_t>(ranked.size()));
  }
  bool first = true;
  for (unsigned i : ranked) {
    const CvmbDescItem& item = m_items[i];
    if (first) {
      newClass(kRecordClass);
      first = false;
    } else {
      out.Word(kClassTag | kRecordClassIndex);
    }
    const int extLen = item.fnGetRankExtenDataLength();
    const bool extended = item.fnGetRankRecVersion() >= DESC_RANKREC_EXTENDED && extLen > 0;
    out.Dword(static_cast<uint32_t>(extended ? item.fnGetRankRecVersion() : DESC_RANKREC_VERSION));
    out.Dword(static_cast<uint32_t>(kRankFieldLength + (extended ? extLen : 0)));
    out.String(item.FileName());
    out.Dword(static_cast<uint32_t>(item.fnGetRank()));
    if (extended) {
      out.Bytes(std::string_view(reinterpret_cast<const char*>(item.RankExtendData()),
                                 static_cast<size_t>(extLen)));
    }
  }
  m_seenRank = {};
  if (!platform::WriteSideFileAtomic(file, out.Data(), ec)) {
    throw CvmbDescFileError("cannot write " + file.string() + ": " + ec.message());
  }
  m_seenRank = {true, true, std::string(reinterpret_cast<const char*>(out.Data().data()), out.Data().size())};
  if (!vmbdesc::FinishSideFile(file)) {
    throw CvmbDescFileError("cannot change the attributes of " + file.string());
  }
  return 1;
}
