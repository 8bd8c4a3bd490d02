/*
 * Gives a fuzzing process its own directory and writes input bytes to files there for the tested
 * code to open.
 */
#pragma once
// A private work folder for one fuzzing process.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/KnownFolders.h"

// The path is built on the first call and kept, so a different `name` later in the same process
// has no effect.
inline const std::filesystem::path& FuzzWorkFolder(const char* name) {
  static const std::filesystem::path folder = [name] {
    std::error_code ec;
    std::filesystem::path root = platform::PrivateTempRoot(ec);
    if (root.empty()) root = std::filesystem::temp_directory_path();
    const std::filesystem::path dir = root / (std::string(name) + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir, ec);
    return dir;
  }();
  return folder;
}

inline void WriteFuzzFile(const std::filesystem::path& p, const uint8_t* data, size_t size) {
  if (FILE* f = std::fopen(p.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}
