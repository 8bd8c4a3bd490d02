/*
 * Lets tests drive a real CRenameSession without a user or real pictures. The session calls back
 * into Host for texts and decisions and into FakeMetadata for picture data, so a test fills the
 * queue and tables first, runs rules, then reads what was recorded. AddFiles puts files on disk
 * and hands them to the session, and NewNames reads back the names it proposes. Answers are used
 * up one per problem, so the queue has to be set again before a step that may ask.
 */
#pragma once
// A host for the rename session in tests: texts by number, problem dialogs
// answered from a queue (stop when it runs dry) and recorded, warnings
// recorded; and metadata from a table.

#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/MessageBoxCodes.h"
#include "renamer/RenameSession.h"
#include "testing/TestEnvironment.h"

namespace renamertest {

struct Host : renamer::IRenameHost {
  // The patterns are short so that tests can compare whole messages, such as "cannot rename f.jpg
  // to con / reserved con".
  std::string Text(UINT id) override {
    switch (id) {
      case renamer::text::kCannotRename: return "cannot rename %s to %s";
      case renamer::text::kBadCharacter: return "bad %s";
      case renamer::text::kReservedName: return "reserved %s";
      case renamer::text::kNameTooLong: return "too long";
      case renamer::text::kClashOther: return "other %s %s %s";
      case renamer::text::kClashList: return "list %s %s";
      case renamer::text::kFlashOn: return "Flash";
      case renamer::text::kFlashOff: return "NoFlash";
      // A text without a pattern here shows its number, which makes it easy to spot in a failed
      // comparison.
      default: return "#" + std::to_string(id);
    }
  }
  int Problem(const std::string& what, const std::string& why) override {
    // Recorded before it is answered, so a problem that stops the run can be seen too.
    problems.push_back(what + " / " + why);
    if (answers.empty()) return IDCANCEL;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  void Warn(const std::string& text, const std::string&) override { warnings.push_back(text); }

  std::deque<int> answers;
  std::vector<std::string> problems;
  std::vector<std::string> warnings;
};

struct FakeMetadata : renamer::IRenameMetadata {
  // An entry with an empty table counts as EXIF being present; ExifField then fails for each
  // field.
  bool HasExif(const std::string& path) override { return exif.count(Name(path)) != 0; }
  bool ShotDate(const std::string& path, std::time_t& when) override {
    const auto it = dates.find(Name(path));
    if (it == dates.end()) return false;
    when = it->second;
    return true;
  }
  bool ExifField(const std::string& path, int32_t field, std::string& value) override {
    const auto it = exif.find(Name(path));
    if (it == exif.end() || !it->second.count(field)) return false;
    value = it->second.at(field);
    return true;
  }
  bool PixelSize(const std::string& path, int32_t& w, int32_t& h) override {
    const auto it = sizes.find(Name(path));
    if (it == sizes.end()) return false;
    w = it->second.first;
    h = it->second.second;
    return true;
  }
  // Tables are keyed by file name alone, since the scratch folder differs from run to run. Files
  // of the same name in two folders would share their data.
  static std::string Name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

  std::map<std::string, std::map<int32_t, std::string>> exif;
  std::map<std::string, std::time_t> dates;
  std::map<std::string, std::pair<int32_t, int32_t>> sizes;
};

// Empty files of these names in a fresh folder, added to the session in order.
inline std::filesystem::path AddFiles(renamer::CRenameSession& s, const std::vector<std::string>& names) {
  const auto dir = vmbtest::MakeScratchDir("rename");
  size_t i = 0;
  for (const std::string& n : names) {
    // The file has to exist before AddPath, which passes over paths it cannot find.
    vmbtest::WriteFile(dir / n, n);
    s.AddPath((dir / n).string(), i++);
  }
  return dir;
}

// Joins name and extension in session order, so one comparison covers both.
inline std::vector<std::string> NewNames(renamer::CRenameSession& s) {
  std::vector<std::string> out;
  for (const auto& f : s.Files()) out.push_back(f.newName + f.newExt);
  return out;
}

}  // namespace renamertest
