#pragma once
// Counts how often the files of a folder are replaced by a rename over them,
// as an atomic save does, so that a test can tell how many saves a piece of
// work made.

#include <filesystem>
#include <map>
#include <string>

namespace vmbtest {

class FileReplacements {
 public:
  // Starts watching `folder` (which must exist); fails the test on error.
  explicit FileReplacements(const std::filesystem::path& folder);
  ~FileReplacements();
  FileReplacements(const FileReplacements&) = delete;
  FileReplacements& operator=(const FileReplacements&) = delete;

  // The times a file of this name was renamed into the folder since the
  // watch began.
  int Count(const std::string& name);

 private:
  int fd_ = -1;
  std::map<std::string, int> seen_;
};

}  // namespace vmbtest
