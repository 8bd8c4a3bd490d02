/*
 * Plays, renders and writes to disc the pictures, videos and sounds chosen in the browser.
 * Rendering and disc writing first gather the tree's folder or the list's selection into slides,
 * then pass them to the tray or to an external wizard. Playing takes the full screen player in the
 * media layout, and the preview or the tray otherwise. The player works on the slide host, so the
 * host must outlive it. The enabling handlers share a cache that is marked stale when the folder
 * or the selection changes.
 */
#include "mainframeui/FramePlayCommands.h"

#include <filesystem>

#include "appcore/FileKinds.h"
#include "appcore/KnownPaths.h"
#include "browser/FileSelection.h"
#include "mainframeui/CommandHost.h"
#include "mainframeui/PictureCommandSupport.h"
#include "platform/Files.h"
#include "platform/KnownFolders.h"
#include "platform/Modules.h"
#include "mainframeui/PreviewControl.h"
#include "slideshowui/FullScreenPlay.h"
#include "slideshowui/SlideshowTray.h"
#include "slideshowui/RenderSequenceDlgs.h"
#include "slideshowui/SlideHost.h"

namespace {

constexpr DWORD kPicturesAndVideos = appcore::FILEKIND_IMAGE | appcore::FILEKIND_VIDEO;
constexpr DWORD kFlagEditorObject = 0x100;
constexpr DWORD kFlagMultiFrame = 0x4;

// Decided from the type flags reported for the name.
bool IsRawName(const char* name) {
  DWORD kinds = 0;
  appcore::GetFileTypeEx(name, &kinds);
  return (kinds & appcore::FILEKIND_F_RAW) != 0;
}

// The FILEKIND flags of a browser item: those of its name, with the
// browser's shortcut and package marks.
DWORD FileKindFlags(const CBrowseSession::ItemFacts& item) {
  DWORD flags = 0;
  appcore::GetFileTypeEx(item.name.c_str(), &flags);
  // Only these two marks pass from the browser's flags; the full set travels separately in
  // `browserFlags`.
  return flags | (item.flags & (appcore::FILEKIND_F_SHORTCUT | appcore::FILEKIND_F_SLIDESHOW));
}

// The test for a positive kind matters: -1 turned into a UINT has all bits set and would match any
// mask.
bool KindInMask(int kind, UINT mask) { return kind > 0 && (UINT(kind) & mask) != 0; }

// The slide host of the main window's plays and gatherings, which make no
// previews.
class CFrameSlideHost : public CSlideHost {
 public:
  using CSlideHost::CSlideHost;
  bool MakePreview(slideshow::SLIDEENTRY&, int, int) override { return false; }
};

}  // namespace

namespace frameplay {

// One picture or video is enough, whatever else is selected: a sound plus a picture passes, a
// sound alone or an empty selection does not. Kinds are compared for equality, not as bits.
bool CanRenderSlideshow(const std::vector<int>& selectedKinds) {
  for (int kind : selectedKinds)
    if (kind == appcore::FILEKIND_IMAGE || kind == appcore::FILEKIND_VIDEO) return true;
  return false;
}

bool CanRenderPictureSequence(bool online, const std::vector<SequencePicture>& pictures) {
  if (!online) return false;
  // The stricter rule holds for a lone picture only: one raw picture is refused, while two raw
  // pictures are accepted.
  if (pictures.size() == 1)
    return !(pictures[0].browserFlags & (kFlagEditorObject | kFlagMultiFrame)) && !pictures[0].raw;
  return !pictures.empty();
}

}  // namespace frameplay

