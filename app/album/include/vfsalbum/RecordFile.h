#pragma once
// The files of fixed-size records under the album: a 24-byte header (a
// 12-byte magic without terminator, the version 0x00010000, the records in
// use and the records the file has room for), then the records. Files grow
// in steps of 100 records and never shrink; records past the count are
// zero or stale and are kept as they are.
//
// A file is read whole when it is opened and held in memory; changes are
// made there and reach the disk when the file is flushed, written to a
// temporary file and renamed over the old one, so a crash or a full disk
// never leaves half a file. An existing file whose magic, version, count or
// length do not fit is refused.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

class CRecordFile {
 public:
  static constexpr size_t kHeaderSize = 24;
  static constexpr size_t kMagicSize = 12;
  static constexpr uint32_t kVersion = 0x00010000;
  static constexpr uint32_t kGrowRecords = 100;
  // No file of ours comes near this; a header that claims more is damaged.
  static constexpr uint64_t kMaxFileBytes = uint64_t{1} << 31;

  CRecordFile() = default;
  virtual ~CRecordFile();
  CRecordFile(const CRecordFile&) = delete;
  CRecordFile& operator=(const CRecordFile&) = delete;

  // 1 when open (also when it was open already). A missing or empty file is
  // made with a bare header and written at once. 0 when the file cannot be
  // read or written, or when an existing file is damaged or foreign; with
  // `replaceDamaged` such a file is replaced by a bare header instead (for
  // files whose content is made again from elsewhere).
  int Open(const std::string& path, std::string_view magic, size_t recordSize, bool replaceDamaged = false);
  // Flushes what changed and forgets the file.
  void Close();
  // Writes the file when anything changed since the last flush; FALSE when
  // the write failed (the file on disk is then as it was).
  virtual BOOL Flush();
  // Writes `length` bytes (at most a record) at record `index`, which may be
  // at most the count: writing at the count appends a record, growing the
  // room by 100 records when the file is full. FALSE when closed, the index
  // lies beyond the count, or the length exceeds the record size.
  virtual BOOL Write(uint32_t index, const void* data, size_t length);
  // Reads `length` bytes (at most a record) of record `index` below the count.
  virtual BOOL Read(uint32_t index, void* buffer, size_t length) const;
  // Sets the count of records in use, at most the room of the file.
  BOOL SetCount(uint32_t count);

  bool IsOpen() const { return m_open; }
  uint32_t GetCount() const { return m_count; }
  uint32_t GetCapacity() const { return m_capacity; }
  size_t GetRecordSize() const { return m_recordSize; }
  const std::string& GetPath() const { return m_path; }
  // The file's bytes as they are written on the next flush.
  std::span<const uint8_t> Bytes() const { return m_bytes; }

  // Checks a file's bytes against the frame: magic, version, count within
  // the room and room within the bytes. Trailing bytes past the room are
  // allowed (they are dropped on the next write).
  static bool CheckFrame(std::span<const uint8_t> bytes, std::string_view magic, size_t recordSize,
                         uint32_t* count = nullptr, uint32_t* capacity = nullptr);

 private:
  void PutHeaderNumbers();
  size_t Offset(uint32_t index) const { return kHeaderSize + static_cast<size_t>(index) * m_recordSize; }

  bool m_open = false;
  bool m_dirty = false;
  std::string m_path;
  size_t m_recordSize = 0;
  uint32_t m_count = 0;
  uint32_t m_capacity = 0;
  std::vector<uint8_t> m_bytes;
};

// Fixed-size elements in memory: the contents of the ".name", ".time" and
// ".dirs" files. Room grows in steps of 100 elements; new elements are zero.
class CRecordArray {
 public:
  static constexpr int kGrowElements = 100;

  void SetElementSize(size_t size);
  size_t GetElementSize() const { return m_elementSize; }
  void Clear() { m_count = 0; }
  int GetCount() const { return m_count; }
  // Inserts a copy of the element at `position` (clamped to 0..count).
  void InsertAt(int position, const void* element);
  void Add(const void* element) { InsertAt(m_count, element); }
  // Ignores positions outside the count.
  void RemoveAt(int position);
  // The first position whose bytes equal the element, -1 when none.
  int Find(const void* element) const;
  // The element at `position`; null outside the count.
  uint8_t* GetAt(int position);
  const uint8_t* GetAt(int position) const;

  // Record-number arrays (element size 4): the number at a position.
  uint32_t GetNumber(int position) const;
  void InsertNumber(int position, uint32_t number);
  int FindNumber(uint32_t number) const;

 private:
  size_t m_elementSize = 4;
  int m_count = 0;
  int m_capacity = 0;
  std::vector<uint8_t> m_data;
};

// Appends every record of the file to the array (element size = record
// size). FALSE when the file cannot be opened or is damaged; the array is
// then unchanged.
BOOL LoadRecordArray(const std::string& path, std::string_view magic, CRecordArray& array);
// Writes the array as the file's records 0..count-1 and sets the file's
// count to the array's; records past it stay in the file. FALSE when the
// file cannot be opened or written, or is damaged (unless `replaceDamaged`,
// for files whose content is made again from elsewhere).
BOOL SaveRecordArray(const std::string& path, std::string_view magic, const CRecordArray& array,
                     bool replaceDamaged = false);
