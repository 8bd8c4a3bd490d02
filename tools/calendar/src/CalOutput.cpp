/*
 * Takes a finished calendar image out of the program, to the clipboard or to the desktop
 * background. The background is written as a BMP in the settings folder and then offered to Xfce
 * first and GNOME second.
 */
#include "CalOutput.h"

#include <algorithm>

#include <wx/clipbrd.h>
#include <wx/imagbmp.h>
#include <wx/imagpng.h>

#include "platform/DesktopBackground.h"
#include "platform/KnownFolders.h"
#include "platform/AtomicFile.h"

namespace {

// The clipboard hands bitmaps over as PNG; the wallpaper is kept as BMP.
void EnsureImageHandlers() {
  // Looked up first, so repeated calls do not register a handler twice; wxImage owns the added
  // ones.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_BMP)) wxImage::AddHandler(new wxBMPHandler);
}

}  // namespace

bool CopyCalendarImageToClipboard(const wxImage& image) {
  EnsureImageHandlers();
  if (!image.IsOk() || !wxTheClipboard->Open()) return false;
  wxTheClipboard->Clear();
  // The clipboard takes ownership of the data object.
  const bool ok = wxTheClipboard->SetData(new wxBitmapDataObject(wxBitmap(image)));
  // Flush lets the picture outlive the program, and must come before Close.
  wxTheClipboard->Flush();
  wxTheClipboard->Close();
  return ok;
}

DesktopResult SetDesktopPicture(const wxImage& image, const std::string& fileName, std::string* where) {
  EnsureImageHandlers();
  std::error_code ec;
  if (!platform::MakeProgramSettingsFolder(ec)) return DesktopResult::Failed;
  const std::filesystem::path file = platform::ProgramSettingsFolder() / fileName;
  // Written beside the target, so a failed save leaves the previous picture intact.
  const std::filesystem::path temp = file.string() + ".new";
  if (!image.SaveFile(temp.string(), wxBITMAP_TYPE_BMP)) return DesktopResult::Failed;
  // Over the file a link there names, keeping its mode.
  if (!platform::RenameKeepingMode(temp, file, ec)) {
    std::filesystem::remove(temp, ec);
    return DesktopResult::Failed;
  }
  // Set before the desktop is asked, so the caller has the path even on NoDesktop.
  if (where) *where = file.string();
  platform::DesktopBackgroundResult result = platform::SetXfceBackground(file.string());
  // GNOME is tried only when Xfce has no setting; a failed write ends in Failed.
  if (result == platform::DesktopBackgroundResult::NoDesktopSetting)
    result = platform::SetGnomeBackground(file.string(), "org.gnome.desktop.background");
  switch (result) {
    case platform::DesktopBackgroundResult::Set: return DesktopResult::Set;
    case platform::DesktopBackgroundResult::NoDesktopSetting: return DesktopResult::NoDesktop;
    case platform::DesktopBackgroundResult::WriteFailed: break;
  }
  return DesktopResult::Failed;
}
