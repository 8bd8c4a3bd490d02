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

inline std::uint32_t Be32(const std::vector<std::uint8_t>& b, std::size_t at) { return platform::LoadBE32(b.data() + at); }

}  // namespace kdvdrec_test
