#pragma once
// Binds the VMG menus that have a picture or a moving background into one
// menu VOB: each menu is multiplexed (background, audio, highlight
// subpicture) into the VOB writer, split into one or two cells (the second
// starting where the highlights appear), and its page data - the cells'
// times and addresses - is reported for the navigation files.

#include <cstdint>
#include <string>
#include <vector>

#include "kdvdrec/media/KdvdResult.h"
#include "kdvdrec/mux/KdvdVobWriter.h"
#include "kdvdrec/mux/SuperMux.h"
#include "kdvdrec/nav/NavFiles.h"
#include "platform/Com.h"

namespace kdvdrec {

constexpr int kMenuStartDelay = 17532;

struct BindMenuAudio {
  std::string path;  // empty: none
  int fileCount = 1;
  int codec = 3;     // 2 MPEG audio, 3 AC-3, other LPCM
  int selector = 0;
  std::int64_t startPts = -1;
  int bitRate = 192000;
  int repeatCount = 0;
  int streamNumber = 0;  // decoding number in the VOB (low 3 bits)
  int entry = 0;         // the menu's audio stream number: its control entry 0 .. 7
};

struct BindMenu {
  int kind = 0;  // 0 no picture, 1 still background, 2 moving background
  bool pal = false;
  std::string background;  // bitmap (still) or video path list (moving)
  std::string mask;        // highlight mask bitmap, empty: none
  BindMenuAudio audio;
  std::int64_t firstVideoPts = -1, firstVideoDts = -1;
  int highlightDelay = 0;  // frames
  int stillDuration = 255; // seconds, 255 indefinite
  int secondStill = 0;
  int units = 1;
  // Filled by the binding.
  NavMenu page;
};

// One menu's VOBUs: start time (frames from the menu's start) and sector.
struct MenuVobu {
  std::uint32_t startFrame = 0;
  std::uint32_t sector = 0;
};

// Splits a menu into `cells` cells (1 or 2) over its VOBUs; fills the page
// cells (without VOB id) and the writer's cell table. KDVD_E_RANGE when
// the highlights would start at or beyond the menu's end.
HRESULT SplitMenuCells(const std::vector<MenuVobu>& vobus, int firstVobuIndex, std::uint32_t endSector, int cells,
                       int highlightDelay, std::uint32_t totalFrames, bool pal, std::uint8_t stillTime,
                       std::vector<NavMenuCell>* page, std::vector<KdvdVobWriter::Cell>* writerCells);

struct BindMenuResult {
  std::uint32_t sectors = 0;
  std::vector<std::uint32_t> vobus;
};

// Writes the menu VOB at vobPath; filterMode goes to the still encoder.
HRESULT BindMenus(std::vector<BindMenu>& menus, int filterMode, const std::string& vobPath, IKdvdProgress* progress,
                  BindMenuResult* out);

}  // namespace kdvdrec