CFramePlayCommands::CFramePlayCommands(CCommandHost& frame, slideshowui::ISlideshowTray& tray,
                                       CPreviewControl& preview)
    : CFrameCommands(frame),
      m_tray(tray),
      m_preview(preview),
      m_host(std::make_unique<CFrameSlideHost>(frame.WindowHandle())) {
  // Made after the host, because the player gets a reference to it.
  m_play = std::make_unique<slideshowui::CFullScreenPlay>(frame.Window(), frame.WindowHandle(), *m_host);
  OnCommand(frameplay::kCmdRenderSlideshow, [this] { RenderSlideshow(); });
  OnCommand(frameplay::kCmdRenderPictureSequence, [this] { RenderPictureSequence(); });
  OnUpdateCommandUI(frameplay::kCmdRenderSlideshow, [this](CCmdUI* ui) { UpdateRenderSlideshow(ui); });
  // Both disc commands enable by the same rule as rendering, since all three start from the same
  // gathering.
  OnCommand(frameplay::kCmdSlideshowDisc, [this] { WriteSlideshowDisc(); });
  OnUpdateCommandUI(frameplay::kCmdSlideshowDisc, [this](CCmdUI* ui) { UpdateRenderSlideshow(ui); });
  OnCommand(frameplay::kCmdSlideshowPcDisc, [this] { WriteSlideshowDisc(true); });
  OnUpdateCommandUI(frameplay::kCmdSlideshowPcDisc, [this](CCmdUI* ui) { UpdateRenderSlideshow(ui); });
  OnUpdateCommandUI(frameplay::kCmdRenderPictureSequence, [this](CCmdUI* ui) { UpdateRenderPictureSequence(ui); });
  // These hooks capture `this`, so they must be cleared before the object goes away.
  frame.m_playMedia = [this](const std::string& path) { PlayMedia(path); };
  frame.m_openSlideshowPackage = [this](const std::string& path) { OpenPackage(path); };
  frame.m_playSelectionSlideshow = [this] { PlayFolderSlideshow(); };
  frame.m_isSlideshowPlaying = [this] { return IsSlideshowPlaying(); };
}

CFramePlayCommands::~CFramePlayCommands() {
  // The hooks go first, so the frame cannot call in while the player is being taken down.
  ClearFrameHooks();
  m_play.reset();  // ends a play that still runs, with the host still there
}

void CFramePlayCommands::ClearFrameHooks() {
  CCommandHost& frame = Frame();
  frame.m_playMedia = nullptr;
  frame.m_openSlideshowPackage = nullptr;
  frame.m_playSelectionSlideshow = nullptr;
  frame.m_isSlideshowPlaying = nullptr;
}

// Does the same teardown while the frame is still closing. From then on `m_play` is null, which is
// why the methods below test it; the destructor may safely repeat both steps.
void CFramePlayCommands::OnFrameClosing() {
  ClearFrameHooks();
  m_play.reset();
}

// Enabling depends on the items on show, so each cached answer is out of date once they change.
void CFramePlayCommands::OnFolderShown(const std::string&) { m_cache.SetAllDirty(TRUE); }

void CFramePlayCommands::OnSelectionChanged() { m_cache.SetAllDirty(TRUE); }

bool CFramePlayCommands::IsSlideshowPlaying() const { return m_play && m_play->IsSlideshowPlaying(); }

