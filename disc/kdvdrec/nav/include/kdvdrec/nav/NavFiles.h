#pragma once
// The DVD-Video navigation files as this engine writes them: program chains
// of titles, free-space titles and menus, the First Play chain, the title
// set tables and VTSI, and the VMGI with its tables. Every title of every
// set lies in one shared title area (VOB id 1, at most 255 cells), so every
// title set carries the same cell address table and VOBU address map.
// Numbers are big-endian; tables start on sector boundaries.

#include <array>
#include <cstdint>
#include <vector>

#include "kdvdrec/nav/ChunkStream.h"
#include "platform/Com.h"

namespace kdvdrec {

constexpr int kNavMaxCells = 255;
constexpr std::size_t kFirstPlayPgcLimit = 1024;
constexpr std::uint32_t kTitleUserOps = 0x00000001u;
constexpr std::uint32_t kLockedUserOps = 0x01FFFFE7u;
constexpr std::uint32_t kVmgMenuUserOps = 0x000803E7u;

using NavCommand = std::array<std::uint8_t, 8>;

// One cell of the title area, indexed by cell id 1 .. 255.
struct NavCell {
  std::uint32_t firstVobuStart = 0, lastVobuStart = 0, lastVobuEnd = 0;
  std::uint32_t frames = 0;
};

// One entry of a title's cell list, in play order.
struct NavCellRef {
  std::uint8_t cellId = 0, program = 0, stillTime = 0, cellCommand = 0;
};

struct NavCommands {
  std::vector<NavCommand> pre, post, cell;
  std::size_t Count() const { return pre.size() + post.size() + cell.size(); }
};

struct NavTitle {
  int kind = 1;            // 0 stands for free space
  bool pal = false;        // video standard 1
  std::vector<NavCellRef> cells;
  NavCommands commands;
  std::array<std::uint32_t, 16> palette{};  // 0x00YYCrCb
  // Per title-set audio slot: the title's own stream index (0 .. 7), -1 unused.
  std::array<int, 8> audioStream{-1, -1, -1, -1, -1, -1, -1, -1};
  // Per title-set sub-picture slot: -1 unused, else the VOB sub-picture
  // stream numbers for 4:3, wide, letterbox and pan-scan (-1: no source).
  struct Subpicture { bool used = false; std::array<int, 4> stream{-1, -1, -1, -1}; };
  std::array<Subpicture, 32> subpicture{};
  int chapterEntries = 0;  // the title's chapter entry count (TT_SRPT)
};

// One cell of a menu's page data (from the menu VOB binding).
struct NavMenuCell {
  std::uint32_t playbackTime = 0;
  std::uint32_t firstVobuStart = 0, lastVobuStart = 0, lastVobuEnd = 0;
  std::uint16_t vobId = 0, cellId = 0;
};

struct NavMenu {
  int kind = 0;  // 0 commands only, 1 still, 2 moving background
  bool hasMotionSource = false;
  // Stream control entries of the chain: the first byte of each audio entry
  // (0x80 + decoding number when the stream is present) and of each
  // sub-picture entry (0x80 when present). The menu binding sets them.
  std::array<std::uint8_t, 8> audioControl{};
  std::array<std::uint8_t, 32> subpictureControl{};
  std::uint8_t stillTime = 0, cellCommand = 0;
  NavCommands commands;
  std::array<std::uint32_t, 16> palette{};
  std::vector<NavMenuCell> cells;  // 1 or 2 with video
  std::uint32_t totalTime = 0;
};

// Attribute bytes of a title set's menus and titles (from the title sources).
struct NavAttributes {
  std::array<std::uint8_t, 2> menuVideo{};
  bool menuHasAudio = false, menuHasSubpicture = false;
  std::array<std::uint8_t, 8> menuAudio{};
  std::array<std::uint8_t, 6> menuSubpicture{};
  std::uint16_t menuLanguage = 0;
  std::array<std::uint8_t, 2> titleVideo{};
  std::uint16_t audioCount = 0, subpictureCount = 0;
  std::array<std::array<std::uint8_t, 8>, 8> audio{};
  std::array<std::array<std::uint8_t, 6>, 32> subpicture{};
};

struct NavTitleSet {
  std::vector<NavTitle> titles;
  std::vector<NavMenu> menus;
  NavAttributes attributes;
};

// The title area shared by every set.
struct NavTitleArea {
  std::array<NavCell, kNavMaxCells + 1> cells{};  // [0] unused
  std::vector<std::uint32_t> vobus;               // VOBU start sectors in address order
  std::uint32_t sectors = 0;
};

// Program chains.
HRESULT WriteTitlePgc(CChunkStream& s, const NavTitle& title, const NavTitleArea& area);
HRESULT WriteMenuPgc(CChunkStream& s, const NavMenu& menu, bool vmgMenu, bool pal);
// Refused with KDVD_E_SEQUENCE when the chain would exceed 1,024 bytes.
HRESULT WriteFirstPlayPgc(CChunkStream& s, const std::vector<NavCommand>& pre, bool pal);

// Title set tables, each into its own stream.
HRESULT WritePttSrpt(CChunkStream& s, const NavTitleSet& set);
HRESULT WritePgcit(CChunkStream& s, const NavTitleSet& set, const NavTitleArea& area);
HRESULT WriteTmapti(CChunkStream& s, std::size_t titleCount);
HRESULT WriteCadt(CChunkStream& s, const NavTitleArea& area);
HRESULT WriteVobuAdmap(CChunkStream& s, const std::vector<std::uint32_t>& vobus);
HRESULT WriteMenuPgciUt(CChunkStream& s, const std::vector<NavMenu>& menus, std::uint16_t language, bool vmg,
                        bool pal);

// The whole VTS_nn_0.IFO image. Its end sector (0x0C) and title VOB start
// (0xC4) are relative values that the image build replaces.
HRESULT BuildVtsi(CChunkStream& out, const NavTitleSet& set, const NavTitleArea& area);

// A record of the disc's title list (free-space titles included).
struct NavRecord {
  int titleSet = 1;       // 1-based
  int vtsTitle = 1;       // the title's index in its set + 1
  bool freeSpace = false;
  int chapters = 1;
};

struct NavManager {
  std::vector<NavTitleSet> sets;
  std::vector<NavRecord> records;
  std::vector<NavMenu> menus;        // VMG menus
  NavAttributes menuAttributes;      // of the VMG menus (menu fields only)
  int menuStandard = -1;             // 1 PAL, 0 NTSC, -1 not given
  std::vector<NavCommand> firstPlay;
  std::uint32_t menuVobSectors = 0;
  std::vector<std::uint32_t> menuVobus;
};

// VIDEO_TS.IFO over the title sets. IFO images (BuildVtsi), in set order.
HRESULT BuildVmgi(CChunkStream& out, const NavManager& manager,
                  const std::vector<std::vector<std::uint8_t>>& vtsiImages);

}  // namespace kdvdrec
