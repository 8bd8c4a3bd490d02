/*
 * Keeps fixed-size records in a file that is held whole in memory and written back whole, and
 * offers an array of equal-sized elements that can be loaded from and saved to such a file. The
 * header holds a magic, a version, the number of records and the room for them. Open reads and
 * checks the file or starts a new one, Write and SetCount change the bytes in memory and mark them
 * dirty, and Flush or Close writes them out. The array keeps its elements packed, so positions
 * shift on insert and remove.
 */
#include "vfsalbum/RecordFile.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/ByteOrder.h"
#include "platform/SideFile.h"

namespace {

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out, bool* missing) {
  *missing = false;
  std::error_code ec;
  std::string text;
  if (!platform::ReadWholeFile(path, text, ec, CRecordFile::kMaxFileBytes)) {
    *missing = ec == std::errc::no_such_file_or_directory;
    return false;
  }
  out.assign(text.begin(), text.end());
  return true;
}

bool WriteFileBytes(const std::string& path, std::span<const uint8_t> bytes) {
  std::error_code ec;
  return platform::WriteSideFileAtomic(path, bytes, ec);
}

}  // namespace

CRecordFile::~CRecordFile() { Close(); }

bool CRecordFile::CheckFrame(std::span<const uint8_t> bytes, std::string_view magic, size_t recordSize,
                             uint32_t* count, uint32_t* capacity) {
  platform::ByteReader reader(bytes);
  const std::span<const uint8_t> stored = reader.Bytes(kMagicSize);
  const uint32_t version = reader.U32();
  const uint32_t n = reader.U32();
  const uint32_t room = reader.U32();
  if (!reader.Ok() || magic.size() != kMagicSize || recordSize == 0) return false;
  if (std::memcmp(stored.data(), magic.data(), kMagicSize) != 0 || version != kVersion) return false;
  if (n > room) return false;
  // Calculated in 64 bits, because room comes from the file: 20,000,000 records of 256 bytes are
  // 5,120,000,000 bytes, which no longer fit in 32. Bytes beyond the needed size are accepted, and
  // Open cuts them off.
  const uint64_t needed = kHeaderSize + uint64_t{room} * recordSize;
  if (needed > kMaxFileBytes || needed > bytes.size()) return false;
  if (count) *count = n;
  if (capacity) *capacity = room;
  return true;
}

int CRecordFile::Open(const std::string& path, std::string_view magic, size_t recordSize, bool replaceDamaged) {
  // An open file stays as it is, whatever path is passed; Close has to come first to switch files.
  if (m_open) return 1;
  if (magic.size() != kMagicSize || recordSize == 0) return 0;
  std::vector<uint8_t> bytes;
  bool missing = false;
  const bool read = ReadFileBytes(path, bytes, &missing);
  if (!read && !missing) return 0;
  uint32_t count = 0, capacity = 0;
  // A missing or empty file starts fresh. One with a bad frame does so only when replaceDamaged
  // allows it.
  bool fresh = !read || bytes.empty();
  if (!fresh && !CheckFrame(bytes, magic, recordSize, &count, &capacity)) {
    if (!replaceDamaged) return 0;
    fresh = true;
  }
  if (fresh) {
    bytes.assign(kHeaderSize, 0);
    std::memcpy(bytes.data(), magic.data(), kMagicSize);
    platform::StoreLE32(&bytes[12], kVersion);
    count = capacity = 0;
    // The bare header goes to disk at once, so opening a missing file creates it, even for a
    // caller that only wants to read.
    if (!WriteFileBytes(path, bytes)) return 0;
  }
  bytes.resize(kHeaderSize + static_cast<size_t>(capacity) * recordSize);
  m_bytes = std::move(bytes);
  m_path = path;
  m_recordSize = recordSize;
  m_count = count;
  m_capacity = capacity;
  m_dirty = false;
  m_open = true;
  return 1;
}

void CRecordFile::Close() {
  if (!m_open) return;
  // The result is dropped here; a caller that must know whether the data was written calls Flush
  // itself first.
  Flush();
  m_open = false;
  m_dirty = false;
  m_bytes.clear();
  m_bytes.shrink_to_fit();
  m_count = m_capacity = 0;
}

BOOL CRecordFile::Flush() {
  if (!m_open) return FALSE;
  if (!m_dirty) return TRUE;
  // The dirty mark survives a failed write, so a later Flush tries again.
  if (!WriteFileBytes(m_path, m_bytes)) return FALSE;
  m_dirty = false;
  return TRUE;
}

void CRecordFile::PutHeaderNumbers() {
  platform::StoreLE32(&m_bytes[16], m_count);
  platform::StoreLE32(&m_bytes[20], m_capacity);
}

BOOL CRecordFile::Write(uint32_t index, const void* data, size_t length) {
  // index may equal the count, which appends, but not exceed it, so no gap of unwritten records
  // can arise.
  if (!m_open || index > m_count || length > m_recordSize || (length && !data)) return FALSE;
  const bool grow = index == m_count;
  if (grow && m_count == m_capacity) {
    const uint64_t bytes = kHeaderSize + (uint64_t{m_capacity} + kGrowRecords) * m_recordSize;
    if (bytes > kMaxFileBytes) return FALSE;
    m_bytes.resize(static_cast<size_t>(bytes), 0);
    m_capacity += kGrowRecords;
  }
  // A shorter length leaves the rest of the slot unchanged: zero in new room, old bytes in a slot
  // that SetCount gave up.
  if (length) std::memcpy(&m_bytes[Offset(index)], data, length);
  if (grow) ++m_count;
  PutHeaderNumbers();
  m_dirty = true;
  return TRUE;
}

