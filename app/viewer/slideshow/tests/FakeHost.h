/*
 * Lets tests drive the order pane's model without windows or dialogs, and gives them helpers to
 * build slides, read back their names and create small files. A test fills the public tables
 * first, the model's calls then use up or look up those values, and the test reads the recorded
 * questions, messages and counters afterwards. Some answers depend on the disk, so the paths
 * behind them must really exist.
 */
#pragma once
// A host for the order pane's model that answers from tables: questions
// from a queue, kinds by extension, previews for files that exist.

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "appcore/FileKinds.h"
#include "platform/MessageBoxCodes.h"
#include "slideshow/OrderPaneModel.h"
#include "testing/TestEnvironment.h"

namespace slidetest {

namespace fs = std::filesystem;
using namespace slideshow;

class FakeHost : public COrderPaneHost {
 public:
  // Answers are used up front to back, one per question. Once the queue is empty every further
  // question is cancelled, though its id is still recorded.
  int Ask(UINT id, UINT) override {
    asked.push_back(id);
    if (answers.empty()) return IDCANCEL;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  void ShowMessage(UINT id, const std::string& arg) override { messages.emplace_back(id, arg); }
  // An empty saveName plays a cancelled dialog: path stays as it was, but the call is still
  // counted.
  bool ChooseSaveName(std::string& path) override {
    ++saveDialogs;
    if (saveName.empty()) return false;
    path = saveName;
    return true;
  }
  int LocateFile(std::string& path) override {
    ++locates;
    return locate ? locate(path) : IDCANCEL;
  }
  bool MakePreview(SLIDEENTRY& slide, int w, int h) override {
    std::error_code ec;
    // A file ending in ".bad" exists yet gets no preview, which lets a test play an unreadable
    // picture. On failure the slide is left unchanged.
    if (!fs::is_regular_file(slide.strPath, ec) || slide.strPath.ends_with(".bad")) return false;
    // Four filler bytes only make the preview non-empty; they are no decodable picture. The size
    // stored is the requested box, not a fitted one.
    slide.preview.assign(4, 1);
    slide.nPreviewWidth = w;
    slide.nPreviewHeight = h;
    return true;
  }
  bool TakeAudioIcon(SLIDEENTRY& slide) override {
    slide.strIcon = "audio-x-generic";
    return true;
  }
  void ProgressBegin(UINT textId, int count, bool shown) override { progress.emplace_back(textId, shown); }
  bool MakeLocal(const std::string& path, std::string& local) override {
    // The table wins over the disk, and the local path it gives is not checked for existence.
    if (auto it = virtuals.find(path); it != virtuals.end()) {
      local = it->second;
      return true;
    }
    std::error_code ec;
    if (!fs::exists(path, ec)) return false;
    local = path;
    return true;
  }
  std::string VfsTempFolder() override { return vfsTemp; }
  // Flags are only or'ed in, so the caller passes a valid, already cleared value. Extensions
  // compare case-sensitively: "a.JPG" is FILEKIND_OTHER.
  int FileKind(const std::string& path, DWORD* flags) override {
    std::error_code ec;
    // Tested before the extension, so a folder named "x.jpg" is still a folder.
    if (fs::is_directory(path, ec)) return appcore::FILEKIND_FOLDER;
    const std::string ext = fs::path(path).extension().string();
    if (ext == ".jpg" || ext == ".png") return appcore::FILEKIND_IMAGE;
    if (ext == ".cr2") {
      *flags |= appcore::FILEKIND_F_RAW;
      return appcore::FILEKIND_IMAGE;
    }
    if (ext == ".mp4") return appcore::FILEKIND_VIDEO;
    if (ext == ".kfo") {
      *flags |= appcore::FILEKIND_F_EDITOR_OBJECT;
      return appcore::FILEKIND_VIDEO;
    }
    if (ext == ".wav" || ext == ".mp3" || ext == ".mid") return appcore::FILEKIND_AUDIO;
    if (ext == ".kes") *flags |= appcore::FILEKIND_F_SLIDESHOW;
    if (ext == ".lnk") *flags |= appcore::FILEKIND_F_SHORTCUT;
    return appcore::FILEKIND_OTHER;
  }
  // A test shortcut holds its target's path as its text.
  bool ShortcutTarget(const std::string& path, std::string& target) override {
    target = vmbtest::ReadFile(path);
    return !target.empty();
  }
  bool FindAudioNote(const std::string& picture, std::string& note) override {
    // For "/p/a.jpg" this gives "/p/a.wav"; note is overwritten even when the result is false.
    note = fs::path(picture).replace_extension(".wav").string();
    std::error_code ec;
    return fs::exists(note, ec);
  }
  bool HasExifAudio(const std::string& picture) override { return exifAudio.count(picture) != 0; }
  bool RelatedAudioName(const std::string& picture, std::string& name) override {
    auto it = relatedNames.find(picture);
    if (it == relatedNames.end()) return false;
    name = it->second;
    return true;
  }

  std::deque<int> answers;
  std::vector<UINT> asked;
  std::vector<std::pair<UINT, std::string>> messages;
  std::vector<std::pair<UINT, bool>> progress;
  std::string saveName;
  int saveDialogs = 0;
  int locates = 0;
  std::function<int(std::string&)> locate;
  std::map<std::string, std::string> virtuals;
  std::string vfsTemp;
  std::set<std::string> exifAudio;
  std::map<std::string, std::string> relatedNames;
};

inline SLIDEENTRY Picture(const std::string& path, bool selected = false) {
  SLIDEENTRY s;
  s.nKind = kSlidePicture;
  s.strPath = s.strTip = path;
  s.bSelected = selected ? 1 : 0;
  return s;
}

// The names (last path component) of the model's slides in order.
inline std::vector<std::string> Names(const COrderPaneModel& model) {
  std::vector<std::string> out;
  for (const SLIDEENTRY& s : model.Slides()) out.push_back(fs::path(s.strPath).filename().string());
  return out;
}

inline std::string Touch(const fs::path& p) {
  vmbtest::WriteFile(p, "x");
  return p.string();
}

}  // namespace slidetest