// Fills `target` and returns the number gathered, with 0 when there was nothing to work on. The
// folder in an active left pane comes first; if the tree names none, the list's selection is used
// instead.
int CFramePlayCommands::GatherSlideshowItems(UINT mask, slideshow::GatherTarget target, UINT message) {
  CCommandHost& frame = Frame();
  m_host->SetSlideshowInterval(frame.Preferences().AutoAdvDelay);
  slideshow::GatherSource source;
  if (piccmd::IsLeftPaneActive(frame)) {
    const std::string folder = piccmd::TreeContextPath(frame);
    if (!folder.empty()) {
      source.treeActive = source.treeNamesFolder = true;
      // If no local form of the folder can be had, nothing is gathered and there is nothing to
      // release. Otherwise each MakeLocal is matched by the ReleaseLocal after the gathering.
      if (!m_host->MakeLocal(folder, source.treeFolder)) return 0;
      const int count = slideshow::GatherSlideshowItems(*m_host, source, mask, target, message);
      m_host->ReleaseLocal(folder);
      return count;
    }
  }
  const auto selection = frame.Session().Selection(SELECT_SELECTED, kSelectAllKinds, true);
  if (!selection) return 0;
  const int32_t count = selection->GetCount();
  for (int32_t i = 0; i < count; ++i) {
    const CBrowseSession::ItemFacts item = selection->GetFacts(i);
    // A negative index marks an item without usable facts, so it is passed over here and in the
    // other loops.
    if (item.index < 0) continue;
    slideshow::GatherItem gathered;
    gathered.kind = item.kind;
    gathered.flags = FileKindFlags(item);
    gathered.browserFlags = item.flags;
    // Only what may be gathered is copied to disk: a single package or
    // folder, or an item of the mask's kinds.
    if (count == 1 || KindInMask(item.kind, mask)) gathered.path = selection->GetRealPath(i);
    // An item outside the mask still goes in, but with an empty path: of two pictures and a sound
    // gathered with a picture mask, the sound has none.
    source.selection.push_back(std::move(gathered));
  }
  const int gathered = slideshow::GatherSlideshowItems(*m_host, source, mask, target, message);
  // Released only after the gathering, which still reads the files behind those paths.
  selection->ReleaseRealPaths(FALSE);
  return gathered;
}

void CFramePlayCommands::PlayMedia(const std::string& path) {
  CCommandHost& frame = Frame();
  if (!frame.IsMediaLayout()) {
    // Outside the media layout the preview plays what it already shows, so `path` is not used.
    m_preview.PlayMedia();
    return;
  }
  if (!m_play) return;
  DWORD flags = 0;
  const int kind = m_host->FileKind(path, &flags);
  if (kind == appcore::FILEKIND_VIDEO) {
    m_play->PlaySingleFile(path, true);
  } else if (kind == appcore::FILEKIND_AUDIO) {
    char folder[MAX_PATH] = {};
    // Sound is played over a picture from the program's data folder; if that folder cannot be
    // found, nothing is played.
    if (!appcore::GetProgramDataFolder(folder, sizeof folder)) return;
    m_play->PlayAudioFile(path, std::string(folder) + frameplay::kSoundPlayPicture, true);
  }
}

void CFramePlayCommands::OpenPackage(const std::string& path) {
  CCommandHost& frame = Frame();
  if (frame.IsMediaLayout()) {
    if (m_play) m_play->PlaySlideFile(path, true);
    return;
  }
  // The command is run only while the tray is hidden. The tray has to be up and painted before the
  // package loads, so the user sees it during a long load.
  if (!frame.LayoutSettings().ShowSlideShow) frame.RunCommand(frame_cmd::kSlideshowTray);
  m_tray.PaintNow();
  m_tray.LoadPackage(path);
}

void CFramePlayCommands::PlayFolderSlideshow() {
  if (!m_play || IsSlideshowPlaying()) return;
  // Takes all pictures and videos of the folder, not just the selected ones.
  const auto selection = Frame().Session().Selection({}, SELECT_ALL_OF_KINDS, kPicturesAndVideos, true);
  if (!selection) return;
  std::vector<slideshow::GatherItem> items;
  for (int32_t i = 0; i < selection->GetCount(); ++i) {
    const CBrowseSession::ItemFacts item = selection->GetFacts(i);
    if (item.index < 0) continue;
    slideshow::GatherItem gathered;
    // The plain path is enough here, as no temporary copy has to be made or released by this
    // method.
    gathered.path = selection->GetPath(i);
    gathered.kind = item.kind;
    gathered.flags = FileKindFlags(item);
    gathered.browserFlags = item.flags;
    items.push_back(std::move(gathered));
  }
  // The play keeps its own local copies of these files until it ends.
  m_play->PlayFolderSlideshow(items, true);
}

