/*
 * Edits where thumbnails are cached and how much space they may take, then passes the result to
 * the folder model through the page services. The check boxes decide which fields are enabled and
 * which of them validation looks at. Settings reach the record only on apply, whereas emptying the
 * cache and clearing the history happen as soon as the user confirms.
 */
#include "prefs/CachePage.h"

#include <unistd.h>

#include <memory>

#include "PageSupport.h"
#include "platform/MessageBoxCodes.h"
#include "prefs/PageServices.h"
#include "res/Vmb_Res.h"
#include "vfs/VfsManager.h"

namespace prefs {

namespace {

enum : int {
  kCentral = res::Vmb_Res::CachePage::Central,
  kBeside = res::Vmb_Res::CachePage::Beside,
  kSave = res::Vmb_Res::CachePage::Save,
  kNoLimit = res::Vmb_Res::CachePage::NoSizeLimitCheck,
  kSize = res::Vmb_Res::CachePage::Size,
  kCacheFolder = res::Vmb_Res::CachePage::Folder,
  kBrowseCache = res::Vmb_Res::CachePage::BrowseCache,
  kEmpty = res::Vmb_Res::CachePage::Empty,
  kClearHistory = res::Vmb_Res::CachePage::ClearHistory,
};
constexpr int kCompanions[] = {res::Vmb_Res::CachePage::FolderLabel, res::Vmb_Res::CachePage::SizeLimitLabel,
                               res::Vmb_Res::CachePage::KBLabel, res::Vmb_Res::CachePage::FolderHoldsThumbnailsLabel};
constexpr UINT kIdsBadCacheSize = res::Vmb_Res::text::BadCacheSize;
constexpr UINT kIdsNoCacheFolder = res::Vmb_Res::text::NoCacheFolder;
constexpr UINT kIdsEmptyCache = res::Vmb_Res::text::EmptyCache;
constexpr UINT kIdsClearHistory = res::Vmb_Res::text::ClearHistory;
constexpr UINT kIdsReadOnly = res::Vmb_Res::text::ReadOnly;

}  // namespace

// The size field and its two labels need both `enable` and an unticked kNoLimit; the other fields
// follow `enable` alone.
void CCachePage::EnableFolderFields(bool enable) {
  auto& c = m_controls;
  c.Enable(kNoLimit, enable);
  c.Enable(kSize, enable && !c.IsChecked(kNoLimit));
  c.Enable(kCacheFolder, enable);
  c.Enable(kBrowseCache, enable);
  for (int id : kCompanions)
    c.Enable(id,
             enable && !((id == res::Vmb_Res::CachePage::SizeLimitLabel || id == res::Vmb_Res::CachePage::KBLabel) &&
                         c.IsChecked(kNoLimit)));
}

// Works from the check marks on the page, not from the record, so it must run after they are set.
// kSave gates the two places, and the folder fields also need kCentral.
void CCachePage::UpdateEnabling() {
  const bool on = m_controls.IsChecked(kSave);
  m_controls.Enable(kCentral, on);
  m_controls.Enable(kBeside, on);
  EnableFolderFields(on && m_controls.IsChecked(kCentral));
}

void CCachePage::Open() {
  auto& c = m_controls;
  const auto& p = m_prefs;
  c.SetCheck(kSave, p.SaveCache != 0);
  c.SetCheck(kNoLimit, p.NoCacheLimit != 0);
  c.SetCheck(kCentral, p.SameFolder == 0);
  c.SetCheck(kBeside, p.SameFolder != 0);
  // Eight characters are just enough for kMaxCacheSize, 99999999.
  c.LimitText(kSize, 8);
  c.SetText(kSize, std::to_string(p.CacheSize));
  c.LimitText(kCacheFolder, MAX_PATH - 1);
  c.SetText(kCacheFolder, p.GetCacheFolder());
  UpdateEnabling();
}

void CCachePage::Command(int id, UINT code) {
  if (code != kCodeClicked) return;
  auto& c = m_controls;
  const auto& services = GetPageServices();
  switch (id) {
    case kCentral:
    case kBeside:
    case kSave:
    case kNoLimit:
      UpdateEnabling();
      break;
    case kBrowseCache: {
      std::string chosen;
      // Browsing starts at the folder in the record, even if the field holds other text; the field
      // changes only when a folder was chosen.
      if (BrowseForFolder(c.Handle(), m_prefs.GetCacheFolder(), chosen)) c.SetText(kCacheFolder, chosen);
      break;
    }
    case kEmpty:
      // The hook may be empty, in which case answering Yes does nothing.
      if (c.Message(kIdsEmptyCache, MB_YESNO | MB_ICONQUESTION, detail::Text(kIdsEmptyCache)) == IDYES &&
          services.clearCache)
        services.clearCache();
      break;
    case kClearHistory:
      if (c.Message(kIdsClearHistory, MB_YESNO | MB_ICONQUESTION, detail::Text(kIdsClearHistory)) == IDYES &&
          services.clearHistory)
        services.clearHistory();
      break;
    default:
      break;
  }
}

int CCachePage::Validate() {
  auto& c = m_controls;
  // With saving off or the cache beside the pictures, folder and size are not used, so bad text
  // there must not block the dialog.
  if (!c.IsChecked(kSave) || !c.IsChecked(kCentral)) return 0;
  int size = 0;
  if (!detail::ParseNumberIn(c.GetText(kSize), 1, kMaxCacheSize, size))
    return Refuse(kSize, kIdsBadCacheSize, MB_OK | MB_ICONEXCLAMATION, detail::Text(kIdsBadCacheSize));
  const std::string folder = c.GetText(kCacheFolder);
  CVfsManager& vfs = CVfsManager::Instance();
  // A missing folder is created during validation and stays even if a later check refuses the
  // page. The length test leaves room for the terminating null in the MAX_PATH buffer that Apply
  // fills.
  if (folder.empty() || folder.size() >= MAX_PATH || (!vfs.IsFolder(folder) && !vfs.CreateDirectory(folder)))
    return Refuse(kCacheFolder, kIdsNoCacheFolder, MB_OK | MB_ICONEXCLAMATION, detail::Text(kIdsNoCacheFolder, {folder}));
  // Adding files to a folder takes search permission as well as write permission.
  if (access(folder.c_str(), W_OK | X_OK) != 0)
    return Refuse(kCacheFolder, kIdsReadOnly, MB_OK | MB_ICONEXCLAMATION, detail::Text(kIdsReadOnly));
  return 0;
}

void CCachePage::Apply() {
  auto& c = m_controls;
  auto& p = m_prefs;
  const auto& services = GetPageServices();
  p.SaveCache = c.IsChecked(kSave) ? 1 : 0;
  if (p.SaveCache) {
    // An existing buffer is overwritten in place, so whoever shares this pointer sees the new path
    // too.
    if (!p.CacheFolder) p.CacheFolder = std::make_shared<char[]>(MAX_PATH);
    detail::CopyText(p.CacheFolder.get(), MAX_PATH, c.GetText(kCacheFolder));
    // A size the page did not check (the cache beside the pictures) keeps
    // the stored one.
    int size = 0;
    if (detail::ParseNumberIn(c.GetText(kSize), 1, kMaxCacheSize, size)) p.CacheSize = size;
  }
  // Called outside the block above because the folder model must also hear that caching was turned
  // off.
  if (services.enableCache) services.enableCache(p.SaveCache);
  p.NoCacheLimit = c.IsChecked(kNoLimit) ? 1 : 0;
  // The folder model takes the place the user chose now.
  p.SameFolder = c.IsChecked(kBeside) ? 1 : 0;
  if (p.SaveCache) {
    if (services.setCacheFolder) services.setCacheFolder(p.GetCacheFolder(), p.SameFolder);
    // A ticked kNoLimit sends -1, while the size stays in the record for later; otherwise a
    // CacheSize of 5000 is sent as 5000 KB.
    if (services.setCacheLimit) services.setCacheLimit(p.NoCacheLimit ? -1 : p.CacheSize);
  }
}

}  // namespace prefs
