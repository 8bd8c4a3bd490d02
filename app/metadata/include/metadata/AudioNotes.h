#pragma once
// Voice notes of pictures without a display: finding the audio file that
// belongs to a picture by its name, the sound file an EXIF block names, and
// storing a WAV note into a JPEG file or removing it.

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/WinTypes.h"
#include "res/Vmb_Res.h"

namespace metadata {

// The program's pattern lists ("*.jpg;*.png;...", lower case) and the
// switch that turns the list-based look-ups on.
struct CompanionLists {
  std::string image, audio, video;
  bool enabled = true;
};
constexpr int kSiblingImage = 0;
constexpr int kSiblingAudio = 1;
constexpr int kSiblingVideo = 2;

// The picture's name with the extension "wav" (any letter case) beside it.
bool FindWavCompanion(const std::string& picture, std::string& out);
// A file of the same name as `path` (up to its extension, letter case
// ignored) whose extension is in the chosen list; names are tried in order.
bool FindSiblingByType(const CompanionLists& lists, int mode, const std::string& path, std::string& out);
// The picture's audio note file: IMG1.WAV (or another audio extension),
// else IMG1_audio.AVI (or another video extension).
bool FindAudioNoteFile(const CompanionLists& lists, const std::string& picture, std::string& out);
// Whether the pictures of a folder have an audio note file, for drawing
// their marks on every paint: each picture's answer is kept until the folder
// changes (its write time moves when a file is added, removed or renamed) or
// the lists do, and the folder is listed once for all its pictures: a
// first paint of a folder's thumbnails does not list it again per picture.
class CAudioNoteIndex {
 public:
  bool Has(const CompanionLists& lists, const std::string& picture);

 private:
  std::string folder_;
  std::int64_t stamp_ = -1;
  std::string lists_;
  std::unordered_map<std::string, bool> known_;
  std::optional<std::vector<std::string>> names_;  // the folder's file names
};

// The last write time of a file.
bool GetFileWriteTime(const std::string& path, std::time_t& out);

// The sound file that a picture's EXIF block names, beside the picture. Only
// a bare file name is accepted: a name with a folder in it could point
// anywhere.
bool RelatedAudioPath(const std::string& picture, std::string& out);

// A RIFF WAVE file (an MP3 or anything else is not).
bool IsWavFile(const std::string& path);

// Texts of the note questions and messages.
constexpr UINT kMsgStoreNote = res::Vmb_Res::text::StoreNote;          // Yes, No, Cancel
constexpr UINT kMsgNoteNotStored = 21010;
constexpr UINT kMsgCannotSavePicture = res::Vmb_Res::text::CannotOpen;  // with the display path
constexpr UINT kMsgRemoveNote = res::Vmb_Res::text::RemoveNote;         // Yes, No
constexpr UINT kMsgReplaceNote = res::Vmb_Res::text::ReplaceVoiceNote;        // Yes, No
constexpr UINT kMsgNoteNotRemoved = res::Vmb_Res::text::NoteNotRemoved;
constexpr UINT kMsgNotWav = res::Vmb_Res::text::NotWav;
constexpr UINT kMsgNoExif = res::Vmb_Res::text::NoExif;
constexpr UINT kMsgPictureReadOnly = res::Vmb_Res::text::ReadOnlyChange;    // Yes, No
constexpr UINT kMsgPictureNotChanged = res::Vmb_Res::text::NotChanged;  // with the display path

// Shows text `id` (formatted with `arg` when it takes one) with the MB_*
// style and answers the button.
using NotePrompt = std::function<int(UINT id, const std::string& arg, UINT style)>;

// Stores `noteFile` as the picture's embedded note after asking the user.
// `checkWav` is set for chosen and companion files; `hadNote` when the
// picture's own note was already there. 1 when the caller may go on (stored,
// or nothing to store, or the user said No), 0 to stay.
int StoreAudioNote(const std::string& picture, const std::string& displayPath, const std::string& noteFile,
                   bool checkWav, bool hadNote, const NotePrompt& prompt);
// Removes the picture's embedded note after asking; true when it was removed.
bool RemoveAudioNote(const std::string& picture, const std::string& displayPath, const NotePrompt& prompt);

}  // namespace metadata
