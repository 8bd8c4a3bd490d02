#pragma once
// Small media files made with ffmpeg at test time, and the CD-XA wrapping of
// a video CD program stream built in code.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kdvdrec_test {

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

inline void WriteBytes(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Runs ffmpeg quietly; fails the test when it does.
inline bool Ffmpeg(const std::string& args) {
  const std::string cmd = "ffmpeg -nostdin -v fatal -y " + args + " </dev/null";
  const int rc = std::system(cmd.c_str());
  EXPECT_EQ(rc, 0) << cmd;
  return rc == 0;
}

// One second of test pattern and tone for the given target (pal-dvd,
// pal-svcd, pal-vcd, ntsc-dvd ...).
inline std::filesystem::path MakeTarget(const std::filesystem::path& dir, const std::string& target,
                                        const std::string& extra = "") {
  const auto out = dir / (target + ".mpg");
  Ffmpeg("-f lavfi -i testsrc=duration=1:size=320x240:rate=25 -f lavfi -i sine=duration=1:frequency=440 -aspect 4:3 " +
         extra + " -target " + target + " " + out.string());
  return out;
}

// The packs of a video CD stream (2324 bytes each) as a RIFF CD-XA file of
// raw sectors, after `emptySectors` sectors that hold no pack.
inline std::vector<std::uint8_t> WrapCdxa(const std::vector<std::uint8_t>& packs, int emptySectors) {
  std::vector<std::uint8_t> out(44, 0);
  auto le32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  std::memcpy(out.data(), "RIFF", 4);
  std::memcpy(out.data() + 8, "CDXAfmt ", 8);
  le32(16, 16);
  std::memcpy(out.data() + 36, "data", 4);
  auto sector = [&](const std::uint8_t* data, std::size_t n) {
    std::uint8_t s[2352] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    s[15] = 2;     // mode 2
    s[18] = 0x20;  // form 2
    s[22] = 0x20;
    if (data) std::memcpy(s + 24, data, n);
    out.insert(out.end(), s, s + 2352);
  };
  for (int i = 0; i < emptySectors; ++i) sector(nullptr, 0);
  for (std::size_t at = 0; at < packs.size(); at += 2324) sector(packs.data() + at, std::min<std::size_t>(2324, packs.size() - at));
  le32(4, static_cast<std::uint32_t>(out.size() - 8));
  le32(40, static_cast<std::uint32_t>(out.size() - 44));
  return out;
}

// "key=value" lines of ffprobe for one stream entry.
inline std::string Ffprobe(const std::filesystem::path& file, const std::string& selectStreams, const std::string& entries) {
  const std::string cmd = "ffprobe -v error -select_streams " + selectStreams + " -show_entries stream=" + entries +
                          " -of default=noprint_wrappers=1 " + file.string();
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

inline std::string ProbeValue(const std::string& text, const std::string& key) {
  const auto at = text.find(key + "=");
  if (at == std::string::npos) return "";
  const auto end = text.find('\n', at);
  return text.substr(at + key.size() + 1, end - at - key.size() - 1);
}

}  // namespace kdvdrec_test
