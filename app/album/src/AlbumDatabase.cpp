/*
 * Converts album records, name entries and watched folders to and from their stored byte layouts,
 * and runs the database that pairs slot i of the data file with entry i of the name index. Open
 * checks that the two files fit together, fills m_table from the index and derives the lookup of
 * names in use. AddRecord and DeleteRecord then keep the files, m_table, m_inUse and m_freeHint in
 * step. MakeUniqueName draws on m_met, which outlives deletions, so a generated name does not
 * repeat one given out while the database was open. Changes reach the disk through Flush, which
 * Close also calls.
 */
#include "vfsalbum/AlbumDatabase.h"

#include <algorithm>
#include <cstring>

#include "platform/ByteOrder.h"
#include "platform/TextCodec.h"
#include "vfs/VfsPath.h"

namespace {

using platform::LoadLE32;
using platform::StoreLE32;

void PutFileTime(uint8_t* p, const FILETIME& t) {
  StoreLE32(p, t.dwLowDateTime);
  StoreLE32(p + 4, t.dwHighDateTime);
}

FILETIME GetFileTime(const uint8_t* p) { return FILETIME{LoadLE32(p), LoadLE32(p + 4)}; }

// A text field is copied whole; its last byte is made a terminator so that
// nothing read from a file can run past the field.
void GetTextField(const uint8_t* p, char* field, size_t size) {
  std::memcpy(field, p, size);
  field[size - 1] = 0;
}

// The last field starts at 304 and takes 14 bytes, so the fields end at 318; the two bytes left
// are padding, which the encoder's memset keeps zero.
constexpr size_t kFindDataSize = 320;

void EncodeFindData(const WIN32_FIND_DATAA& d, uint8_t* p) {
  std::memset(p, 0, kFindDataSize);
  StoreLE32(p, d.dwFileAttributes);
  PutFileTime(p + 4, d.ftCreationTime);
  PutFileTime(p + 12, d.ftLastAccessTime);
  PutFileTime(p + 20, d.ftLastWriteTime);
  StoreLE32(p + 28, d.nFileSizeHigh);
  StoreLE32(p + 32, d.nFileSizeLow);
  StoreLE32(p + 36, d.dwReserved0);
  StoreLE32(p + 40, d.dwReserved1);
  std::memcpy(p + 44, d.cFileName, sizeof d.cFileName);
  std::memcpy(p + 304, d.cAlternateFileName, sizeof d.cAlternateFileName);
}

void DecodeFindData(const uint8_t* p, WIN32_FIND_DATAA* d) {
  std::memset(d, 0, sizeof *d);
  d->dwFileAttributes = LoadLE32(p);
  d->ftCreationTime = GetFileTime(p + 4);
  d->ftLastAccessTime = GetFileTime(p + 12);
  d->ftLastWriteTime = GetFileTime(p + 20);
  d->nFileSizeHigh = LoadLE32(p + 28);
  d->nFileSizeLow = LoadLE32(p + 32);
  d->dwReserved0 = LoadLE32(p + 36);
  d->dwReserved1 = LoadLE32(p + 40);
  GetTextField(p + 44, d->cFileName, sizeof d->cFileName);
  GetTextField(p + 304, d->cAlternateFileName, sizeof d->cAlternateFileName);
}

}  // namespace

// Offsets follow from the field sizes: 260 + 260 = 520 for the find data, 520 + 320 = 840 for the
// first time, 848 for the second, and 856 in all, which is kAlbumRecordSize.
void EncodeAlbumRecord(const ALBUMRECORD& r, uint8_t* out) {
  std::memcpy(out, r.szFolder, 260);
  std::memcpy(out + 260, r.szFileName, 260);
  EncodeFindData(r.FindData, out + 520);
  PutFileTime(out + 840, r.ftModifiedLocal);
  PutFileTime(out + 848, r.ftTakenLocal);
}

void DecodeAlbumRecord(const uint8_t* in, ALBUMRECORD* r) {
  GetTextField(in, r->szFolder, 260);
  GetTextField(in + 260, r->szFileName, 260);
  DecodeFindData(in + 520, &r->FindData);
  r->ftModifiedLocal = GetFileTime(in + 840);
  r->ftTakenLocal = GetFileTime(in + 848);
}

