#pragma once
// Lays out and writes the file systems of a rewritable DVD around its
// recorded title data: UDF 1.02 bridged with ISO 9660 (and Joliet when
// asked), the navigation files of VIDEO_TS and VIDEO_RM with their backups,
// and the caller's extra files. The title data already lies in one run from
// the data-area start; the builder describes it and never writes it.
// A data disc (dataOnly) holds the caller's files alone: no video folders,
// no navigation files, the files straight after the file-system structures.

#include <cstdint>
#include <string>
#include <vector>

#include "kdvdrec/image/DriveSectorBuffer.h"
#include "kdvdrec/image/ImageTree.h"
#include "kdvdrec/media/KdvdProgress.h"
#include "kdvdrec/nav/ChunkStream.h"

namespace kdvdrec {

constexpr HRESULT KDVD_E_NAVTOOLARGE = MakeHresult(0x800413B2u);  // navigation area overruns the title data

constexpr std::uint32_t kBuildJoliet = 0x8000000;   // build flag: Joliet descriptors
constexpr std::uint32_t kVobPartSectors = 0x7FFF0;  // sectors of one title VOB file at most
constexpr std::uint32_t kRmDataBytes = 1048576;     // VIDEO_RM.DAT
constexpr std::uint32_t kRmIfoBytes = 32768;        // VIDEO_RM.IFO and its backup

struct KudfTitleSet {
  CChunkStream* ifo = nullptr;  // patched at bytes 12 and 0xC4 during the build
  std::uint64_t ifoSize = 0;
  // Set by the build.
  std::uint32_t ifoRelativeStart = 0;
  std::uint32_t ifoStart = 0;
  std::uint32_t bupLastSector = 0;
};

struct KudfBuildInput {
  CImageEntry* root = nullptr;
  std::string label;
  std::u16string wideLabel;
  std::uint32_t flags = 0;
  bool dataOnly = false;  // the tree is a data disc's: no VIDEO_TS, VIDEO_RM or titles
  CChunkStream* vmgIfo = nullptr;
  std::uint64_t vmgIfoSize = 0;
  std::uint32_t menuVobSectors = 0;
  std::string menuVobPath;
  CChunkStream* rmIfo = nullptr;
  std::vector<KudfTitleSet> titleSets;
  std::uint32_t titleSectors = 0;
  IKdvdProgress* progress = nullptr;
};

// Where the build put things (absolute sectors).
struct KudfLayout {
  std::uint32_t partitionStart = 0;
  std::uint32_t dataStart = 0;   // D
  std::uint32_t headEnd = 0;     // H
  std::uint32_t tailStart = 0;   // T
  std::uint32_t volumeEnd = 0;   // N
  std::uint32_t isoPathSectors = 0, jolietPathSectors = 0;
};

class CKudfFileSystem {
public:
  // The title data starts at the buffer's data-area start. KDVD_E_NOTOPEN
  // without an image tree; KDVD_E_NAVTOOLARGE, with nothing written, when
  // the navigation files do not fit in front of the title data.
  HRESULT Build(KudfBuildInput& input, CDriveSectorBuffer& buffer);
  const KudfLayout& Layout() const { return m_layout; }

private:
  KudfLayout m_layout;
};

}  // namespace kdvdrec
