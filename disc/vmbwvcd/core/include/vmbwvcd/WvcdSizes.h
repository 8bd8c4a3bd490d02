#pragma once
// Size estimates of a disc run: the disc space in 2048-byte sectors and the
// bytes the work folder must hold.

#include <cstdint>

namespace vmbwvcd {

struct WvcdSizeEstimate {
  uint64_t discSectors = 0;
  uint64_t workBytes = 0;
};

// What an estimate is made of.
struct WvcdSizeInputs {
  bool videoDisc = true;
  int discKind = 0;           // 0 DVD, 1 VCD, 2 SVCD (a PC disc's stored kind too)
  bool stillsOnly = true;
  uint64_t slideCount = 0;    // stills: the pictures of the show
  uint64_t renderBytes = 0;   // the slideshow library's estimate of a video of the show (not for stills on DVD)
  bool renderStale = true;    // the slides (stills) or MPEG (video) product
  bool imageStale = true;
  bool archive = false;
  bool archiveStale = true;
  uint64_t archiveBytes = 0;  // the slides' files that exist
  uint64_t archiveFiles = 0;
  bool joliet = false;
  bool dvdMedium = false;     // PC disc: the medium in the drive is a DVD
  uint64_t pcBytes = 0;       // PC disc: its files
  uint64_t pcFiles = 0;
};

WvcdSizeEstimate EstimateDiscSize(const WvcdSizeInputs& in);

// Adds a set of `files` files of `totalBytes` bytes to `sectors` and answers
// the work bytes of the set, taken from the sector total so far.
uint64_t AddFileSet(uint64_t& sectors, uint64_t totalBytes, uint64_t files, bool dvd, bool joliet);

// Megabytes shown to the user: disc sectors / 512 (at least 1); work bytes
// in whole megabytes, a non-zero need below one megabyte counting as 1.
uint32_t DiscMegabytes(uint64_t sectors);
uint32_t WorkMegabytes(uint64_t bytes);

}  // namespace vmbwvcd
