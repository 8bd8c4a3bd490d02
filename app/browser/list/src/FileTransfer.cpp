/*
 * Copies or moves files into a folder under names that are not yet taken, and routes drops and
 * deletions through handlers the program may install. DropIntoFolder calls the installed handler
 * or falls back to TransferFiles, while deletion has no fallback. TransferFiles handles each
 * source on its own, so one failure is recorded and the rest still go through.
 */
#include "browserlist/FileTransfer.h"

#include <filesystem>
#include <system_error>

#include "platform/Files.h"

namespace fs = std::filesystem;

namespace browserui {

std::string FreeNameFor(std::string_view name, const std::function<bool(const std::string&)>& taken) {
  std::string whole(name);
  if (!taken(whole)) return whole;
  // A leading dot belongs to the stem (a hidden file), not to an extension.
  size_t dot = whole.rfind('.');
  if (dot == 0 || dot == std::string::npos) dot = whole.size();
  const std::string stem = whole.substr(0, dot);
  const std::string ext = whole.substr(dot);
  for (int n = 2;; ++n) {
    std::string candidate = stem + " (" + std::to_string(n) + ")" + ext;
    if (!taken(candidate)) return candidate;
  }
}

bool EntryExists(const std::string& folder, const std::string& name) {
  std::error_code ec;
  // The link itself is looked at, not its target, so a dangling link still counts as taking the
  // name.
  return fs::symlink_status(fs::path(folder) / name, ec).type() != fs::file_type::not_found && !ec;
}

namespace {

// Copies recursively and stops at the first failure, leaving what was already copied in place.
bool CopyEntry(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(from, ec);
  if (ec) return false;
  if (fs::is_directory(st)) {
    // create_directory returns false for a folder that already exists, so a copy never merges into
    // one.
    if (!fs::create_directory(to, ec) || ec) return false;
    for (const fs::directory_entry& e : fs::directory_iterator(from, ec)) {
      if (!CopyEntry(e.path(), to / e.path().filename())) return false;
    }
    return !ec;
  }
  // Links are recreated as links, so the recursion does not follow a link to a folder.
  if (fs::is_symlink(st)) {
    fs::copy_symlink(from, to, ec);
    return !ec;
  }
  // TRUE makes the call fail when the target exists instead of overwriting it.
  return CopyFileA(from.c_str(), to.c_str(), TRUE) != FALSE;
}

}  // namespace

TransferResult TransferFiles(const std::vector<std::string>& sources, const std::string& folder, bool move,
                             bool copyInPlace) {
  TransferResult result;
  std::error_code ec;
  const fs::path target = fs::weakly_canonical(folder, ec);
  for (const std::string& source : sources) {
    const fs::path from = fs::weakly_canonical(source, ec);
    const std::string name = fs::path(source).filename().string();
    if (name.empty() || ec) {
      result.failed.push_back(source);
      continue;
    }
    // Never into itself or below itself.
    const std::string fromText = from.string() + "/";
    // The slashes added to both sides keep "/a/bc" from counting as inside "/a/b", while a target
    // equal to the source still matches.
    if ((target.string() + "/").starts_with(fromText)) {
      result.failed.push_back(source);
      continue;
    }
    const bool sameFolder = from.parent_path() == target;
    // A source skipped here lands in neither made nor failed, so DropIntoFolder counts it as
    // success.
    if (sameFolder && (move || !copyInPlace)) continue;
    // Looked up after the earlier sources are in place, so two sources called "a.txt" from
    // different folders end as "a.txt" and "a (2).txt".
    const std::string free =
        FreeNameFor(name, [&](const std::string& n) { return EntryExists(target.string(), n); });
    const fs::path to = target / free;
    bool ok;
    if (move) {
      ok = MoveFileExA(source.c_str(), to.c_str(), MOVEFILE_COPY_ALLOWED) != FALSE;
      if (!ok && fs::is_directory(from, ec)) {
        // Across file systems a folder is copied, then the original removed.
        ok = CopyEntry(from, to) && fs::remove_all(from, ec) != static_cast<std::uintmax_t>(-1) && !ec;
      }
    } else {
      ok = CopyEntry(from, to);
    }
    if (ok) {
      result.made.push_back(to.string());
    } else {
      result.failed.push_back(source);
    }
  }
  return result;
}

namespace {
// A static inside a function is built on first use, so a handler can be set while other globals
// are still being initialised.
DropHandler& TheDropHandler() {
  static DropHandler handler;
  return handler;
}
DeleteHandler& TheDeleteHandler() {
  static DeleteHandler handler;
  return handler;
}
}  // namespace

void SetDropHandler(DropHandler handler) { TheDropHandler() = std::move(handler); }
void SetDeleteHandler(DeleteHandler handler) { TheDeleteHandler() = std::move(handler); }
bool HasDropHandler() { return static_cast<bool>(TheDropHandler()); }
bool HasDeleteHandler() { return static_cast<bool>(TheDeleteHandler()); }

bool DropIntoFolder(const std::vector<std::string>& files, const std::string& folder, bool move, bool nameCopies) {
  if (const DropHandler& handler = TheDropHandler()) return handler(files, folder, move, nameCopies);
  return TransferFiles(files, folder, move, nameCopies).failed.empty();
}

// Without a handler nothing is deleted and the result is false.
bool DeleteThroughHandler(const std::vector<std::string>& paths, bool permanent) {
  const DeleteHandler& handler = TheDeleteHandler();
  return handler && handler(paths, permanent);
}

}  // namespace browserui