void EncodeAlbumNameEntry(const ALBUMNAMEENTRY& e, uint8_t* out) {
  StoreLE32(out, static_cast<uint32_t>(e.bFree));
  std::memcpy(out + 4, e.szDisplayName, 260);
  StoreLE32(out + 264, static_cast<uint32_t>(e.nDuplicate));
}

void DecodeAlbumNameEntry(const uint8_t* in, ALBUMNAMEENTRY* e) {
  e->bFree = static_cast<int32_t>(LoadLE32(in));
  GetTextField(in + 4, e->szDisplayName, 260);
  e->nDuplicate = static_cast<int32_t>(LoadLE32(in + 264));
}

void EncodeWatchedFolder(const WATCHEDFOLDER& f, uint8_t* out) {
  std::memcpy(out, f.szPath, 520);
  PutFileTime(out + 520, f.ftLastScan);
  StoreLE32(out + 528, static_cast<uint32_t>(f.nFiles));
  // The reserved bytes are carried through in both directions, so loading and saving a folder
  // keeps whatever they held.
  std::memcpy(out + 532, f.reserved, sizeof f.reserved);
}

void DecodeWatchedFolder(const uint8_t* in, WATCHEDFOLDER* f) {
  GetTextField(in, f->szPath, 520);
  f->ftLastScan = GetFileTime(in + 520);
  f->nFiles = static_cast<int32_t>(LoadLE32(in + 528));
  std::memcpy(f->reserved, in + 532, sizeof f->reserved);
}

// The text must be strictly shorter than the field to leave room for the terminator: 259
// characters fit in 260, 260 do not. A text with a zero inside is refused because it would read
// back shorter. Clearing the whole field first keeps remains of a longer earlier text out of the
// stored bytes.
BOOL CopyToField(char* field, size_t fieldSize, std::string_view text) {
  if (text.size() >= fieldSize || text.find('\0') != std::string_view::npos) return FALSE;
  std::memset(field, 0, fieldSize);
  std::memcpy(field, text.data(), text.size());
  return TRUE;
}

std::string FieldText(const char* field, size_t fieldSize) { return std::string(field, strnlen(field, fieldSize)); }

std::string AlbumRecordPath(const ALBUMRECORD& r) {
  std::string path = FieldText(r.szFolder, sizeof r.szFolder);
  if (path.empty() || path.back() != kVfsSeparator) path += kVfsSeparator;
  return path + FieldText(r.szFileName, sizeof r.szFileName);
}

// Splits at the last dot only: "a.tar.gz" with 2 becomes "a.tar (#2).gz", and "README" with 1
// becomes "README (#1)".
std::string MakeNumberedName(std::string_view fileName, int number) {
  const size_t dot = fileName.rfind('.');
  std::string name(dot == std::string_view::npos ? fileName : fileName.substr(0, dot));
  name += " (#" + std::to_string(number) + ")";
  if (dot != std::string_view::npos) name += fileName.substr(dot);
  return name;
}

// --- CAlbumDatabase -------------------------------------------------------------

CAlbumDatabase::~CAlbumDatabase() { Close(); }

// emplace leaves an existing entry alone, so meeting a name again does not set its counter back to
// 0.
void CAlbumDatabase::NoteNameMet(const std::string& folded) { m_met.emplace(folded, 0); }

// Does its own clean-up because Close returns at once while m_open is still false, as it is
// throughout Open.
int CAlbumDatabase::FailOpen(std::string why) {
  m_data.Close();
  m_index.Close();
  m_table.clear();
  m_inUse.clear();
  m_met.clear();
  m_openError = std::move(why);
  return 0;
}