BOOL CRecordFile::Read(uint32_t index, void* buffer, size_t length) const {
  if (!m_open || index >= m_count || length > m_recordSize || (length && !buffer)) return FALSE;
  if (length) std::memcpy(buffer, &m_bytes[Offset(index)], length);
  return TRUE;
}

BOOL CRecordFile::SetCount(uint32_t count) {
  // Can move the count within the existing room but does not add room; Write does that.
  if (!m_open || count > m_capacity) return FALSE;
  if (count != m_count) {
    m_count = count;
    PutHeaderNumbers();
    m_dirty = true;
  }
  return TRUE;
}

// --- CRecordArray -------------------------------------------------------------

void CRecordArray::SetElementSize(size_t size) {
  // A new size drops the contents, since old elements could not be read with it. The same size
  // keeps them.
  if (size == 0 || size == m_elementSize) return;
  m_elementSize = size;
  m_count = m_capacity = 0;
  m_data.clear();
}

// Positions outside the array are clamped to its ends, and a null element inserts zeros. element
// must not point into this array, because the resize or the shift would move its bytes first.
void CRecordArray::InsertAt(int position, const void* element) {
  position = std::clamp(position, 0, m_count);
  if (m_count == m_capacity) {
    m_capacity += kGrowElements;
    m_data.resize(static_cast<size_t>(m_capacity) * m_elementSize, 0);
  }
  uint8_t* at = m_data.data() + static_cast<size_t>(position) * m_elementSize;
  std::memmove(at + m_elementSize, at, static_cast<size_t>(m_count - position) * m_elementSize);
  if (element)
    std::memcpy(at, element, m_elementSize);
  else
    std::memset(at, 0, m_elementSize);
  ++m_count;
}

void CRecordArray::RemoveAt(int position) {
  if (position < 0 || position >= m_count) return;
  uint8_t* at = m_data.data() + static_cast<size_t>(position) * m_elementSize;
  std::memmove(at, at + m_elementSize, static_cast<size_t>(m_count - position - 1) * m_elementSize);
  --m_count;
  std::memset(m_data.data() + static_cast<size_t>(m_count) * m_elementSize, 0, m_elementSize);
}

int CRecordArray::Find(const void* element) const {
  // Compares all bytes of an element, so unused bytes behind a text count as well.
  for (int i = 0; i < m_count; ++i)
    if (std::memcmp(GetAt(i), element, m_elementSize) == 0) return i;
  return -1;
}

uint8_t* CRecordArray::GetAt(int position) {
  // The pointer is good until the next insertion, which may move the storage.
  if (position < 0 || position >= m_count) return nullptr;
  return m_data.data() + static_cast<size_t>(position) * m_elementSize;
}

const uint8_t* CRecordArray::GetAt(int position) const {
  if (position < 0 || position >= m_count) return nullptr;
  return m_data.data() + static_cast<size_t>(position) * m_elementSize;
}

uint32_t CRecordArray::GetNumber(int position) const {
  const uint8_t* p = GetAt(position);
  // A position out of range gives 0, the same as a stored 0, so callers check the count.
  return p && m_elementSize >= 4 ? platform::LoadLE32(p) : 0;
}

void CRecordArray::InsertNumber(int position, uint32_t number) {
  uint8_t bytes[4];
  platform::StoreLE32(bytes, number);
  if (m_elementSize == 4) InsertAt(position, bytes);
}

int CRecordArray::FindNumber(uint32_t number) const {
  uint8_t bytes[4];
  platform::StoreLE32(bytes, number);
  return m_elementSize == 4 ? Find(bytes) : -1;
}

BOOL LoadRecordArray(const std::string& path, std::string_view magic, CRecordArray& array) {
  CRecordFile file;
  // Elements are appended to what the array holds. After a failure some may already be in, which
  // is why the callers clear it then.
  if (!file.Open(path, magic, array.GetElementSize())) return FALSE;
  std::vector<uint8_t> element(array.GetElementSize());
  for (uint32_t i = 0; i < file.GetCount(); ++i) {
    if (!file.Read(i, element.data(), element.size())) return FALSE;
    array.Add(element.data());
  }
  return TRUE;
}

BOOL SaveRecordArray(const std::string& path, std::string_view magic, const CRecordArray& array,
                     bool replaceDamaged) {
  CRecordFile file;
  if (!file.Open(path, magic, array.GetElementSize(), replaceDamaged)) return FALSE;
  for (int i = 0; i < array.GetCount(); ++i)
    if (!file.Write(static_cast<uint32_t>(i), array.GetAt(i), array.GetElementSize())) return FALSE;
  // Cuts off records of a longer old list: with 5 in the file and 3 in the array, slots 0 to 2 are
  // overwritten and the count drops to 3.
  if (!file.SetCount(static_cast<uint32_t>(array.GetCount()))) return FALSE;
  const BOOL ok = file.Flush();
  file.Close();
  return ok;
}
