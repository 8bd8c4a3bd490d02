#pragma once
// What the title area tests share: a scratch folder, a drive that is a file,
// the recorder log captured, a host that keeps titles in a list, and VOBUs
// made of a NAV pack and filler packs.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FileDrive.h"
#include "kdvdrec/area/KdvdTitleWriter.h"
#include "kdvdrec/image/RecLog.h"
#include "kdvdrec/mux/MuxPacks.h"
#include "kdvdrec/nav/ManagerFile.h"
#include "kdvdrec/nav/NavFiles.h"
#include "kdvdrec/nav/PlaybackTime.h"
#include "platform/ByteOrder.h"

namespace kdvdrec_test {

using namespace kdvdrec;

inline std::filesystem::path ScratchDir(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("kdvdrec_area_" + name + "_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Switches the recorder log on into a file of the folder.
class LogCapture {
public:
  explicit LogCapture(const std::filesystem::path& dir) : m_path(dir / "RecLog.txt") {
    std::ofstream(m_path).put('\n');
    RecLog().Close();
    RecLog().Init((dir / "module").string(), "RecLog.txt", "");
    RecLog().Open("Test");
  }
  ~LogCapture() { RecLog().Close(); }
  std::string Text() const {
    std::ifstream in(m_path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

private:
  std::filesystem::path m_path;
};

// The authoring run's side, as far as the title writer needs it.
class ListHost : public ITitleAreaHost {
public:
  int TitleCount() override { return static_cast<int>(titles.size()); }
  TitleAreaTitle* Title(int i) override {
    return i >= 0 && i < TitleCount() ? &titles[static_cast<std::size_t>(i)] : nullptr;
  }
  void TitlePlace(int i, int* set, int* title) override {
    *set = 0;
    *title = i;
  }
  HRESULT AddFreeSpaceTitle(bool pal, int* set, int* title, TitleAreaTitle** added) override {
    freeTitles.emplace_back();
    freeTitles.back().pal = pal;
    *set = 0;
    *title = TitleCount() + static_cast<int>(freeTitles.size()) - 1;
    *added = &freeTitles.back();
    return S_OK;
  }
  HRESULT AddRecordedTitle(const KdvdCaptureRecord*, const MediaInfo& info,
                           const std::vector<std::uint32_t>& chapterFrames, int* set, int* title,
                           int* mapIndex) override {
    TitleAreaTitle t;
    t.kind = kTitleRecorded;
    t.pal = info.frameRate == 25000;
    t.chapterFrames = chapterFrames;
    titles.push_back(t);
    *set = 0;
    *title = *mapIndex = TitleCount() - 1;
    return S_OK;
  }

  std::vector<TitleAreaTitle> titles;
  std::deque<TitleAreaTitle> freeTitles;
};

// One VOBU of `packs` packs: a NAV pack with the VOBU's times, then filler
// packs, each with its SCR.
inline void MakeVobu(std::uint8_t* out, std::uint32_t packs, std::uint32_t startPts, std::uint32_t frames,
                     double scr, bool pal = true) {
  std::memset(out, 0, std::size_t{packs} * 2048);
  WriteNavPack(out, 0);
  NavPackFields fields;
  fields.vobuStartPts = startPts;
  fields.vobuEndPts = startPts + frames * (pal ? 3600u : 3003u);
  fields.lastPack = packs - 1;
  SetNavPackFields(out, fields);
  platform::StoreBE32(out + kPciData + 0x18, ZeroPlaybackTime(pal));
  WriteScr(out, scr);
  for (std::uint32_t p = 1; p < packs; ++p) {
    std::uint8_t* pack = out + std::size_t{p} * 2048;
    pack[2] = 1;
    pack[3] = 0xBA;
    WriteScr(pack, scr + p * kScrStep);
  }
}

// The sector `s` of the title area of a drive file (data area at 16384).
inline std::vector<std::uint8_t> ReadAreaSector(const std::string& image, std::uint32_t s) {
  std::vector<std::uint8_t> sector(2048);
  std::ifstream in(image, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(std::uint64_t{s + kDefaultDataAreaStart} * 2048));
  in.read(reinterpret_cast<char*>(sector.data()), 2048);
  if (!in) sector.assign(2048, 0xEE);  // beyond the file
  return sector;
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// A folder made by the engine's own navigation writers around a VOB of
// generated VOBUs (4 packs, 12 frames each): title 1 has cells 1 (VOBUs 0-2)
// and 2 (VOBUs 3-4) as two chapters, title 2 cell 3 (VOBUs 5-7), each listed
// once in TT_SRPT; with `manager` a VIDEO_RM file names both.
inline std::filesystem::path MakeDisc(const std::string& name, bool manager) {
  const auto dir = ScratchDir(name);
  const auto ts = dir / "disc" / "VIDEO_TS";
  std::filesystem::create_directories(ts);
  std::vector<std::uint8_t> vob(8 * 4 * 2048);
  NavTitleArea area;
  for (std::uint32_t v = 0; v < 8; ++v) {
    MakeVobu(vob.data() + v * 4 * 2048, 4, 90000 + v * 12 * 3600, 12, 1000 + v * 4 * kScrStep);
    // The cell's elapsed time (cells start at VOBUs 0, 3 and 5).
    const std::uint32_t cellStart = v < 3 ? 0 : v < 5 ? 3 : 5;
    platform::StoreBE32(vob.data() + v * 4 * 2048 + kPciData + 0x18, FramesToPlaybackTime(12 * (v - cellStart), true));
    area.vobus.push_back(4 * v);
  }
  WriteFile(ts / "VTS_01_1.VOB", vob);
  area.cells[1] = {0, 8, 11, 36};
  area.cells[2] = {12, 16, 19, 24};
  area.cells[3] = {20, 28, 31, 36};
  area.sectors = 32;
  NavManager nav;
  nav.sets.resize(1);
  NavTitle one, two;
  one.kind = two.kind = 2;
  one.pal = two.pal = true;
  one.cells = {{1, 1, 0, 0}, {2, 2, 0, 0}};
  one.chapterEntries = 2;
  two.cells = {{3, 1, 0, 0}};
  two.chapterEntries = 1;
  two.palette[0] = 0x00108080;
  two.palette[1] = 0x00EB8080;
  nav.sets[0].titles = {one, two};
  nav.sets[0].attributes.titleVideo = {0x50, 0x00};
  nav.records = {{1, 1, false, 2}, {1, 2, false, 1}};
  CChunkStream vtsi, vmgi;
  EXPECT_EQ(BuildVtsi(vtsi, nav.sets[0], area), S_OK);
  const auto vtsBytes = vtsi.Bytes();
  EXPECT_EQ(BuildVmgi(vmgi, nav, {vtsBytes}), S_OK);
  WriteFile(ts / "VIDEO_TS.IFO", vmgi.Bytes());
  WriteFile(ts / "VTS_01_0.IFO", vtsBytes);
  if (manager) {
    std::filesystem::create_directories(dir / "disc" / "VIDEO_RM");
    RmManagerInfo info;
    info.text1 = "Holiday";
    for (std::uint32_t last : {19u, 31u}) {
      RmRecording r;
      r.lastSector = last;
      r.pal = true;
      r.frames = 36;
      info.records.push_back(r);
    }
    // Recording 2: a chapter mark and its picture 5 frames into the VOBU at 24.
    RmChapterMark mark;
    mark.cellId = 3;
    mark.firstVobuStart = 20;
    mark.entryVobuStart = 24;
    mark.entryFrameOffset = 5;
    info.records[1].marks = {mark};
    info.records[1].repVobuStart = 24;
    info.records[1].repFrameOffset = 2;
    // The disc's build date and recording 2's names, codes, date and comment.
    info.date = RmDate{true, 2003, 7, 2, 15, 9, 5, 30, true, 60, false};
    info.records[1].date = RmDate{true, 2024, 12, 0, 1, 18, 30, 0, true, -210, true};
    info.records[1].nameCode1 = 0x11;
    info.records[1].nameCode2 = 0x22;
    info.records[1].name1 = "Beach";
    info.records[1].name2 = "Day two";
    info.records[1].comment = "Sunny";
    CChunkStream file;
    EXPECT_EQ(BuildManagerFile(file, info), S_OK);
    WriteFile(dir / "disc" / "VIDEO_RM" / "VIDEO_RM.IFO", file.Bytes());
  }
  return dir / "disc";
}

inline std::uint32_t Be32(const std::vector<std::uint8_t>& b, std::size_t at) { return platform::LoadBE32(b.data() + at); }

}  // namespace kdvdrec_test
