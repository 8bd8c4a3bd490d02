#include "prefs/ColorSchemePage.h"

#include <cstdlib>
#include <filesystem>

#include <wx/app.h>

#include "PageSupport.h"
#include "appcommon/ColorScheme.h"
#include "appcommon/DibFile.h"
#include "appcore/KnownPaths.h"
#include "k32Comm/ColorChooser.h"
#include "k32File/k32File.h"
#include "platform/MessageBoxCodes.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/ui/Colors.h"
#include "prefs/PageServices.h"
#include "res/Vmb_Res.h"
#include "vfs/VfsManager.h"

namespace prefs {

namespace {

enum : int {
  kBackIsColor = res::Vmb_Res::ColorsPage::BackIsColor,
  kBackIsTexture = res::Vmb_Res::ColorsPage::BackIsTexture,
  kThumbIsColor = res::Vmb_Res::ColorsPage::ThumbIsColor,
  kThumbIsTexture = res::Vmb_Res::ColorsPage::ThumbIsTexture,
  kFullScreenOwn = res::Vmb_Res::ColorsPage::FullScreenOwn,
  kDefaults = res::Vmb_Res::ColorsPage::Defaults,
};
constexpr UINT kIdsUnreadable = res::Vmb_Res::text::UnknownFormat;

int ReadPicture(const std::string& path, std::vector<uint8_t>& dib) {
  const auto& read = GetPageServices().readPicture;
  if (read) return read(path, dib);
  return ReadImageFileToPackedDib(path.c_str(), dib);
}

// The desktop's colour; the classic one where no toolkit runs.
COLORREF SystemColor(int index, COLORREF fallback) { return wxTheApp ? GetSysColor(index) : fallback; }

void SelectRadio(IPageControls& c, int on, int off) {
  c.SetCheck(on, true);
  c.SetCheck(off, false);
}

}  // namespace

std::string CColorSchemePage::SkinDefault() const {
  std::string oem;
  if (!appcore::GetOemDataFilePath(oem)) return {};
  char skin[MAX_PATH] = {};
  GetPrivateProfileString("SKIN", "DEFAULTSKIN", "", skin, sizeof skin, oem.c_str());
  if (skin[0] == '\0') return {};
  std::string path = platform::JoinPath(m_textureFolder, skin);
  return detail::FileExists(path) ? path : std::string();
}

bool CColorSchemePage::LoadBuiltIn(UINT bitmap, std::vector<uint8_t>& picture, int radio) {
  if (appcore::LoadBitmapResourceDib(bitmap, picture)) return true;
  picture.clear();
  m_controls.Enable(radio, false);
  return false;
}

void CColorSchemePage::LoadBackPicture() {
  if (detail::FileExists(m_backPath) && ReadPicture(m_backPath, m_backPicture) == 0) return;
  m_backPath.clear();
  LoadBuiltIn(appcore::kIdbBackgroundTexture, m_backPicture, kBackIsTexture);
}

void CColorSchemePage::Open() {
  auto& c = m_controls;
  const auto& p = m_prefs;
  SelectRadio(c, p.bBkgColor ? kBackIsColor : kBackIsTexture, p.bBkgColor ? kBackIsTexture : kBackIsColor);
  SelectRadio(c, p.bThumbColor ? kThumbIsColor : kThumbIsTexture, p.bThumbColor ? kThumbIsTexture : kThumbIsColor);
  c.SetCheck(kFullScreenOwn, p.KesDifBkWhenFullScr != 0);
  m_back = p.crBkg;
  m_thumb = p.crThumb;
  m_text = p.crText;
  m_backPath = p.szBkg;
  m_thumbPath = p.szThumb;
  if (p.BackTexture) m_viewer = *p.BackTexture;
  if (p.BackTexture_FullScr) m_fullScreen = *p.BackTexture_FullScr;

  m_textureFolder = platform::JoinPath(appcore::GetProgramFolder(), detail::Text(appcore::kIdsSkinsFolder));
  CVfsManager& vfs = CVfsManager::Instance();
  if (!vfs.IsFolder(m_textureFolder)) vfs.CreateDirectory(m_textureFolder);

  if (!detail::FileExists(m_backPath)) m_backPath = SkinDefault();
  LoadBackPicture();

  if (detail::FileExists(m_thumbPath) && ReadPicture(m_thumbPath, m_thumbPicture) == 0) return;
  m_thumbPath.clear();
  LoadBuiltIn(appcore::kIdbThumbnailTexture, m_thumbPicture, kThumbIsTexture);
}

void CColorSchemePage::Command(int id, UINT code) {
  if (id == kDefaults && code == kCodeClicked) Defaults();
}

void CColorSchemePage::ChoosePicture(bool back) {
  auto& c = m_controls;
  std::string& path = back ? m_backPath : m_thumbPath;
  std::string start(platform::PathFolder(path));
  std::error_code ec;
  if (start.empty() || !std::filesystem::is_directory(start, ec)) start = m_textureFolder;
  std::string chosen;
  const auto& choose = GetPageServices().choosePicture;
  if (choose) {
    if (!choose(c.Handle(), start, chosen)) return;
  } else {
    char buffer[MAX_PATH] = {};
    if (!k32FileShowOpenDlg(c.Handle(), start.c_str(), 0, buffer, sizeof buffer, 0)) return;
    chosen = buffer;
  }
  std::vector<uint8_t> picture;
  std::vector<uint8_t>& working = back ? m_backPicture : m_thumbPicture;
  const int radio = back ? kBackIsTexture : kThumbIsTexture;
  switch (ReadPicture(chosen, picture)) {
    case 0:
      working = std::move(picture);
      path = chosen;
      break;
    case 1:
      c.Message(kIdsUnreadable, MB_OK | MB_ICONEXCLAMATION, detail::Text(kIdsUnreadable));
      break;
    case 2:
      LoadBuiltIn(back ? appcore::kIdbBackgroundTexture : appcore::kIdbThumbnailTexture, working, radio);
      path = chosen;
      break;
    default:
      return;
  }
  c.Redraw(back ? kBackTexture : kThumbTexture);
  SelectRadio(c, radio, back ? kBackIsColor : kThumbIsColor);
}

void CColorSchemePage::Click(int id) {
  auto& c = m_controls;
  const auto& services = GetPageServices();
  auto chooseColor = [&](COLORREF& colour) {
    return services.chooseColor ? services.chooseColor(c.Handle(), colour)
                                : k32ChooseColor(c.Handle(), &colour) != FALSE;
  };
  switch (id) {
    case kBackColor:
    case kThumbColor:
    case kTextColor: {
      COLORREF& colour = id == kBackColor ? m_back : id == kThumbColor ? m_thumb : m_text;
      if (chooseColor(colour)) c.Redraw(id);
      if (id == kBackColor) SelectRadio(c, kBackIsColor, kBackIsTexture);
      if (id == kThumbColor) SelectRadio(c, kThumbIsColor, kThumbIsTexture);
      break;
    }
    case kBackTexture:
    case kThumbTexture:
      ChoosePicture(id == kBackTexture);
      break;
    case kViewerBack:
    case kFullScreenBack:
      if (services.chooseBackground && services.chooseBackground(c.Handle(), ViewerBackground(id == kFullScreenBack))) {
        c.Redraw(id);
        if (id == kFullScreenBack) c.SetCheck(kFullScreenOwn, true);
      }
      break;
    default:
      break;
  }
}

void CColorSchemePage::Defaults() {
  auto& c = m_controls;
  m_back = kDefaultBackColor;
  m_text = SystemColor(COLOR_BTNTEXT, 0x000000);
  m_thumb = SystemColor(COLOR_BTNFACE, 0xF0F0F0);
  SelectRadio(c, kBackIsColor, kBackIsTexture);
  SelectRadio(c, kThumbIsColor, kThumbIsTexture);
  c.SetCheck(kFullScreenOwn, false);
  m_backPath = SkinDefault();
  std::error_code ec;
  if (m_backPath.empty() && std::filesystem::is_directory(m_textureFolder, ec))
    m_backPath = platform::JoinPath(m_textureFolder, "Back01.BMP");
  // The thumbnail texture goes back to the built-in one, so that the swatch
  // and the scheme always have a picture for texture mode.
  m_thumbPath.clear();
  m_backPicture.clear();
  LoadBuiltIn(appcore::kIdbThumbnailTexture, m_thumbPicture, kThumbIsTexture);
  LoadBackPicture();
  m_viewer.m_colour = kDefaultBackColor;
  m_viewer.m_mode = 0;
  m_fullScreen.m_colour = kDefaultFullScreenColor;
  m_fullScreen.m_mode = 0;
  for (int id = kBackColor; id <= kFullScreenBack; ++id) c.Redraw(id);
}

void CColorSchemePage::Apply() {
  auto& c = m_controls;
  auto& p = m_prefs;
  p.bBkgColor = c.IsChecked(kBackIsColor) ? 1 : 0;
  p.bThumbColor = c.IsChecked(kThumbIsColor) ? 1 : 0;
  p.KesDifBkWhenFullScr = c.IsChecked(kFullScreenOwn) ? 1 : 0;
  p.crBkg = m_back;
  p.crThumb = m_thumb;
  p.crText = m_text;
  detail::CopyText(p.szBkg, m_backPath);
  detail::CopyText(p.szThumb, m_thumbPath);
  if (p.BackTexture) *p.BackTexture = m_viewer;
  if (p.BackTexture_FullScr) *p.BackTexture_FullScr = m_fullScreen;

  CColorScheme* scheme = GetPageServices().colorScheme;
  if (!scheme) scheme = &CColorScheme::Instance();
  if (!p.bBkgColor) scheme->SetBackTexture(std::span<const uint8_t>(m_backPicture));
  if (!p.bThumbColor) scheme->SetThumbTexture(std::span<const uint8_t>(m_thumbPicture));
  scheme->SetBackColor(&m_back);
  scheme->SetThumbColor(&m_thumb);
  scheme->SetTextColor(&m_text);
  scheme->SetUseThumbColor(p.bThumbColor);
  scheme->SetUseBackColor(p.bBkgColor);
}

}  // namespace prefs