int CAlbumDatabase::Open(const std::string& dataPath, const std::string& indexPath, std::string_view dataMagic) {
  if (m_open) return 1;
  m_openError.clear();
  m_rebuilt = 0;
  if (!m_data.Open(dataPath, dataMagic, kAlbumRecordSize))
    return FailOpen(dataPath + " cannot be read, or is damaged or not a file of the album");
  if (!m_index.Open(indexPath, kAlbumIndexMagic, kAlbumNameEntrySize))
    return FailOpen(indexPath + " cannot be read, or is damaged or not a file of the album");
  // An entry in use for a record past the data file's count: the data file
  // is not the one this index was written with. Taking the pair as it is
  // would write new records over slots the index still names.
  uint8_t bytes[kAlbumNameEntrySize];
  // Has to run before anything is written to either file, so that a refused pair stays as it was.
  // With 5 data records and 8 entries, entries 5 to 7 are looked at; if they are all free the pair
  // is accepted.
  for (uint32_t i = m_data.GetCount(); i < m_index.GetCount(); ++i) {
    ALBUMNAMEENTRY entry;
    if (!m_index.Read(i, bytes, sizeof bytes)) break;
    DecodeAlbumNameEntry(bytes, &entry);
    if (entry.bFree == 0 && entry.szDisplayName[0] != 0) {
      return FailOpen(indexPath + " names " + std::to_string(m_index.GetCount()) + " records but " + dataPath +
                      " holds " + std::to_string(m_data.GetCount()) + ": the two files do not belong together");
    }
  }
  // Sized by the index's room rather than its count: the spare slots start out free, so
  // AddRecord's search finds them. The data count is included because RebuildMissingEntries fills
  // slots up to it.
  m_table.assign(std::max<size_t>(m_index.GetCapacity(), m_data.GetCount()), ALBUMNAMEENTRY{});
  m_freeHint = 0;
  m_inUse.clear();
  m_met.clear();
  const uint32_t usable = std::min(m_index.GetCount(), m_data.GetCount());
  std::vector<int> renamed;
  for (uint32_t i = 0; i < usable; ++i) {
    ALBUMNAMEENTRY entry;
    if (!m_index.Read(i, bytes, sizeof bytes)) break;
    DecodeAlbumNameEntry(bytes, &entry);
    if (entry.bFree != 0 || entry.szDisplayName[0] == 0) continue;
    entry.bFree = 0;
    m_table[i] = entry;
    const std::string folded = platform::FoldNoCase(entry.szDisplayName);
    // The lowest slot keeps a shared name. Later ones wait in `renamed` until every name in the
    // index has been met, otherwise a generated name could match one that stands further on.
    if (!m_inUse.emplace(folded, static_cast<int>(i)).second) {
      renamed.push_back(static_cast<int>(i));  // two files under one name: the later one gets its own
      continue;
    }
    NoteNameMet(folded);
  }
  for (int i : renamed) {
    ALBUMRECORD record;
    uint8_t data[kAlbumRecordSize];
    int duplicate = 0;
    std::string name;
    if (m_data.Read(static_cast<uint32_t>(i), data, sizeof data)) {
      DecodeAlbumRecord(data, &record);
      name = MakeUniqueName(FieldText(record.szFileName, sizeof record.szFileName), &duplicate);
    }
    ALBUMNAMEENTRY& entry = m_table[static_cast<size_t>(i)];
    if (name.empty() || !CopyToField(entry.szDisplayName, sizeof entry.szDisplayName, name)) {
      // With no readable record or no name that fits, the slot is given up as free.
      entry = ALBUMNAMEENTRY{};
    } else {
      entry.nDuplicate = duplicate;
      m_inUse.emplace(platform::FoldNoCase(name), i);
    }
    EncodeAlbumNameEntry(entry, bytes);
    m_index.Write(static_cast<uint32_t>(i), bytes, sizeof bytes);
  }
  // With 120 data records and 100 entries, slots 100 to 119 get entries here. The index is written
  // at once, and Open fails if that cannot be done.
  if (m_index.GetCount() < m_data.GetCount()) {
    if (!RebuildMissingEntries() || !m_index.Flush())
      return FailOpen(indexPath + " cannot be made again from " + dataPath);
  }
  m_open = true;
  return 1;
}

