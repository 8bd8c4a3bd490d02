#include "vmbwvcd/WvcdSizes.h"

#include <algorithm>

#include "vmbwvcd/WvcdRunIds.h"

namespace vmbwvcd {
namespace {

// Bytes the work folder holds per sector of a DVD's and of a CD's products.
constexpr uint64_t kDvdWorkSector = 4096;
constexpr uint64_t kCdWorkSector = 2352;

}  // namespace

uint64_t AddFileSet(uint64_t& sectors, uint64_t totalBytes, uint64_t files, bool dvd, bool joliet) {
  sectors += totalBytes / 2048 + files + files / 10;
  if (dvd) {
    sectors += files + 24;
    return sectors * kDvdWorkSector;
  }
  sectors += 3;
  if (joliet) sectors += 20;
  return sectors * kCdWorkSector;
}

WvcdSizeEstimate EstimateDiscSize(const WvcdSizeInputs& in) {
  WvcdSizeEstimate out;
  const bool dvd = in.discKind == kDiscDvd;
  if (in.videoDisc) {
    uint64_t renderSectors = 0;
    uint64_t renderBytes = 0;
    if (in.stillsOnly && dvd) {
      renderSectors = in.slideCount * 115 + 150;
      renderBytes = renderSectors * kDvdWorkSector;
    } else if (in.stillsOnly) {
      // A Video CD plays the show under its music as one moving segment,
      // sized like a video of the show; a show without music gives each
      // photo a segment of 150 sectors. The disc's fixed part (the lead-in
      // clip, the control files and the track gaps) comes on top.
      renderSectors = std::max(in.renderBytes / 2300, in.slideCount * 150) + 1425;
      renderBytes = renderSectors * kCdWorkSector;
    } else {
      renderBytes = in.renderBytes;
      renderSectors = renderBytes / (dvd ? 2020 : 2300);
    }
    out.discSectors += renderSectors;
    if (in.renderStale) out.workBytes += renderBytes;
    if (in.archive) {
      const uint64_t bytes = AddFileSet(out.discSectors, in.archiveBytes, in.archiveFiles, dvd, in.joliet);
      if (in.archiveStale) out.workBytes += bytes;
    }
  } else {
    out.workBytes += AddFileSet(out.discSectors, in.pcBytes, in.pcFiles, in.dvdMedium, in.joliet);
  }
  if (dvd) {
    out.discSectors += 300;
    if (in.videoDisc) out.workBytes += out.discSectors * kDvdWorkSector;
  } else {
    out.discSectors += 375;
    out.workBytes += out.discSectors * kCdWorkSector;
    // A Video CD's image is written once more, into the burn engine's form,
    // beside the first, which goes only when the copy is whole.
    if (in.videoDisc) out.workBytes += out.discSectors * kCdWorkSector;
  }
  if (in.videoDisc && !in.imageStale && !in.renderStale) out.workBytes = 0;
  return out;
}

uint32_t DiscMegabytes(uint64_t sectors) {
  const uint64_t mb = sectors / 512;
  return mb == 0 ? 1 : static_cast<uint32_t>(mb);
}

uint32_t WorkMegabytes(uint64_t bytes) {
  const uint64_t mb = bytes / 1048576;
  return (mb == 0 && bytes != 0) ? 1 : static_cast<uint32_t>(mb);
}

}  // namespace vmbwvcd