LRESULT CFramePlayCommands::OnSlideshowEnd(WPARAM wParam, LPARAM lParam) {
  // The end message can arrive after the player is gone, and then it is answered with 0.
  return m_play ? m_play->OnSlideshowEnd(wParam, lParam) : 0;
}

void CFramePlayCommands::UpdateRenderSlideshow(CCmdUI* ui) {
  int entry = -1;
  // When Lookup returns false there is nothing to work out, which spares walking the selection on
  // each update. Otherwise `entry` names the slot that takes the new answer.
  if (!m_cache.Lookup(ui, &entry)) return;
  std::vector<int> kinds;
  if (const auto selection = Session().Selection(SELECT_SELECTED, kSelectAllKinds, true)) {
    for (int32_t i = 0; i < selection->GetCount(); ++i)
      if (const CBrowseSession::ItemFacts item = selection->GetFacts(i); item.index >= 0) kinds.push_back(item.kind);
  }
  const BOOL on = frameplay::CanRenderSlideshow(kinds) ? TRUE : FALSE;
  ui->Enable(on);
  m_cache.SetEnabled(entry, on);
}

void CFramePlayCommands::UpdateRenderPictureSequence(CCmdUI* ui) {
  if (!Session().IsOnline()) {
    int entry = -1;
    m_cache.Lookup(ui, &entry);
    ui->Enable(FALSE);
    // The offline answer is not kept: the entry stays stale, so the next update after the source
    // is back works it out anew without waiting for a change of selection.
    m_cache.SetDirty(entry, TRUE);
    return;
  }
  int entry = -1;
  if (!m_cache.Lookup(ui, &entry)) return;
  std::vector<frameplay::SequencePicture> pictures;
  if (const auto selection = Session().Selection(SELECT_SELECTED, piccmd::kKindImage, true)) {
    for (int32_t i = 0; i < selection->GetCount(); ++i) {
      const CBrowseSession::ItemFacts item = selection->GetFacts(i);
      if (item.index >= 0) pictures.push_back({item.flags, IsRawName(item.name.c_str())});
    }
  }
  const BOOL on = frameplay::CanRenderPictureSequence(true, pictures) ? TRUE : FALSE;
  ui->Enable(on);
  m_cache.SetEnabled(entry, on);
}

void CFramePlayCommands::RenderSlideshow() {
  CCommandHost& frame = Frame();
  piccmd::Bracket bracket(frame.Session());
  if (!frame.Session().HasModel()) return;
  {
    std::vector<int> kinds;
    const auto selection = frame.Session().Selection(SELECT_SELECTED, kSelectAllKinds, true);
    for (int32_t i = 0; i < selection->GetCount(); ++i)
      if (const CBrowseSession::ItemFacts item = selection->GetFacts(i); item.index >= 0) kinds.push_back(item.kind);
    // The rule is tested again at run time, so the command does not depend on the enabled state
    // being current. The braces let this selection go before the gathering asks for its own.
    if (!frameplay::CanRenderSlideshow(kinds)) return;
  }
  CSliderArray slides;
  CSliderData settings;
  if (GatherSlideshowItems(slideshow::kGatherAllMedia, {nullptr, &slides, &settings}, slideshow::kMsgSomeItemsSkipped) >
      0) {
    m_tray.RenderSlides(slides, settings);
  }
  // The refresh is asked for even when nothing was gathered.
  frame.Session().RequestRefresh();
}