bool CAlbumDatabase::RebuildMissingEntries() {
  // The data file does not say which of its slots were freed: a record that
  // names a file is taken as in use. A freed one that comes back this way
  // is a file the album had dropped; the next update of the watched folders
  // drops it again when its file is gone or outside them.
  uint8_t data[kAlbumRecordSize];
  uint8_t bytes[kAlbumNameEntrySize];
  // Each pass writes at the index's current count and so appends one entry. Slots that stay free
  // are written too, since a write beyond the count is refused and a gap would stop the loop.
  for (uint32_t i = m_index.GetCount(); i < m_data.GetCount(); ++i) {
    if (!m_data.Read(i, data, sizeof data)) return false;
    ALBUMRECORD record;
    DecodeAlbumRecord(data, &record);
    ALBUMNAMEENTRY entry;
    const std::string fileName = FieldText(record.szFileName, sizeof record.szFileName);
    if (record.szFolder[0] != 0 && !fileName.empty()) {
      int duplicate = 0;
      const std::string name = MakeUniqueName(fileName, &duplicate);
      if (!name.empty() && CopyToField(entry.szDisplayName, sizeof entry.szDisplayName, name)) {
        entry.bFree = 0;
        entry.nDuplicate = duplicate;
        m_inUse[platform::FoldNoCase(name)] = static_cast<int>(i);
        ++m_rebuilt;
      }
    }
    EncodeAlbumNameEntry(entry, bytes);
    if (!m_index.Write(i, bytes, sizeof bytes)) return false;
    if (m_index.GetCapacity() > m_table.size()) m_table.resize(m_index.GetCapacity());
    m_table[i] = entry;
  }
  return true;
}

void CAlbumDatabase::Close() {
  if (!m_open) return;
  // Must come before m_open is cleared, because Flush does nothing on a closed database.
  Flush();
  m_data.Close();
  m_index.Close();
  m_table.clear();
  m_inUse.clear();
  m_met.clear();
  m_open = false;
}

// An empty result means failure. An unmet name is returned unchanged with duplicate 0. Once
// "IMG.JPG" has been met, the next calls give "IMG (#1).JPG" and "IMG (#2).JPG", skipping numbers
// whose name is taken. m_met remembers the last number for each base, so the search does not start
// again from 1.
std::string CAlbumDatabase::MakeUniqueName(std::string_view fileName, int* duplicate) {
  *duplicate = 0;
  if (fileName.empty() || fileName.size() >= kAlbumPathField) return {};
  const std::string folded = platform::FoldNoCase(fileName);
  auto taken = [this](const std::string& key) { return m_met.count(key) != 0 || m_inUse.count(key) != 0; };
  if (!taken(folded)) {
    NoteNameMet(folded);
    return std::string(fileName);
  }
  int counter = m_met[folded];
  // Each try takes a new number; the names met bound how many can be taken.
  for (size_t tries = 0; tries <= m_met.size() + m_inUse.size(); ++tries) {
    ++counter;
    std::string candidate = MakeNumberedName(fileName, counter);
    // Higher numbers are never shorter, so once a candidate is too long no later one can fit.
    if (candidate.size() >= kAlbumPathField) return {};
    const std::string key = platform::FoldNoCase(candidate);
    if (taken(key)) continue;
    m_met[folded] = counter;
    NoteNameMet(key);
    *duplicate = counter;
    return candidate;
  }
  return {};
}

