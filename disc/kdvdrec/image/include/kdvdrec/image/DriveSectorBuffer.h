#pragma once
// 2,048-byte sectors to and from a drive written in place, gathered in the
// drive's own transfer buffer. Writes go out when the buffer is full or on
// a flush; a sector changed in place costs one read and one write of its
// whole 16-sector ECC block.

#include <cstdint>

#include "burnhub/BurnInterfaces.h"
#include "platform/Com.h"

namespace kdvdrec {

constexpr std::uint32_t kSectorBytes = 2048;
constexpr std::uint32_t kDefaultDataAreaStart = 0x4000;  // first sector of the title data
constexpr std::uint32_t kEccBlockSectors = 16;

class CDriveSectorBuffer {
public:
  // Holds a reference to the drive (may be null: reads fail, writes do nothing).
  explicit CDriveSectorBuffer(burnhub::IBurnRandomAccess* drive);
  ~CDriveSectorBuffer();
  CDriveSectorBuffer(const CDriveSectorBuffer&) = delete;
  CDriveSectorBuffer& operator=(const CDriveSectorBuffer&) = delete;

  // Stores the data-area start; opens the drive with `mode` as it stands.
  HRESULT Open(std::uint32_t dataAreaStart, DWORD mode);
  HRESULT SetPosition(std::uint32_t sector);
  HRESULT ReadSectors(std::uint8_t* destination, std::uint32_t count, std::uint32_t* read);
  HRESULT WriteSectors(const std::uint8_t* source, std::uint32_t count);
  HRESULT Flush();
  HRESULT ReadSectorForUpdate(std::uint32_t sector, std::uint8_t* destination);
  // Marks the block dirty only when the bytes differ from the sector read for update.
  HRESULT WriteBackSector(const std::uint8_t* source);
  // Flushes; mode 0 leaves the disc as it is, 1 finishes it, 2 finishes and closes it.
  HRESULT Close(int mode);

  std::uint32_t DataAreaStart() const { return m_dataAreaStart; }
  std::uint32_t Position() const { return m_position; }
  bool IsOpen() const { return m_buffer != nullptr; }
  bool IsDirty() const { return m_dirty; }

private:
  burnhub::IBurnRandomAccess* m_drive;
  std::uint32_t m_dataAreaStart = kDefaultDataAreaStart;
  std::uint32_t m_capacity = 0;
  std::uint8_t* m_buffer = nullptr;
  std::uint32_t m_position = 0;
  std::uint32_t m_cursor = 0;
  std::uint32_t m_buffered = 0;
  bool m_dirty = false;
  bool m_holdsUpdateBlock = false;
  std::uint8_t* m_lastSector = nullptr;
};

}  // namespace kdvdrec
