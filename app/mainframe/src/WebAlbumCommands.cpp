/*
 * Makes a web album from the chosen pictures and mails it. MakeAlbum gathers real file paths,
 * packs them with ZeroList, has a library loaded for this one call write the album, passes the
 * output file to the mail function and then deletes it. The two commands differ only in the style
 * number.
 */
#include "mainframe/WebAlbumCommands.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "Mailgate/Mailgate.h"
#include "browser/FileSelection.h"
#include "browser/FolderModel.h"
#include "mainframe/MainFrame.h"
#include "mainframe/PictureCommandSupport.h"
#include "platform/Modules.h"
#include "platform/Paths.h"
#include "vfs/VfsManager.h"

namespace webalbumcmd {

// Each path ends with a zero and one more closes the list, so "a" and "b" become a, 0, b, 0, 0. No
// paths give a single zero.
std::string ZeroList(const std::vector<std::string>& paths) {
  std::string list;
  for (const std::string& p : paths) {
    list += p;
    list.push_back('\0');
  }
  list.push_back('\0');
  return list;
}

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

CWebAlbumCommands::CWebAlbumCommands(CMainFrame& frame) : CFrameCommands(frame) {
  OnCommand(webalbumcmd::kCmdThumbnailAlbum, [this] { MakeAlbum(0); });
  OnCommand(webalbumcmd::kCmdSlideShowAlbum, [this] { MakeAlbum(1); });
  for (UINT id : {webalbumcmd::kCmdThumbnailAlbum, webalbumcmd::kCmdSlideShowAlbum})
    OnUpdateCommandUI(id, [this](CCmdUI* ui) { ui->Enable(CanMakeAlbum()); });
}

// With nothing selected, the pictures of the whole folder count.
bool CWebAlbumCommands::CanMakeAlbum() {
  CFolderModel* model = piccmd::ShownModel(Frame());
  if (!model || !model->IsOnline()) return false;
  const std::vector<int32_t> selected = piccmd::SelectedIndexes(Frame());
  CFileSelection selection(*model, selected, selected.empty() ? SELECT_ALL_OF_KINDS : SELECT_SELECTED,
                           piccmd::kKindImage, FALSE);
  return selection.GetCount() > 0;
}

void CWebAlbumCommands::MakeAlbum(int style) {
  CMainFrame& frame = Frame();
  piccmd::Bracket bracket(frame);
  CFolderModel* model = piccmd::ShownModel(frame);
  if (!model) return;
  CFileSelection selection(*model, piccmd::SelectedIndexes(frame), SELECT_SELECTED, piccmd::kKindImage, FALSE);
  // Falls back to all pictures of the folder when the selection holds none.
  if (selection.GetCount() == 0) selection.Fill(SELECT_ALL_OF_KINDS, piccmd::kKindImage, FALSE);
  if (selection.GetCount() == 0) {
    piccmd::ShowText(frame, MB_OK | MB_ICONINFORMATION,
                     piccmd::AppText(webalbumcmd::kTextNoPictures, "Please choose the pictures of the album."));
    return;
  }
  std::vector<std::string> paths;
  for (int32_t i = 0; i < selection.GetCount(); ++i) {
    const BROWSERITEM* item = selection.GetItem(i);
    if (item && (static_cast<DWORD>(item->dwFlags) & piccmd::kRawFlag)) continue;  // camera RAW files
    if (webalbumcmd::IsTemplateFile(selection.GetName(i))) continue;
    const std::string real = selection.GetRealPath(i, 1);
    // An item without a real path is left out and the album is made from the rest.
    if (!real.empty()) paths.push_back(real);
  }
  if (!paths.empty()) {
    const std::string list = webalbumcmd::ZeroList(paths);
    char output[MAX_PATH] = {};
    HMODULE library = LoadLibrary(platform::ResolveModulePath(s_library).c_str());
    if (library) {
      // The function pointer is valid only until FreeLibrary, so the call stays inside this block.
      if (auto exportHtml = reinterpret_cast<AlbumExportFn>(GetProcAddress(library, webalbumcmd::kAlbumExport)))
        exportHtml(nullptr, list.c_str(), output, style);
      FreeLibrary(library);
    }
    // Ends the text even if the library filled the buffer. An output that is still empty means
    // there is nothing to mail.
    output[MAX_PATH - 1] = '\0';
    if (output[0]) {
      std::string files(output);
      // Together with the zero of c_str() this ends a list of one path.
      files.push_back('\0');
      kfnSendMail(frame.GetSafeHwnd(), files.c_str());
      // Comes after the mail call has returned, as that call is given the file by its path.
      CVfsManager::Instance().DeleteFile(output, FALSE);
    }
  }
  // The copies of pictures from archives and cameras stay until the album
  // library has read them.
  selection.ReleaseRealPaths(TRUE);
}
