/*
 * Builds a slide list from a video, an audio file over a picture, a saved package or a set of
 * browser items, and plays it full screen through the VmbSlide player. Each entry point ends in
 * StartFullScreenPlay, which replaces the one player handle kept in m_player. Media paths that
 * went through MakeLocal are remembered while the show runs, and OnSlideshowEnd or the destructor
 * gives them back after the player has ended. A second folder show is refused while m_bPlaying is
 * set.
 */
#include "slideshowui/FullScreenPlay.h"

#include <wx/window.h>

#include <cstdio>

#include "appcore/FileKinds.h"
#include "slideshowui/ShowPlayback.h"

namespace slideshowui {
namespace {

// Text that does not fit is cut to SLIDE_TEXT_SIZE - 1 characters; snprintf ends it with a null in
// either case.
void CopyText(char (&to)[SLIDE_TEXT_SIZE], const std::string& from) {
  std::snprintf(to, sizeof to, "%s", from.c_str());
}

}  // namespace

// The player goes first, as it may still be reading the local copies that ForgetFiles gives back.
CFullScreenPlay::~CFullScreenPlay() {
  EndPlayer();
  ForgetFiles();
}

void CFullScreenPlay::EndPlayer() {
  if (!m_player) return;
  vmbSSPlayEnd(m_player);
  m_player = nullptr;
}

// Releases by the original path, not by the name of the local copy. Both records are emptied, so a
// second call does nothing.
void CFullScreenPlay::ForgetFiles() {
  if (!m_strPlayedPath.empty()) m_host.ReleaseLocal(m_strPlayedPath);
  m_strPlayedPath.clear();
  for (const std::string& path : m_folderLocals) m_host.ReleaseLocal(path);
  m_folderLocals.clear();
}

bool CFullScreenPlay::StartFullScreenPlay(const CSliderArray& slides, const CSSAudioSectionArray* sections,
                                          const CSliderData& settings, bool start) {
  SSData data;
  CShowPlayback::FillPlayData(data, m_notify, 0);
  m_bPlaying = true;
  // The init call below overwrites m_player, so an earlier player has to be ended while its handle
  // is still known.
  EndPlayer();
  if (!vmbSSPlayInit(&slides, &settings, sections, &data, &m_player) || !m_player) {
    // A play that never started must not keep the state of a running one.
    m_player = nullptr;
    m_bPlaying = false;
    ForgetFiles();
    return false;
  }
  vmbSSPlayAction(m_player, 0, start ? -1 : 0, 0);
  return true;
}

void CFullScreenPlay::PlaySingleFile(const std::string& path, bool start) {
  std::string local;
  if (!m_host.MakeLocal(path, local)) return;
  // A replay of the same path keeps its copy: releasing it here would give back what MakeLocal has
  // just supplied.
  if (!m_strPlayedPath.empty() && m_strPlayedPath != path) m_host.ReleaseLocal(m_strPlayedPath);
  m_strPlayedPath = path;
  CSliderData settings;
  settings.fnGetDefault();
  CSliderArray slides;
  CSliderItem item;
  CopyText(item.m_szPath, local);
  item.m_nKind = SLIDE_KIND_VIDEO;
  slides.fnAdd(item);
  StartFullScreenPlay(slides, nullptr, settings, start);
}

void CFullScreenPlay::PlayAudioFile(const std::string& path, const std::string& picture, bool start) {
  std::string local;
  if (!m_host.MakeLocal(path, local)) return;
  if (!m_strPlayedPath.empty() && m_strPlayedPath != path) m_host.ReleaseLocal(m_strPlayedPath);
  m_strPlayedPath = path;
  CSliderData settings;
  settings.fnGetDefault();
  // The sound plays as the narration of a single picture slide, so looping, captions, file names
  // and random order are switched off and narration is switched on.
  settings.m_nInterval = settings.m_bLoop = settings.m_bShowCaption = settings.m_bShowFileName = 0;
  settings.m_bRandom = 0;
  settings.m_bPlayVideoSound = settings.m_bFitToScreen = settings.m_bPlayNarration = 1;
  CSliderItem item;
  CopyText(item.m_szPath, picture);
  item.m_nKind = SLIDE_KIND_PICTURE;
  item.m_nDuration = -3;
  item.m_nNarrationSource = 1;
  CopyText(item.m_szNarration, local);
  item.m_bNarration = 1;
  CSliderArray slides;
  slides.fnAdd(item);
  StartFullScreenPlay(slides, nullptr, settings, start);
}

void CFullScreenPlay::PlaySlideFile(const std::string& package, bool start) {
  if (package.empty()) return;
  CSliderData settings;
  CSliderArray slides;
  CSSAudioSectionArray sections;
  std::string local;
  if (!m_host.MakeLocal(package, local)) return;
  if (vmbLoadSlideFile(local.c_str(), &slides, &settings, &sections))
    StartFullScreenPlay(slides, &sections, settings, start);
  m_host.ReleaseLocal(package);
}

void CFullScreenPlay::PlayFolderSlideshow(const std::vector<slideshow::GatherItem>& items, bool start) {
  if (m_bPlaying) return;
  CSliderData settings;
  settings.fnGetDefault();
  settings.m_nTransitionSpeed = 30;
  settings.m_nInterval = 1;
  CSliderArray slides;
  std::vector<std::string> locals;
  for (const slideshow::GatherItem& selected : items) {
    if (selected.kind != appcore::FILEKIND_IMAGE && selected.kind != appcore::FILEKIND_VIDEO) continue;
    std::string path;
    if (selected.flags & appcore::FILEKIND_F_SHORTCUT) {
      if (!m_host.ShortcutTarget(selected.path, path)) continue;
    } else {
      if (!m_host.MakeLocal(selected.path, path)) continue;
      // Only paths that went through MakeLocal are noted for release; a shortcut's target is used
      // where it lies.
      locals.push_back(selected.path);
    }
    CSliderItem item;
    CopyText(item.m_szPath, path);
    item.m_nKind = slideshow::SlideKindOfFileKind(selected.kind);
    item.m_bNarration = 1;
    item.m_nNarrationSource = 0;
    slides.fnAdd(item);
  }
  if (slides.fnGetSize() == 0) {
    for (const std::string& path : locals) m_host.ReleaseLocal(path);
    return;
  }
  // This must come before the start, because a failed start calls ForgetFiles, which releases what
  // is listed here.
  m_folderLocals = std::move(locals);
  StartFullScreenPlay(slides, nullptr, settings, start);
}

// Acts only on a message with wParam 0 while a player exists. EndPlayer clears m_player, so a
// repeated message is ignored.
LRESULT CFullScreenPlay::OnSlideshowEnd(WPARAM wParam, LPARAM) {
  if (!m_player || wParam != 0) return 0;
  EndPlayer();
  FocusAfterShow(m_frame);
  m_bPlaying = false;
  ForgetFiles();
  return 0;
}

}  // namespace slideshowui