int CAlbumDatabase::AddRecord(const ALBUMRECORD& record, std::string_view displayName) {
  if (!m_open) return -1;
  // Every slot below the hint is in use.
  size_t slot = m_freeHint;
  while (slot < m_table.size() && m_table[slot].bFree == 0) ++slot;
  // A record file accepts writes up to its count, where the write appends. With slots 0 to 4 in
  // use, slot 5 equals the count of 5 and is allowed; 6 would leave a gap.
  if (slot > m_data.GetCount() || slot > m_index.GetCount()) return -1;

  std::string name;
  int duplicate = 0;
  // Only names in use are checked here, not m_met, so a file deleted and added again can be given
  // its former display name explicitly. Without that, its name would still count as met and come
  // back numbered.
  if (!displayName.empty() && displayName.size() < kAlbumPathField &&
      m_inUse.count(platform::FoldNoCase(displayName)) == 0) {
    name = std::string(displayName);
    NoteNameMet(platform::FoldNoCase(name));
  } else {
    name = MakeUniqueName(FieldText(record.szFileName, sizeof record.szFileName), &duplicate);
  }
  ALBUMNAMEENTRY entry;
  if (name.empty() || !CopyToField(entry.szDisplayName, sizeof entry.szDisplayName, name)) return -1;
  entry.bFree = 0;
  entry.nDuplicate = duplicate;

  uint8_t data[kAlbumRecordSize];
  EncodeAlbumRecord(record, data);
  // The table, the name lookup and the hint change only after both writes succeed, so after a
  // failure the slot still counts as free and the next call tries it again.
  if (!m_data.Write(static_cast<uint32_t>(slot), data, sizeof data)) return -1;
  uint8_t bytes[kAlbumNameEntrySize];
  EncodeAlbumNameEntry(entry, bytes);
  if (!m_index.Write(static_cast<uint32_t>(slot), bytes, sizeof bytes)) return -1;
  if (m_index.GetCapacity() > m_table.size()) m_table.resize(m_index.GetCapacity());
  if (slot >= m_table.size()) m_table.resize(slot + 1);
  m_table[slot] = entry;
  m_inUse[platform::FoldNoCase(name)] = static_cast<int>(slot);
  // The search passed only slots in use and this one is now taken too, so no free slot lies below
  // slot + 1.
  m_freeHint = slot + 1;
  return static_cast<int>(slot);
}

BOOL CAlbumDatabase::ReadRecord(int number, ALBUMRECORD* out) const {
  // The in-use test matters because a freed slot's old bytes are still in the data file and would
  // decode as a valid record.
  if (!IsInUse(number) || !out) return FALSE;
  uint8_t data[kAlbumRecordSize];
  if (!m_data.Read(static_cast<uint32_t>(number), data, sizeof data)) return FALSE;
  DecodeAlbumRecord(data, out);
  return TRUE;
}

void CAlbumDatabase::DeleteRecord(int number) {
  if (!m_open || number < 0 || static_cast<size_t>(number) >= m_table.size()) return;
  ALBUMNAMEENTRY& entry = m_table[static_cast<size_t>(number)];
  if (entry.bFree == 0) {
    auto it = m_inUse.find(platform::FoldNoCase(entry.szDisplayName));
    // The name is released only if it maps to this very slot. Its entry in m_met stays, so
    // generated names keep avoiding it.
    if (it != m_inUse.end() && it->second == number) m_inUse.erase(it);
  }
  entry = ALBUMNAMEENTRY{};
  // The hint only moves down here: from 12, freeing slot 4 makes it 4, while freeing slot 20
  // leaves it at 12.
  m_freeHint = std::min(m_freeHint, static_cast<size_t>(number));
  // The table can reach past the index's count, and a write exactly at the count would append an
  // entry instead of changing one.
  if (static_cast<uint32_t>(number) < m_index.GetCount()) {
    uint8_t bytes[kAlbumNameEntrySize];
    EncodeAlbumNameEntry(entry, bytes);
    m_index.Write(static_cast<uint32_t>(number), bytes, sizeof bytes);
  }
}

std::string CAlbumDatabase::GetDisplayName(int number) const {
  if (!IsInUse(number)) return {};
  const ALBUMNAMEENTRY& entry = m_table[static_cast<size_t>(number)];
  return FieldText(entry.szDisplayName, sizeof entry.szDisplayName);
}

bool CAlbumDatabase::IsInUse(int number) const {
  return m_open && number >= 0 && static_cast<size_t>(number) < m_table.size() &&
         m_table[static_cast<size_t>(number)].bFree == 0;
}

int CAlbumDatabase::FindDisplayName(std::string_view name) const {
  if (!m_open) return -1;
  auto it = m_inUse.find(platform::FoldNoCase(name));
  return it == m_inUse.end() ? -1 : it->second;
}

// The order matters after records were appended: if only the data gets written, the next Open
// makes the missing entries again, whereas an index naming records the data lacks would be
// refused. For that reason the index is left unwritten when the data fails.
BOOL CAlbumDatabase::Flush() {
  if (!m_open) return FALSE;
  const BOOL data = m_data.Flush();
  const BOOL index = data ? m_index.Flush() : FALSE;
  return data && index;
}
