/*
 * Drives the preview panels from the item in focus. ShowItem picks the panel kind, switches panels
 * when the kind changes, obtains the real local file through Materialize and then hands the path
 * over through ReloadPanel. m_kind is the kind now shown, while m_current outlives a clear and
 * remembers the last panel used. A real path is held only while the current panel has a non-empty
 * one, and ReleaseMaterialized gives it back.
 */
#include "preview/PreviewPaneModel.h"

#include <sys/stat.h>

#include <atomic>
#include <cstring>

#include "appcore/FileKinds.h"
#include "platform/FileTimeEpoch.h"

namespace preview {

namespace {
// Shared by all models in the process, hence atomic.
std::atomic<int> g_materialized{0};
constexpr int kAllPanels[] = {kPanelImage, kPanelAudio, kPanelVideo, kPanelOtherFile, kPanelSlideshow};
}  // namespace

int CPreviewPaneModel::MaterializedCount() { return g_materialized.load(); }

CPreviewPaneModel::CPreviewPaneModel(IPreviewPanels& panels, RealPaths real, PlaysFileFn plays)
    : m_panels(panels), m_real(std::move(real)), m_plays(std::move(plays)) {}

// Releasing asks the panels for their path, so they must outlive the model.
CPreviewPaneModel::~CPreviewPaneModel() { ReleaseMaterialized(); }

void CPreviewPaneModel::ClearAll() {
  for (int kind : kAllPanels) {
    if (!m_panels.Exists(kind)) continue;
    m_panels.SetFile(kind, nullptr);
    m_panels.Show(kind, false);
  }
}

void CPreviewPaneModel::ShowItem(const BROWSERITEM* item, const std::string& folder, bool show,
                                 bool onlyIfChanged) {
  if (PreviewClears(item, show)) {
    // The release depends on m_shown and m_path, so it must run before both are reset.
    ReleaseMaterialized();
    m_shown = false;
    m_path.clear();
    ClearAll();
    m_kind = kPanelNone;
    return;
  }
  const std::string path = PreviewItemPath(*item, folder);
  if (m_shown) {
    if (onlyIfChanged && SameShownItem(m_item, m_path, *item, path)) return;
    // The old path is given back while m_path still names it and m_current is still its panel.
    ReleaseMaterialized();
  }
  m_path = path;
  m_item = *item;
  m_item.thumb.Release();  // the shown record needs only the thumbnail's count
  m_shown = true;

  const int kind = PickPanelKind(item, path, m_plays);
  if (kind != m_kind) {
    // After a clear m_kind is none but m_current still names the last panel. If the new item needs
    // that same panel, it is shown again without being emptied first.
    if (m_current != kind && m_current != kPanelNone && m_panels.Exists(m_current)) {
      m_panels.SetFile(m_current, nullptr);
      m_panels.Show(m_current, false);
    }
    // Panels are created when first needed and reused from then on.
    if (!m_panels.Exists(kind) && !m_panels.Create(kind)) {
      // Nothing can show the item: the pane stays empty.
      m_shown = false;
      m_path.clear();
      m_kind = kPanelNone;
      return;
    }
    m_panels.Show(kind, true);
    m_current = kind;
    m_kind = kind;
    m_panels.Fit(kind);
  }
  // Materialize must come first: if it fails it resets m_shown, and ReloadPanel then hands over
  // null instead of the path.
  Materialize();
  ReloadPanel();
}

void CPreviewPaneModel::Materialize() {
  if (!m_shown || m_current == kPanelNone) return;
  std::string real;
  if (m_real.get && m_real.get(m_path, real)) {
    m_panels.SetRealPath(m_current, real);
    ++g_materialized;
  } else {
    m_shown = false;
  }
}

void CPreviewPaneModel::ReleaseMaterialized() {
  if (!m_shown || m_current == kPanelNone || !m_panels.Exists(m_current)) return;
  // A non-empty real path marks that a release is due. It is emptied below, so a second call
  // neither releases again nor lowers the count twice.
  if (m_panels.RealPath(m_current).empty()) return;
  if (m_real.release) m_real.release(m_path);
  --g_materialized;
  // The released copy may go at once: the panel never keeps its path.
  m_panels.SetRealPath(m_current, std::string());
}

void CPreviewPaneModel::Clear() {
  ClearAll();
  // Must precede the reset of m_shown, without which the release would return early and keep the
  // count raised.
  ReleaseMaterialized();
  m_shown = false;
  m_path.clear();
  m_kind = kPanelNone;
}

void CPreviewPaneModel::ReloadPanel() {
  if (m_current == kPanelNone || !m_panels.Exists(m_current)) return;
  m_panels.SetFile(m_current, m_shown ? m_path.c_str() : nullptr);
  m_panels.Show(m_current, true);
}

}  // namespace preview

namespace preview {

bool MakePreviewItem(const std::string& path, BROWSERITEM* item) {
  struct stat st {};
  // On failure the caller's record is left untouched.
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  InitBrowserItem(item);
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const size_t slash = trimmed.find_last_of('/');
  const std::string name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
  std::strncpy(item->szName, name.c_str(), sizeof item->szName - 1);
  DWORD flags = 0;
  item->nKind = S_ISDIR(st.st_mode) ? BI_KIND_FOLDER : appcore::GetFileTypeEx(trimmed.c_str(), &flags);
  if (item->nKind == 0) item->nKind = BI_KIND_OTHER;
  item->dwFlags = flags;
  // A FILETIME counts 100-nanosecond ticks from 1601, so the Unix seconds are shifted before
  // scaling. Half a second, 500000000 ns, adds 5000000 ticks.
  const uint64_t ticks = (static_cast<uint64_t>(st.st_mtim.tv_sec) + platform::kUnixEpochSeconds) *
                             platform::kFileTimeTicksPerSecond +
                         static_cast<uint64_t>(st.st_mtim.tv_nsec) / 100;
  item->ftModified.dwLowDateTime = static_cast<DWORD>(ticks);
  item->ftModified.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  item->nSizeLow = static_cast<DWORD>(st.st_size);
  // The size is split in two 32-bit halves: 5368709120 bytes give high 1 and low 1073741824.
  item->nSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_size) >> 32);
  return true;
}

}  // namespace preview
