#pragma once
// A title of an opened disc as one seekable stream of 2,048-byte packs,
// gathered from sector extents of the title's VOB files or of the disc in a
// drive written in place (a finished direct recording). Extents that carry
// time shifts have them added to the SCR and the first packet's PTS/DTS of
// every pack, so material cut from several places plays as one program
// stream.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "kdvdrec/media/ByteStream.h"
#include "kdvdrec/media/VobSetReader.h"
#include "platform/Com.h"

namespace kdvdrec {

class CDriveSectorBuffer;

struct TitleExtent {
  std::uint32_t firstSector = 0, sectors = 0;
  std::uint32_t ptsShift = 0, scrShift = 0;
};

struct IKdvdTitleStream : IKdvdByteStream {
  static constexpr IID Iid() { return platform::GuidFromText("{530E5EBF-79E8-409A-88B6-4AEC788472F0}"); }
  virtual HRESULT Lock() = 0;    // slot 6
  virtual HRESULT Unlock() = 0;  // slot 7
};

// Adds the shifts to one pack in place (SCR of the pack header; PTS, and DTS
// when present, of the first packet of a video, audio or private stream 1).
void ShiftPackTimes(std::uint8_t* pack, std::uint32_t ptsShift, std::uint32_t scrShift);

class KdvdTitleStreamSource final : public IKdvdTitleStream {
public:
  // The VOB files: prefix + '1' .. + ".VOB" with their sizes. Starts with one reference.
  static HRESULT Create(const std::string& vobPrefix, const std::vector<std::uint64_t>& vobSizes,
                        const std::vector<TitleExtent>& extents, KdvdTitleStreamSource** out);
  // Extents of disc sectors read through the drive's sector buffer, which
  // must be open and must outlive the source.
  static HRESULT Create(CDriveSectorBuffer* drive, const std::vector<TitleExtent>& extents, KdvdTitleStreamSource** out);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetSize(std::uint64_t* size) override;
  HRESULT Seek(std::uint64_t position) override;
  HRESULT Read(void* buffer, std::uint32_t bytes, std::uint32_t* read) override;
  HRESULT Lock() override;
  HRESULT Unlock() override;

private:
  KdvdTitleStreamSource() = default;
  ~KdvdTitleStreamSource() = default;
  static HRESULT Finish(KdvdTitleStreamSource* source, KdvdTitleStreamSource** out);
  HRESULT MoveToExtent(std::size_t index, std::uint32_t sectorWithin);
  // Reads up to `count` sectors of the current extent with shifting; 0 at the end.
  HRESULT ReadSectors(std::uint8_t* to, std::uint32_t count, std::uint32_t* got);

  std::mutex m_refLock;
  std::recursive_mutex m_userLock;
  ULONG m_refs = 1;
  CVobSetReader m_reader;
  CDriveSectorBuffer* m_drive = nullptr;  // in place of the VOB files when set
  HRESULT m_readerResult = S_OK;
  std::vector<TitleExtent> m_extents;
  std::size_t m_extent = 0;
  std::uint32_t m_left = 0;
  std::int64_t m_position = 0;
  std::uint8_t m_sector[2048] = {};
  std::uint32_t m_kept = 0;
};

}  // namespace kdvdrec
