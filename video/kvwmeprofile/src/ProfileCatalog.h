#pragma once
// The catalogue of encoding profiles: the profile files of a folder, in the
// order of their file names, and what each one holds.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kvwmeprofile/kvWMEProfile.h"

namespace kvp {

struct ProfileRecord {
  KVPROFILE profile{};
  std::filesystem::path file;
  bool readable = false;  // false: the file could not be read; its queries fail
  std::string details;    // made on first use
};

// Texts of the resource library by id ("" when missing).
using TextSource = std::function<std::string(int id)>;

// Reads every "*.prx" of the folder; unreadable files keep an empty record.
std::vector<ProfileRecord> LoadCatalogue(const std::filesystem::path& folder);
// Parses one profile file; false when it is no profile.
bool ReadProfile(const std::filesystem::path& file, KVPROFILE& out);

bool HasVideo(const KVPROFILE& p);
bool HasAudio(const KVPROFILE& p);
// The frame size is known for a 24-bit video stream with a size.
bool FrameSize(const KVPROFILE& p, int& width, int& height);
bool IsVbr(const KVPROFILE& p);

// The dialogs' filter (KVP_* flags).
bool Accepted(const ProfileRecord& r, DWORD flags);

// Details: the video and sound lines under their captions, or the
// description when the texts are missing.
std::string MakeDetails(const ProfileRecord& r, const TextSource& text);

// Writes the starting set of profiles into an empty folder.
bool WriteDefaultCatalogue(const std::filesystem::path& folder);

// True for a file of the starting set: those are kept as the program wrote
// them (the editor copies them instead).
bool IsShipped(const std::filesystem::path& file);

// The profile file's text for `p`, and writing it whole or not at all.
std::string ProfileText(const KVPROFILE& p);
bool WriteProfile(const std::filesystem::path& file, const KVPROFILE& p);

// A file name in `folder` made from `name` that no file has yet.
std::filesystem::path NewProfilePath(const std::filesystem::path& folder, const std::string& name);

// Copies a profile file into `folder`. Without `overwrite` a file of the same
// name stays and the answer is kImportExists.
enum ImportResult { kImported, kImportExists, kImportFailed };
ImportResult ImportProfile(const std::filesystem::path& source, const std::filesystem::path& folder, bool overwrite);

}  // namespace kvp
