/*
 * Takes paths dropped on a folder and copies or moves them there. DropFilesToFolder sorts out what
 * cannot go, offers the rest to the file system manager and, when that declines, either copies
 * each item under a fresh name or hands the whole list to the engine as one operation.
 * MakeCopyName finds the fresh names by trying prefixes until one is free. The bracket's begin and
 * end callbacks enclose the work.
 */
#include "files/DropToFolder.h"

#include "files/FileOpHost.h"
#include "files/FileOperation.h"
#include "files/PathUtils.h"
#include "platform/Files.h"
#include "platform/MessageBoxCodes.h"
#include "platform/Paths.h"
#include "vfs/VfsManager.h"
#include "vfs/VfsTypes.h"

namespace {

constexpr size_t kFolderPathLimit = 255;
constexpr size_t kFilePathLimit = 258;
constexpr size_t kNameLimit = 255;  // bytes of one name on Linux file systems

// Cuts UTF-8 text to at most `limit` bytes without splitting a character.
std::string CutText(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  // A byte of the form 10xxxxxx continues a character, so the cut moves back to a character's
  // first byte: "aé" is 61 C3 A9, and a limit of 2 gives "a".
  size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

std::string NumberedPrefix(IFileOpHost& host, int n) {
  std::string format = host.LoadText(kIdsNumberedCopyPrefix);
  const size_t at = format.find("%d");
  if (at != std::string::npos) format.replace(at, 2, std::to_string(n));
  return format;
}

// folder + prefix + base cut so that the path stays within `pathLimit` and
// the name within a file system's limit, then the extension.
std::string MakeCandidate(const std::string& folder, const std::string& prefix, const std::string& base,
                          const std::string& extension, size_t pathLimit) {
  std::string name = prefix + base;
  // With a limit of 258, a 9-byte folder and ".jpg", room is 245, below the 251 that the name
  // limit allows, so prefix and base share 245 bytes. The comparison comes first because an
  // unsigned subtraction would wrap.
  const size_t room = pathLimit > folder.size() + extension.size() ? pathLimit - folder.size() - extension.size() : 0;
  name = CutText(name, std::min(room, kNameLimit - std::min(kNameLimit, extension.size())));
  return folder + name + extension;
}

}  // namespace

std::string MakeCopyName(CVfsManager& vfs, IFileOpHost& host, const std::string& source,
                         const std::string& targetFolder) {
  auto exists = [&](const std::string& p) { return vfs.GetFileAttributes(p) != INVALID_FILE_ATTRIBUTES; };
  std::string target = targetFolder;
  files::AppendSeparator(target);
  const std::string name(platform::PathName(source));
  if (vfs.IsFolder(source)) {
    std::string parent = files::FindExistingParentFolder(source, [&](const std::string& p) { return vfs.IsFolder(p) != FALSE; });
    files::AppendSeparator(parent);
    // A folder copied beside itself gets a prefix at once; elsewhere its own name is tried first,
    // and numbers follow from 1 while the name is taken.
    std::string candidate = MakeCandidate(target, parent == target ? host.LoadText(kIdsCopyPrefix) : std::string(),
                                          name, {}, kFolderPathLimit);
    for (int n = 1; exists(candidate) && n < 100000; ++n)
      candidate = MakeCandidate(target, NumberedPrefix(host, n), name, {}, kFolderPathLimit);
    return candidate;
  }
  // The last dot splits the name: "a.tar.gz" gives "a.tar" and ".gz", while ".profile" is all
  // extension, so a prefix lands before its dot.
  const size_t dot = name.rfind('.');
  const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  std::string candidate = target + name;
  if (!exists(candidate)) return candidate;
  candidate = MakeCandidate(target, host.LoadText(kIdsCopyPrefix), base, extension, kFilePathLimit);
  for (int n = 1; exists(candidate) && n < 100000; ++n)
    candidate = MakeCandidate(target, NumberedPrefix(host, n), base, extension, kFilePathLimit);
  return candidate;
}

int DropFilesToFolder(CFileOperationEngine& engine, CVfsManager& vfs, IFileOpHost& host,
                      const std::vector<std::string>& paths, const std::string& targetFolder, BOOL move,
                      BOOL nameCopies, const DropBracket& bracket) {
  if (paths.empty()) {
    if (bracket.end) bracket.end();
    return 1;
  }
  std::string target = targetFolder;
  files::AppendSeparator(target);
  std::vector<std::string> accepted;
  bool sameFolder = false;
  for (const std::string& path : paths) {
    if (path.ends_with("/..") || path == "..") {
      host.ShowMessage(kIdsDropParentFolder, MB_OK | MB_ICONEXCLAMATION, path);
      continue;
    }
    // Both sides end in a separator, so "/a/b" and "/a/b/" compare equal.
    std::string withSlash = path;
    files::AppendSeparator(withSlash);
    if (withSlash == target) {
      host.ShowMessage(kIdsDropOntoItself, MB_OK | MB_ICONEXCLAMATION, path);
      continue;
    }
    accepted.push_back(path);
    std::string folder(platform::PathFolder(path));
    files::AppendSeparator(folder);
    if (folder == target) sameFolder = true;
  }
  if (accepted.empty()) return 1;
  // No return lies between here and the end callback, so a begun bracket is closed whatever the
  // result.
  if (bracket.begin) bracket.begin();

  int result = 1;
  if (!vfs.Drop(accepted, target, move ? 2 : 1)) {
    if (sameFolder && !move && nameCopies) {
      // Each copy under its new name; its description follows once it is whole.
      int answer = kAnswerReplace;
      int files = 0;
      int64_t bytes = 0;
      for (const std::string& s : accepted) engine.CountFiles(s, files, bytes);
      // Answer and totals are shared by all items: a cancel stops the loop, and the last item
      // closes the progress. A free name is no folder yet, so the engine takes it as the item's
      // new path.
      for (size_t i = 0; i < accepted.size() && answer != kAnswerCancel; ++i) {
        const std::string name = MakeCopyName(vfs, host, accepted[i], target);
        if (!engine.CopyMoveTree(accepted[i], name, FALSE, answer, files, bytes, i + 1 == accepted.size()))
          result = 0;
      }
      if (answer == kAnswerCancel) result = 0;
    } else {
      const std::string sources = MakeFileOpList(accepted);
      const std::string targets = MakeFileOpList({target});
      SHFILEOPSTRUCTA op;
      op.wFunc = move ? FO_MOVE : FO_COPY;
      // The operation holds bare pointers, so both lists must live until the call returns.
      op.pFrom = sources.c_str();
      op.pTo = targets.c_str();
      op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMMKDIR;
      if (engine.DoFileOperation(op, FALSE, TRUE) != 0) result = 0;
    }
  }
  if (bracket.end) bracket.end();
  return result;
}
