/*
 * Flattens folders into one target. The files found beneath the given folders are copied by bare
 * name to the target's top level, and after the last copy has been checked the folders go to the
 * trash callback. Until then the originals are untouched, so a failed copy can be undone by
 * deleting what was copied.
 */
#include "metadata/CollapseFolders.h"

#include <sys/stat.h>

#include <filesystem>

#include "files/PathUtils.h"
#include "metadata/FileCollection.h"

namespace fs = std::filesystem;

namespace metadata {
namespace {

bool PathTaken(const std::string& path) {
  struct stat st{};
  // lstat does not follow links, so a dangling symbolic link also counts as a taken name.
  return ::lstat(path.c_str(), &st) == 0;
}

// A failed run takes back its copies (the originals are all still there).
CollapseReport Failed(CollapseReport report, const std::string& file, const std::string& partial) {
  std::error_code ec;
  if (!partial.empty()) fs::remove(partial, ec);
  for (const std::string& copy : report.copied) fs::remove(copy, ec);
  report.copied.clear();
  report.bytes = 0;
  report.result = CollapseResult::CopyFailed;
  report.failed = file;
  return report;
}

}  // namespace

CollapseReport CollapseFolders(const std::string& target, const std::vector<std::string>& folders,
                               const std::function<bool(const std::string&)>& trash) {
  CollapseReport report;
  if (folders.empty()) return report;
  std::vector<std::string> files;
  for (const std::string& folder : folders) CollectFilesRecursive(files, folder);
  std::string base = target;
  if (base.empty() || base.back() != '/') base += '/';
  for (const std::string& file : files) {
    std::string dest = base + fs::path(file).filename().string();
    if (PathTaken(dest)) {
      std::string fresh;
      if (!files::MakeUniqueFileName(dest, fresh, TRUE, PathTaken) || fresh == dest) return Failed(report, file, {});
      dest = fresh;
    }
    std::error_code ec;
    const bool copied = fs::copy_file(file, dest, fs::copy_options::none, ec) && !ec;
    // Both sizes are read back, and a failed size query counts as a failed copy. file_size resets
    // ec, so the outcome of the copy has to be kept in copied first.
    const uintmax_t size = fs::file_size(file, ec);
    const uintmax_t arrived = ec ? 0 : fs::file_size(dest, ec);
    if (!copied || ec || arrived != size) return Failed(report, file, copied ? dest : std::string());
    report.copied.push_back(dest);
    report.bytes += static_cast<uint64_t>(size);
  }
  for (const std::string& folder : folders)
    if (!trash || !trash(folder)) {
      // There is no undo at this point: folders earlier in the list may already be in the trash,
      // so the copies stay.
      report.result = CollapseResult::NoTrash;
      report.failed = folder;
      return report;
    }
  report.result = CollapseResult::Done;
  return report;
}

}  // namespace metadata
