#pragma once
// A small Video CD as the disc writer leaves it (a BIN of raw sectors and
// its cue sheet, three tracks), made in the test's own scratch folder by
// vcdimager from two two-second clips that ffmpeg makes.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/TestEnvironment.h"

namespace vmbwvcd {

struct VcdFixture {
  std::filesystem::path bin, cue;
  bool made = false;

  static VcdFixture Make() {
    VcdFixture f;
    const std::filesystem::path dir = vmbtest::MakeScratchDir("vcd-fixture");
    f.bin = dir / "videocd.bin";
    f.cue = dir / "videocd.cue";
    std::string clips;
    for (const char* colour : {"blue", "red"}) {
      const std::string clip = (dir / (std::string(colour) + ".mpg")).string();
      const std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i color=c=" + std::string(colour) +
                               ":s=352x240:d=2 -f lavfi -i sine=d=2 -target ntsc-vcd '" + clip + "' >/dev/null 2>&1";
      if (std::system(make.c_str()) != 0) return f;
      clips += " '" + clip + "'";
    }
    const std::string image = "vcdimager -t vcd2 -l FIXTURE --bin-file='" + f.bin.string() + "' --cue-file='" +
                              f.cue.string() + "'" + clips + " >/dev/null 2>&1";
    f.made = std::system(image.c_str()) == 0 && std::filesystem::exists(f.bin) && std::filesystem::exists(f.cue);
    return f;
  }
};

}  // namespace vmbwvcd