void CFramePlayCommands::RenderPictureSequence() {
  CCommandHost& frame = Frame();
  piccmd::Bracket bracket(frame.Session());
  std::vector<slideshow::GatherItem> items;
  const auto selection = frame.Session().Selection(SELECT_SELECTED, piccmd::kKindImage, true);
  if (!selection) return;
  for (int32_t i = 0; i < selection->GetCount(); ++i) {
    const CBrowseSession::ItemFacts item = selection->GetFacts(i);
    if (item.index < 0) continue;
    slideshow::GatherItem picture;
    // A shortcut is followed to its target and needs no local copy; other items are made available
    // through GetRealPath.
    picture.path = (item.flags & piccmd::kShortcutFlag) && item.IsShortcut() ? item.target : selection->GetRealPath(i);
    picture.kind = item.kind;
    picture.flags = FileKindFlags(item);
    picture.browserFlags = item.flags;
    items.push_back(std::move(picture));
  }
  // The leading :: picks the free function; without it the name would mean this method.
  const bool written = ::RenderPictureSequence(frame.Window(), items, frame.Session().Folder());
  // The local copies must last until the sequence is written, and they are released whether or not
  // that worked.
  selection->ReleaseRealPaths(FALSE);
  if (written) frame.Session().RequestRefresh();
}

namespace {

// A function-local static, so the path exists from its first use and is empty until one is set.
std::string& DiscLibraryPath() {
  static std::string path;
  return path;
}

// The slideshow disc library's wizard: the parent window and a package.
using DiscWizardFn = int (*)(HWND, const char* package);
constexpr char kDiscLibrary[] = "vmbWVCD.dll";
constexpr char kDiscWizard[] = "WritdOridiVCD2";
constexpr char kPcDiscWizard[] = "WritePCDisc";

}  // namespace

// Sets the library that later disc commands load. An empty path brings back the one in the program
// folder.
void CFramePlayCommands::UseDiscLibraryPath(const std::string& path) { DiscLibraryPath() = path; }

void CFramePlayCommands::WriteSlideshowDisc(bool pcDisc) {
  CCommandHost& frame = Frame();
  piccmd::Bracket bracket(frame.Session());
  CSliderArray slides;
  CSliderData settings;
  if (GatherSlideshowItems(slideshow::kGatherAllMedia, {nullptr, &slides, &settings}, slideshow::kMsgSomeItemsSkipped) <=
      0)
    return;
  // The package lives in the user's private temporary folder for the
  // length of the wizard.
  std::error_code ec;
  const std::filesystem::path folder = platform::PrivateTempRoot(ec);
  char temp[MAX_PATH] = {};
  // The 0 makes the system create an empty file to reserve a unique name. The package name is that
  // name plus ".kes", so "vmb1A.tmp" leads to "vmb1A.tmp.kes" and there are two files to remove at
  // the end.
  if (folder.empty() || !GetTempFileName(folder.c_str(), "vmb", 0, temp)) return;
  const std::string package = std::string(temp) + ".kes";
  CSSAudioSectionArray sections;
  if (vmbSaveSlideFile(package.c_str(), &slides, &settings, &sections)) {
    // The library is bound by its full path in the program folder.
    const std::string library =
        DiscLibraryPath().empty() ? platform::ResolveModulePath(kDiscLibrary).string() : DiscLibraryPath();
    if (HMODULE module = LoadLibrary(library.c_str())) {
      // If the library lacks the function the wizard is skipped, but the library is still freed.
      // The wizard must be done with the package when it returns, because unloading and deletion
      // follow at once.
      if (auto wizard = reinterpret_cast<DiscWizardFn>(GetProcAddress(module, pcDisc ? kPcDiscWizard : kDiscWizard)))
        wizard(frame.WindowHandle(), package.c_str());
      FreeLibrary(module);
    }
  }
  // The error code form does not throw, so a package that was never saved causes no trouble here.
  std::filesystem::remove(package, ec);
  std::filesystem::remove(temp, ec);
}

// The player's end of a play the main window started.
CFramePlayCommands* FindFramePlayCommands(CCommandHost& frame) {
  // Returns the first matching group, or null if the frame has none. The group keeps owning the
  // object, so the pointer is good only as long as the frame's groups are.
  for (const auto& group : frame.CommandGroups()) {
    if (auto* play = dynamic_cast<CFramePlayCommands*>(group.get())) return play;
  }
  return nullptr;
}
