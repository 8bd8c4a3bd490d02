#pragma once
// Small videos made by the tests with ffmpeg: solid-coloured segments with
// hard cuts between them, at 30 frames a second.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace klcutcftest {

// Runs a command and answers what it wrote (stdout and stderr).
inline std::string Run(const std::string& command) {
  std::string out;
  std::FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// A video of segments (colour name, frames), 160x120 at 30 frames a second.
inline std::filesystem::path MakeSegments(const std::filesystem::path& path,
                                          const std::vector<std::pair<const char*, int>>& segments) {
  std::string graph, inputs;
  for (size_t i = 0; i < segments.size(); ++i) {
    graph += "color=c=" + std::string(segments[i].first) + ":s=160x120:r=30,trim=end_frame=" +
             std::to_string(segments[i].second) + ",setpts=PTS-STARTPTS[s" + std::to_string(i) + "];";
    inputs += "[s" + std::to_string(i) + "]";
  }
  graph += inputs + "concat=n=" + std::to_string(segments.size()) + ":v=1:a=0[out]";
  const std::string out = Run("ffmpeg -v error -y -filter_complex \"" + graph +
                              "\" -map \"[out]\" -c:v mpeg4 -q:v 2 -g 30 \"" + path.string() + "\"");
  EXPECT_TRUE(std::filesystem::exists(path)) << out;
  return path;
}

}  // namespace klcutcftest
