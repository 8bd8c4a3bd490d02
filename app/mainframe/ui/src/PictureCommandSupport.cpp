/*
 * Helpers shared by the picture commands: the tree's path, the save prompt, message texts and the
 * questions asked before a write would lose metadata. Texts are loaded by id with an English
 * fallback. The two MayWrite questions return true at once when the metadata can be carried, and
 * otherwise only on a Yes.
 */
#include "mainframeui/PictureCommandSupport.h"

#include <cstdio>
#include <cstring>

#include "appcore/AppResources.h"
#include "appcore/MessageBoxes.h"
#include "exifcarry/ExifCarry.h"
#include "mainframeui/CommandHost.h"
#include "VmbComm/FileDialogs.h"
#include "res/Vmb_Res.h"

namespace piccmd {

namespace {

constexpr UINT kTextSaveFilter = res::Vmb_Res::text::PictureSaveFilter;
constexpr UINT kTextExifNotCarried = res::Vmb_Res::text::ExifNotCarried;
constexpr UINT kTextMakerNoteNotCarried = res::Vmb_Res::text::MakerNoteNotCarried;
// The flags of the picture save prompts.
constexpr DWORD kSaveFlags = 0x826;

}  // namespace

bool IsListFocused(CCommandHost& frame) { return frame.Session().IsListFocused(); }

std::string TreeContextPath(CCommandHost& frame) { return TreeContextPath(frame.Session()); }

// Trailing slashes are cut but one character is kept: "/photos//" becomes "/photos", while "/"
// stays.
std::string TreeContextPath(const CBrowseSession& session) {
  std::string path = session.TreeContextPath();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string AppText(UINT id, const char* fallback) { return appcore::LoadAppStringOr(id, fallback); }

std::string AskSavePath(HWND owner, const std::string& path, const std::string& ext) {
  std::string filter = AppText(kTextSaveFilter, "%s files (*.%s)|*.%s|All Files (*.*)|*.*||");
  char expanded[512] = {};
  // The loaded text is the format string, so it may hold at most three %s. With "jpg" the fallback
  // begins "jpg files (*.jpg)|*.jpg|".
  std::snprintf(expanded, sizeof expanded, filter.c_str(), ext.c_str(), ext.c_str(), ext.c_str());
  filter = expanded;
  // The dialog wants its filter parts separated by NULs and closed by an empty part, so each bar
  // becomes a NUL and one more is added.
  for (char& c : filter)
    if (c == '|') c = '\0';
  filter.push_back('\0');
  char file[MAX_PATH] = {};
  // A path too long for the buffer leaves the name box empty instead of cut short. The extra byte
  // copied is the terminator.
  if (path.size() < sizeof file) std::memcpy(file, path.c_str(), path.size() + 1);
  OPENFILENAME ofn{};
  ofn.lStructSize = 76;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrDefExt = ext.c_str();
  ofn.Flags = kSaveFlags;
  if (kGetSaveFileName(&ofn) != 1) return {};
  return file;
}

int ShowText(CCommandWindow& frame, UINT style, const std::string& text) {
  return appcore::ShowMessageBoxText(frame.WindowHandle(), style, text.c_str());
}

bool MayWriteWithoutExif(CCommandWindow& frame, const std::string& photo, const std::string& segments) {
  if (metadata::CanCarryExif(segments)) return true;
  std::string text = AppText(kTextExifNotCarried,
                             "The EXIF data of \"%s\" cannot be read, so the saved picture will not carry it. "
                             "Save it anyway?");
  // Replaced as plain text, so a percent sign in the photo's name has no effect. A text without %s
  // is shown as it is.
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, photo);
  return ShowText(frame, MB_YESNO | MB_ICONQUESTION, text) == IDYES;
}

bool MayWriteTiffWithoutMakerNotes(CCommandWindow& frame, const std::string& photo, const std::string& segments) {
  if (metadata::CanCarryMakerNoteIntoTiff(segments)) return true;
  std::string text = AppText(kTextMakerNoteNotCarried,
                             "The camera's maker notes in \"%s\" cannot be moved into a TIFF file, so the saved "
                             "picture will not carry them. Save it anyway?");
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, photo);
  return ShowText(frame, MB_YESNO | MB_ICONQUESTION, text) == IDYES;
}

}  // namespace piccmd
