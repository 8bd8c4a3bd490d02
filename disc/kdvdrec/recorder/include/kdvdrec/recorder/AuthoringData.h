#pragma once
// What an authoring context registers before the heavy steps: titles and
// menus with their stream attributes, commands and chapters, the title sets
// they are grouped into, the title map (titles in the order of addition) and
// the record list (titles in disc address order).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kdvdrec/area/KdvdTitleWriter.h"
#include "kdvdrec/media/AuthoringRecords.h"
#include "kdvdrec/mux/MenuBinder.h"
#include "kdvdrec/titles/TitleObject.h"
#include "kdvdrec/recorder/KdvdInterfaces.h"
#include "kdvdrec/recorder/StreamAttrSet.h"

namespace kdvdrec {

// Kinds of menus (titles use the title writer's kinds).
enum KdvdMenuKind : std::uint32_t {
  kMenuCommandsOnly = 0,
  kMenuStill = 1,
  kMenuMotion = 2,
};

constexpr std::size_t kMaxChapterEntries = 99;

struct KdvdCommandTable {
  std::uint32_t pre = 0, post = 0, cell = 0;
  std::vector<KdvdCommand> commands;  // pre + post + cell, in that order
  // Copies pre + post + cell commands (none when `source` is null).
  void Assign(std::uint32_t preCount, std::uint32_t postCount, std::uint32_t cellCount, const KdvdCommand* source);
};

// One registered title or menu: the title object the title sources built
// from the caller's record, and what the registration, the title writer and
// the navigation files work on beside it; `area.units` counts 100 per still
// picture.
struct KdvdAuthTitle {
  std::uint32_t kind = kTitleVideo;  // a title kind, or a KdvdMenuKind for menus
  StreamAttrSet attrs;
  KdvdCommandTable commands;
  std::vector<KdvdChapterEntry> chapters;
  std::vector<KdvdMenuButton> buttons;  // menus
  std::uint16_t menuFlags = 0;          // menus: the record's flags word
  TitleAreaTitle area;                  // what the title writer reads and sets
  std::array<std::uint32_t, 16> palette{};  // 0x00YYCrCb
  BindMenu bind;                        // menus with a picture: what the menu VOB binding takes
  // Video titles: the source files, NUL-separated.
  std::string videoPaths;
  int fileCount = 1;
  // Still titles: set by the photo encoding.
  std::uint32_t firstPack = 0, lastPack = 0, startTime = 0, frames = 0;
  std::shared_ptr<TitleObject> object;
};

struct KdvdTitleSetData {
  std::vector<std::unique_ptr<KdvdAuthTitle>> menus;
  std::vector<std::unique_ptr<KdvdAuthTitle>> titles;
  StreamAttrSet menuAttrs;
  StreamAttrSet titleAttrs;
  // Set by the image build.
  std::uint32_t ifoStart = 0;
  std::uint32_t bupLastSector = 0;
};

struct KdvdTitleMapEntry {
  std::uint16_t set = 0;        // 0-based
  std::uint16_t title = 0;      // 0-based within the set
  std::int32_t discNumber = 0;  // title number on disc - 1, assigned at completion
};
static_assert(sizeof(KdvdTitleMapEntry) == 8);

constexpr std::size_t kManagerTitleListMax = 99;
constexpr std::size_t kManagerBlockMax = 512;

struct KdvdManagerData {
  const char* text1 = nullptr;  // the caller's text, referenced
  std::uint8_t code1 = 0;
  const char* text2 = nullptr;
  std::uint8_t code2 = 0;
  std::uint32_t representativeTitle = 1;
  std::uint32_t representativeFrame = 0;
  std::vector<std::uint8_t> titleList;
  std::vector<std::uint8_t> block1;
  std::vector<std::uint8_t> block2;
  std::uint32_t representativeVobu = 0;
  std::uint32_t representativeOffset = 0;
};

struct KdvdAuthoringData {
  KdvdManagerData manager;
  std::uint32_t vmgMenuVobSectors = 0;
  std::uint32_t titleAreaSectors = 0;
  KdvdAuthTitle firstPlay;  // carries only commands
  std::vector<std::unique_ptr<KdvdAuthTitle>> vmgMenus;
  StreamAttrSet vmgMenuAttrs;
  std::int16_t vmgStandard = -1;
  std::vector<KdvdTitleSetData> titleSets;
  std::vector<KdvdTitleMapEntry> titleMap;
  std::uint32_t vmgMenusWithVideo = 0;
};

}  // namespace kdvdrec
