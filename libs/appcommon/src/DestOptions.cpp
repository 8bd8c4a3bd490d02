/*
 * Checks the destination a user enters, name prefix, suffix and folder, and creates the folder if
 * wanted. CheckDestOptions cleans the folder text, tests path, drive and root in turn, and stops
 * at the first refusal. For a missing folder it finds the nearest existing parent, asks, and makes
 * the levels below it. Disk access and questions go through IDestEnvironment.
 */
#include "appcommon/DestOptions.h"

#include "appcommon/NameRules.h"
#include "platform/Paths.h"

namespace appcommon {

std::string CleanDestFolderText(const std::string& text) {
  std::string s;
  for (char c : TrimBlanks(text)) {
    if (c != '"') s += c;
  }
  // Removing the quotes can bare more blanks: a quoted " /a b " is trimmed to /a b only by this
  // second pass.
  s = TrimBlanks(s);
  if (s.empty() || s == "/" || platform::IsDriveRoot(s)) return s;
  return platform::MakeAbsolutePath(s);
}

bool IsValidDestPath(const std::string& path) {
  if (path.empty() || !platform::IsAbsolutePath(path) || !platform::FitsMaxPath(path)) return false;
  for (char c : path) {
    if (c != '/' && IsForbiddenNameChar(c)) return false;
    // Where char is signed, bytes from 0x80 up are negative and would be refused as control
    // characters without the cast.
    if (static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

// Climbs one level at a time: for /a/b/c with only /a present it answers /a.
std::string FindExistingParentFolder(IDestEnvironment& env, const std::string& path) {
  std::string p = platform::RemoveTrailingSeparator(path);
  while (!p.empty() && !env.IsFolder(p)) {
    const std::string up = platform::RemoveTrailingSeparator(platform::PathFolder(p));
    // Ends the climb when a step up gains nothing; the loop would otherwise never finish.
    if (up.empty() || up == p) return up.empty() ? std::string("/") : up;
    p = up;
  }
  return p.empty() ? std::string("/") : p;
}

namespace {

DestCheck Refuse(UINT text, DestField field, std::string argument = {}, bool pending = false) {
  DestCheck c;
  c.textId = text;
  c.field = field;
  c.argument = std::move(argument);
  c.withPendingError = pending;
  return c;
}

// Makes every missing level from the existing parent down to `folder`.
bool CreateLevels(IDestEnvironment& env, const std::string& parent, const std::string& folder) {
  const std::string target = platform::RemoveTrailingSeparator(folder);
  // The parent must be the start of the target: /a and /a/b/c leave /b/c. Leading slashes are
  // skipped below, so a parent of / works too.
  std::string rest = target.substr(std::min(target.size(), parent.size()));
  std::string at = parent;
  size_t pos = 0;
  while (pos < rest.size()) {
    while (pos < rest.size() && rest[pos] == '/') ++pos;
    const size_t end = rest.find('/', pos);
    const std::string name = rest.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    if (name.empty()) break;
    at = platform::JoinPath(at, name);
    // A level that already exists is accepted. Levels made before a failure stay on disk.
    if (!env.IsFolder(at) && !env.CreateDirectory(at)) return false;
    if (end == std::string::npos) break;
    pos = end;
  }
  return env.IsFolder(target);
}

}  // namespace

DestCheck CheckDestOptions(int mode, const std::string& prefix, const std::string& suffix,
                           const std::string& folderText, IDestEnvironment& env) {
  if (HasForbiddenNameChar(prefix)) return Refuse(kDestBadPrefixText, DestField::Prefix);
  if (HasForbiddenNameChar(suffix)) return Refuse(kDestBadSuffixText, DestField::Suffix);
  // Only mode 1 uses a folder of the user's choice; in other modes the text goes back unchecked
  // and unchanged.
  if (mode != 1) {
    DestCheck ok;
    ok.accepted = true;
    ok.folderText = folderText;
    ok.folder = folderText;
    return ok;
  }
  const std::string folder = CleanDestFolderText(folderText);
  auto refuse = [&](UINT text, std::string argument, bool pending) {
    DestCheck c = Refuse(text, DestField::Folder, std::move(argument), pending);
    // A refusal also hands back the cleaned text.
    c.folderText = folder;
    return c;
  };
  if (!IsValidDestPath(folder)) return refuse(kDestBadPathText, folder, true);
  std::string root = platform::GetDriveRoot(folder);
  if (root.empty()) root = "/";
  if (!env.CheckDestinationDrive(root)) return refuse(kDestBadDriveText, root, true);
  if (!env.IsFolder(root)) return refuse(kDestRootNotFolderText, root, true);

  DestCheck ok;
  ok.accepted = true;
  ok.folderText = folder;
  if (env.IsFolder(folder)) {
    if (env.IsReadOnly(folder)) return refuse(kDestReadOnlyText, folder, true);
    ok.folder = platform::AddTrailingSeparator(folder);
    return ok;
  }
  // Looked up before anything is created, since afterwards the folder itself would be found and
  // the tree refreshed too low.
  const std::string parent = FindExistingParentFolder(env, folder);
  // Answering no refuses with text id 0, so this refusal names no message.
  if (!env.AskYesNo(kDestCreateQuestionText, folder)) return refuse(0, {}, false);
  if (!CreateLevels(env, parent, folder)) return refuse(kDestCreateFailedText, folder, false);
  env.RefreshFolderTree(parent);
  ok.folder = platform::AddTrailingSeparator(folder);
  return ok;
}

}  // namespace appcommon
