#include "metadata/AudioNotes.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <vector>

#include "VmbExif/VmbExif.h"
#include "platform/MessageBoxCodes.h"
#include "platform/RegularFile.h"
#include "platform/TextCodec.h"

namespace fs = std::filesystem;

namespace metadata {

namespace {

// The position of the extension's dot in the file name part, or npos.
size_t ExtensionDot(const std::string& path) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && slash > dot)) return std::string::npos;
  return dot;
}

bool InList(const std::string& list, std::string_view ext) {
  return list.find("." + platform::AsciiLower(ext) + ";") != std::string::npos;
}

// The names of the files (not folders) of `folder`.
std::vector<std::string> FileNamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec)) continue;
    names.push_back(it->path().filename().string());
  }
  return names;
}

// The files among `names` of `folder` whose names (before their extension)
// are `name`, letter case ignored, in name order.
std::vector<fs::path> NamesakesAmong(const fs::path& folder, const std::vector<std::string>& names,
                                     const std::string& name) {
  std::vector<fs::path> found;
  for (const std::string& entry : names) {
    const size_t dot = entry.rfind('.');
    if (dot != std::string::npos && platform::EqualsNoCase(std::string_view(entry).substr(0, dot), name))
      found.push_back(folder / entry);
  }
  std::sort(found.begin(), found.end());
  return found;
}

fs::path FolderOf(const fs::path& base) { return base.has_parent_path() ? base.parent_path() : fs::path("."); }

// The files of the folder whose names (before their extension) are `name`,
// letter case ignored, in name order; `listed` the folder's file names when
// the caller has them.
std::vector<fs::path> NamesakesOf(const std::string& base, const std::vector<std::string>* listed = nullptr) {
  const fs::path b(base);
  const fs::path folder = FolderOf(b);
  // The caller's list is searched where it is: a conditional between it and
  // a fresh listing would copy it whole for every picture asked about.
  if (listed) return NamesakesAmong(folder, *listed, b.filename().string());
  return NamesakesAmong(folder, FileNamesIn(folder), b.filename().string());
}

bool SiblingByType(const CompanionLists& lists, int mode, const std::string& path, std::string& out,
                   const std::vector<std::string>* listed) {
  const std::string& list = mode == kSiblingImage ? lists.image : mode == kSiblingAudio ? lists.audio : lists.video;
  const size_t dot = ExtensionDot(path);
  if (!lists.enabled || dot == std::string::npos) return false;
  for (const fs::path& p : NamesakesOf(path.substr(0, dot), listed)) {
    const std::string ext = p.extension().string();
    if (ext.size() > 1 && InList(list, std::string_view(ext).substr(1)) && p.string() != path) {
      out = p.string();
      return true;
    }
  }
  return false;
}

bool AudioNoteFile(const CompanionLists& lists, const std::string& picture, std::string& out,
                   const std::vector<std::string>* listed) {
  if (SiblingByType(lists, kSiblingAudio, picture, out, listed)) return true;
  const size_t dot = ExtensionDot(picture);
  if (dot == std::string::npos) return false;
  return SiblingByType(lists, kSiblingVideo, picture.substr(0, dot) + "_audio" + picture.substr(dot), out, listed);
}

bool MakeWritable(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && ::chmod(path.c_str(), st.st_mode | S_IWUSR) == 0;
}

}  // namespace

bool FindWavCompanion(const std::string& picture, std::string& out) {
  const size_t dot = ExtensionDot(picture);
  if (dot == std::string::npos) return false;
  for (const fs::path& p : NamesakesOf(picture.substr(0, dot))) {
    if (platform::EqualsNoCaseAscii(p.extension().string(), ".wav")) {
      out = p.string();
      return true;
    }
  }
  return false;
}

bool FindSiblingByType(const CompanionLists& lists, int mode, const std::string& path, std::string& out) {
  return SiblingByType(lists, mode, path, out, nullptr);
}

bool FindAudioNoteFile(const CompanionLists& lists, const std::string& picture, std::string& out) {
  return AudioNoteFile(lists, picture, out, nullptr);
}

