/*
 * Makes a web album from the chosen pictures and passes the file the album library names to
 * kfnSendMail. The same selection rule serves the enable test and the command: the selected
 * pictures, or SELECT_ALL_OF_KINDS when none are selected. MakeAlbum gathers real file paths,
 * packs them into one zero-separated list, calls the export function of a library loaded just for
 * that call, and releases the real paths last.
 */
#include "mainframeui/WebAlbumCommands.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "Mailgate/Mailgate.h"
#include "appcommon/AppText.h"
#include "appcore/MessageBoxes.h"
#include "browser/FileSelection.h"
#include "mainframe/BrowseSession.h"
#include "mainframeui/CommandWindow.h"
#include "mainframeui/PictureCommandSupport.h"
#include "platform/Modules.h"
#include "platform/Paths.h"
#include "vfs/VfsManager.h"

namespace webalbumcmd {

// Each path ends with a zero and one more zero ends the list: "a.jpg" and "b.jpg" give 13
// characters, a.jpg, zero, b.jpg, zero, zero. The result holds embedded zeros, so strlen or a copy
// through c_str() would see the first path alone.
std::string ZeroList(const std::vector<std::string>& paths) {
  std::string list;
  for (const std::string& p : paths) {
    list += p;
    list.push_back('\0');
  }
  list.push_back('\0');
  return list;
}

// Compares the extension without its dot and without regard to case, so "Frame.TPX" matches as
// "tpx". The lambda takes unsigned char because std::tolower is undefined for negative values.
bool IsTemplateFile(const std::string& name) {
  std::string ext(platform::PathExtension(name));
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == "kfo" || ext == "tpx" || ext == "kpx" || ext == "tpl";
}

}  // namespace webalbumcmd

namespace {
using AlbumExportFn = int (*)(HINSTANCE, const char*, char*, int);
}

CWebAlbumCommands::CWebAlbumCommands(CBrowseSession& session, CCommandWindow& window) : CFrameCommands(session, window) {
  // The argument is the style handed on to the export function: 0 for thumbnails, 1 for a slide
  // show.
  OnCommand(webalbumcmd::kCmdThumbnailAlbum, [this] { MakeAlbum(0); });
  OnCommand(webalbumcmd::kCmdSlideShowAlbum, [this] { MakeAlbum(1); });
  for (UINT id : {webalbumcmd::kCmdThumbnailAlbum, webalbumcmd::kCmdSlideShowAlbum})
    OnUpdateCommandUI(id, [this](CCmdUI* ui) { ui->Enable(CanMakeAlbum()); });
}

// Must stay in step with the fallback in MakeAlbum. RAW and template files count here although
// MakeAlbum drops them, so an enabled command can still end without an album.
bool CWebAlbumCommands::CanMakeAlbum() {
  if (!Session().IsOnline()) return false;
  const std::vector<int32_t> selected = Session().SelectedIndexes();
  const auto selection = Session().Selection(selected, selected.empty() ? SELECT_ALL_OF_KINDS : SELECT_SELECTED,
                                             piccmd::kKindImage, false);
  return selection && selection->GetCount() > 0;
}

void CWebAlbumCommands::MakeAlbum(int style) {
  CCommandWindow& frame = Owner();
  piccmd::Bracket bracket(Session());
  const auto selection = Session().Selection(SELECT_SELECTED, piccmd::kKindImage, false);
  if (!selection) return;
  if (selection->GetCount() == 0) selection->Fill(SELECT_ALL_OF_KINDS, piccmd::kKindImage, FALSE);
  if (selection->GetCount() == 0) {
    piccmd::ShowText(frame, MB_OK | MB_ICONINFORMATION,
                     piccmd::AppText(webalbumcmd::kTextNoPictures, "Please choose the pictures of the album."));
    return;
  }
  std::vector<std::string> paths;
  const int32_t count = selection->GetCount();
  for (int32_t i = 0; i < count; ++i) {
    const CBrowseSession::ItemFacts item = selection->GetFacts(i);
    if (static_cast<DWORD>(item.flags) & piccmd::kRawFlag) {
      // Camera RAW files are left out; a lone one is worth a word.
      if (count == 1)
        appcore::ShowMessageBoxEx(frame.WindowHandle(),
                                  piccmd::AppText(webalbumcmd::kTextRawLeftOut,
                                                  "Camera RAW files cannot be put into a web album.")
                                      .c_str(),
                                  MB_OK, appcore::kMbNumber1, appcore::kMbNumber2, 0, FALSE);
      continue;
    }
    const std::string name = selection->GetName(i);
    if (webalbumcmd::IsTemplateFile(name)) {
      // Object and template files hold no picture; the user may leave them
      // out and go on, or stop the album.
      const std::string text = appcommon::FormatText(
          piccmd::AppText(webalbumcmd::kTextTemplateLeftOut,
                          "\"%s\" cannot be put into a web album. Leave it out and go on?"),
          {name});
      if (piccmd::ShowText(frame, MB_YESNO | MB_ICONQUESTION, text) != IDYES) {
        // Earlier rounds may already have fetched real paths, so this way out has to release them
        // too.
        selection->ReleaseRealPaths(TRUE);
        return;
      }
      continue;
    }
    // A picture without a real path is dropped without a message.
    const std::string real = selection->GetRealPath(i, 1);
    if (!real.empty()) paths.push_back(real);
  }
  if (!paths.empty()) {
    const std::string list = webalbumcmd::ZeroList(paths);
    char output[MAX_PATH] = {};
    HMODULE library = LoadLibrary(platform::ResolveModulePath(s_library).c_str());
    if (library) {
      if (auto exportHtml = reinterpret_cast<AlbumExportFn>(GetProcAddress(library, webalbumcmd::kAlbumExport)))
        exportHtml(nullptr, list.c_str(), output, style);
      // The library may go only after the export has returned; its answer stays readable because
      // output belongs to this function.
      FreeLibrary(library);
    }
    output[MAX_PATH - 1] = '\0';
    // The array starts zeroed, so it is still empty when the library or its export was not found,
    // and nothing is mailed.
    if (output[0]) {
      std::string files(output);
      // This zero and the one c_str() adds form the double zero that ends a list of one file.
      files.push_back('\0');
      kfnSendMail(frame.WindowHandle(), files.c_str());
      CVfsManager::Instance().DeleteFile(output, FALSE);
    }
  }
  // The copies of pictures from archives and cameras stay until the album
  // library has read them.
  selection->ReleaseRealPaths(TRUE);
}
