#pragma once
// The main window's web album commands: the chosen pictures (or, with none
// chosen, every picture of the shown folder) handed to the album library's
// wizard as a thumbnail album (10611) or a slide show album (10612); a
// package the wizard made for mail is mailed and deleted.
#include <string>
#include <vector>

#include "mainframeui/FrameCommands.h"
#include "res/Vmb_Res.h"

namespace webalbumcmd {
constexpr UINT kCmdThumbnailAlbum = 10611;
constexpr UINT kCmdSlideShowAlbum = 10612;
constexpr UINT kTextNoPictures = res::Vmb_Res::text::NoPictures;
constexpr UINT kTextTemplateLeftOut = res::Vmb_Res::text::TemplateLeftOut;  // %s: the file's name
constexpr UINT kTextRawLeftOut = res::Vmb_Res::text::RawRefused;
constexpr char kAlbumLibrary[] = "Albumgen";
constexpr char kAlbumExport[] = "kwExportHtml";

// The list the album library takes: each path ended by a zero, the list by
// a further zero.
std::string ZeroList(const std::vector<std::string>& paths);
// The maker's object and template files, which hold no picture of their own.
bool IsTemplateFile(const std::string& name);
}  // namespace webalbumcmd

class CWebAlbumCommands : public CFrameCommands {
 public:
  CWebAlbumCommands(CBrowseSession& session, CCommandWindow& window);
  void MakeAlbum(int style);

  // The album library's name (a path in tests, whose program folder is not
  // the program's).
  static inline std::string s_library = webalbumcmd::kAlbumLibrary;

 private:
  bool CanMakeAlbum();
};