bool CAudioNoteIndex::Has(const CompanionLists& lists, const std::string& picture) {
  const size_t slash = picture.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : picture.substr(0, slash + 1);
  struct stat st {};
  const std::int64_t stamp =
      ::stat(folder.c_str(), &st) == 0 ? std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec : -1;
  std::string listsKey = lists.image + "|" + lists.audio + "|" + lists.video + (lists.enabled ? "1" : "0");
  // A folder changed within the last second may change again under the same
  // coarse write time: its answers are not kept yet.
  const std::int64_t now = std::int64_t(std::time(nullptr)) * 1000000000;
  const bool settled = stamp >= 0 && now - stamp > 1000000000;
  if (folder != folder_ || stamp != stamp_ || !settled || listsKey != lists_) {
    folder_ = folder;
    stamp_ = stamp;
    lists_ = std::move(listsKey);
    known_.clear();
    names_.reset();
  }
  if (auto it = known_.find(picture); it != known_.end()) return it->second;
  // The folder is listed once for all its pictures while it stays as it is,
  // keeping only what can be a note (a sound or video file): a folder of
  // many photos is not searched through whole for each one painted.
  if (!names_ || !settled) {
    std::vector<std::string> names = FileNamesIn(FolderOf(fs::path(picture)));
    std::erase_if(names, [&](const std::string& name) {
      const size_t dot = name.rfind('.');
      if (dot == std::string::npos) return true;
      const std::string_view ext = std::string_view(name).substr(dot + 1);
      return !InList(lists.audio, ext) && !InList(lists.video, ext);
    });
    names_ = std::move(names);
  }
  std::string note;
  const bool has = AudioNoteFile(lists, picture, note, &*names_);
  known_.emplace(picture, has);
  return has;
}

bool GetFileWriteTime(const std::string& path, std::time_t& out) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  out = st.st_mtime;
  return true;
}

bool RelatedAudioPath(const std::string& picture, std::string& out) {
  CVmbExifObj exif;
  std::string name;
  if (!exif.fnIsExifExist(picture.c_str(), 1) || !exif.fnGetRelatedAudioFilename(name)) return false;
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\\') != std::string::npos)
    return false;
  const size_t slash = picture.rfind('/');
  out = slash == std::string::npos ? name : picture.substr(0, slash + 1) + name;
  return true;
}

bool IsWavFile(const std::string& path) {
  // A FIFO or a device is no sound file, and is not opened.
  std::FILE* in = platform::OpenRegularFileStream(path.c_str());
  if (!in) return false;
  char head[12] = {};
  const bool whole = std::fread(head, sizeof head, 1, in) == 1;
  std::fclose(in);
  return whole && std::string_view(head, 4) == "RIFF" && std::string_view(head + 8, 4) == "WAVE";
}

int StoreAudioNote(const std::string& picture, const std::string& displayPath, const std::string& noteFile,
                   bool checkWav, bool hadNote, const NotePrompt& prompt) {
  if (noteFile.empty()) return 1;
  if (checkWav && !IsWavFile(noteFile)) {
    prompt(kMsgNotWav, noteFile, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  const int store = prompt(kMsgStoreNote, displayPath, MB_YESNOCANCEL | MB_ICONQUESTION);
  if (store == IDCANCEL) return 0;
  if (store != IDYES) return 1;
  if (hadNote && prompt(kMsgReplaceNote, displayPath, MB_YESNO | MB_ICONQUESTION) != IDYES) return 0;
  struct stat st {};
  if (::stat(picture.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0) {
    if (prompt(kMsgPictureReadOnly, displayPath, MB_YESNO | MB_ICONQUESTION) != IDYES) return 0;
    if (!MakeWritable(picture)) {
      prompt(kMsgPictureNotChanged, displayPath, MB_OK | MB_ICONEXCLAMATION);
      return 0;
    }
  }
  CVmbExifObj exif;
  if (!exif.fnLoadFile(picture.c_str(), 0)) {
    prompt(kMsgNoExif, displayPath, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  if (exif.fnSetAudioFromFile(noteFile.c_str()) != 0) {
    prompt(kMsgNoteNotStored, displayPath, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  // The EXIF library writes the picture through a temporary file beside it
  // and renames it, so a failed save leaves the picture whole.
  if (!exif.fnSaveFile()) {
    prompt(kMsgCannotSavePicture, displayPath, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  return 1;
}

bool RemoveAudioNote(const std::string& picture, const std::string& displayPath, const NotePrompt& prompt) {
  if (prompt(kMsgRemoveNote, displayPath, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
  CVmbExifObj exif;
  if (!exif.fnLoadFile(picture.c_str(), 0)) return false;
  if (!exif.fnRemoveEmbeddedAudio()) {
    prompt(kMsgNoteNotRemoved, displayPath, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  if (!exif.fnSaveFile()) {
    prompt(kMsgCannotSavePicture, displayPath, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

}  // namespace metadata
