/*
 * Shows a catalogued disc's record at once and its file counts as they come in. OnInitDialog fills
 * the fixed fields from m_volume, then starts a CDiscCounter whose reports are posted to the UI
 * thread and shown by ShowCounts. OK, Cancel and the destructor all go through StopCounting. The
 * shared flag m_alive guards reports that are still queued when the dialog goes.
 */
#include <ctime>

#include <wx/app.h>

#include "appcore/AppResources.h"
#include "files/PathUtils.h"
#include "platform/Files.h"
#include "platform/ui/Messages.h"
#include "vfs/VfsManager.h"
#include "vfs/VfsPath.h"
#include "res/Vmb_Res.h"
#include "vfscatalog/VfsCatalogSource.h"
#include "vfscatalogui/CatalogDialogs.h"
#include "vfscatalogui/CatalogTexts.h"

namespace {

// How long the dialog waits for the counting thread before it goes anyway.
constexpr auto kStopSlice = std::chrono::milliseconds(100);
constexpr auto kStopLimit = std::chrono::milliseconds(5000);

// Each unit keeps its built-in text unless the resources hold a string for it.
files::SizeUnits Units() {
  files::SizeUnits units;
  for (auto [id, text] : {std::pair{25009u, &units.bytes}, std::pair{25010u, &units.kilo}, std::pair{25011u, &units.mega}}) {
    std::string loaded = appcore::LoadAppString(id);
    if (!loaded.empty()) *text = loaded;
  }
  return units;
}

// The moment in local time: the long date, a blank, the time.
std::string LocalDateTime(uint64_t fileTime) {
  const FILETIME ft{static_cast<DWORD>(fileTime & 0xFFFFFFFFu), static_cast<DWORD>(fileTime >> 32)};
  const time_t t = static_cast<time_t>(platform::UnixNanosecondsFromFileTime(ft) / 1000000000);
  std::tm local{};
  if (!localtime_r(&t, &local)) return {};
  char date[128], clock[128];
  // strftime returns 0 when the text does not fit, and the buffer is then undefined; building the
  // strings from the returned lengths makes such a part empty.
  const size_t n = std::strftime(date, sizeof date, "%A, %d %B %Y", &local);
  const size_t m = std::strftime(clock, sizeof clock, "%X", &local);
  return std::string(date, n) + " " + std::string(clock, m);
}

// The record's fields have a fixed size, so reading stops at the field's end even when no
// terminator is found.
std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

}  // namespace

CCatalogDiscPropDlg::CCatalogDiscPropDlg(wxWindow* parent, CVfsManager& vfs, CVfsCatalogSource* catalog)
    : CDialog(IDD, parent), m_vfs(vfs), m_catalog(catalog) {}

// The flag goes down before StopCounting, because that call runs pending events and a queued
// report must not reach controls of a dialog being destroyed.
CCatalogDiscPropDlg::~CCatalogDiscPropDlg() {
  *m_alive = false;
  StopCounting();
}

INT_PTR CCatalogDiscPropDlg::DoModal(const std::string& discPath) {
  m_discPath = discPath;
  while (m_discPath.size() > 1 && m_discPath.back() == kVfsSeparator) m_discPath.pop_back();
  return CDialog::DoModal();
}

BOOL CCatalogDiscPropDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const std::string name = Field(m_volume.CatalogName, sizeof m_volume.CatalogName);
  SetDlgItemText(res::Vmb_Res::DiscPropertiesDialog::Name, name.c_str());
  SetTitle(wxString::FromUTF8(FormatCatalogText(IDS_CATALOG_PROPERTIES, {name})));
  SetDlgItemText(res::Vmb_Res::DiscPropertiesDialog::CatalogTime, LocalDateTime(m_volume.CatalogTime).c_str());
  char serial[16];
  // Eight digits without a dash, unlike SerialText: 0x26122026 reads "26122026" here and
  // "2612-2026" there.
  std::snprintf(serial, sizeof serial, "%08X", static_cast<unsigned>(m_volume.SerialNumber));
  SetDlgItemText(res::Vmb_Res::DiscPropertiesDialog::Serial, serial);
  SetDlgItemText(res::Vmb_Res::DiscPropertiesDialog::VolumeLabel,
                 Field(m_volume.VolumeName, sizeof m_volume.VolumeName).c_str());
  // Shows zeros until the first report arrives.
  ShowCounts({});
  std::weak_ptr<bool> alive = m_alive;
  // The report is copied into the posted call, which may run after the counter's reference is
  // gone. The weak pointer is tested there, on the UI thread, before `this` is touched.
  m_counter = std::make_unique<CDiscCounter>(m_vfs, m_catalog, m_discPath, [this, alive](const DiscCounts& c) {
    platform::ui::PostToUiThread([this, alive, c] {
      if (auto a = alive.lock(); a && *a) ShowCounts(c);
    });
  });
  m_counter->Start();
  Fit();
  return TRUE;
}

void CCatalogDiscPropDlg::ShowCounts(const DiscCounts& counts) {
  m_shown = counts;
  const files::SizeUnits units = Units();
  SetDlgItemText(res::Vmb_Res::DiscPropertiesDialog::Files, std::to_string(counts.files).c_str());
  SetDlgItemText(res::Vmb_Res::DiscPropertiesDialog::FilesSize, files::FormatFileSize(counts.bytes, units).c_str());
  SetDlgItemText(res::Vmb_Res::DiscPropertiesDialog::Pictures, std::to_string(counts.pictures).c_str());
  SetDlgItemText(res::Vmb_Res::DiscPropertiesDialog::PicturesSize,
                 files::FormatFileSize(counts.pictureBytes, units).c_str());
  SetDlgItemText(res::Vmb_Res::DiscPropertiesDialog::ThumbnailsSize,
                 files::FormatFileSize(counts.thumbnailBytes, units).c_str());
}

// Later calls find no counter and return, so m_countStopped keeps the result of the one real wait.
void CCatalogDiscPropDlg::StopCounting() {
  if (!m_counter) return;
  m_counter->RequestStop();
  // Waits in slices, keeping this thread's queue moving; a thread that
  // does not end in time is left to finish on its own.
  m_countStopped = m_counter->Wait(kStopSlice, kStopLimit, [] {
    // Reports posted earlier may run inside this wait; after OK or Cancel they still update the
    // fields, since m_alive is still true.
    if (wxTheApp) wxTheApp->ProcessPendingEvents();
  });
  m_counter.reset();
}

void CCatalogDiscPropDlg::OnOK() {
  StopCounting();
  EndDialog(IDOK);
}

void CCatalogDiscPropDlg::OnCancel() {
  StopCounting();
  EndDialog(IDCANCEL);
}

// Only a path with exactly one part after the root is a disc: "Catalog/Archive/" passes,
// "Catalog/Archive/keep" gives -1.
INT_PTR ShowDiscProperties(wxWindow* parent, CVfsManager& vfs, CVfsCatalogSource& catalog, const std::string& discPath) {
  std::string rest;
  SplitVfsPath(discPath, nullptr, &rest);
  while (!rest.empty() && rest.back() == kVfsSeparator) rest.pop_back();
  if (rest.empty() || rest.find(kVfsSeparator) != std::string::npos) return -1;
  CCatalogDiscPropDlg dlg(parent, vfs, &catalog);
  // Must come before DoModal, as OnInitDialog reads m_volume.
  if (!catalog.GetVolumeInfo(rest, &dlg.m_volume)) return -1;
  return dlg.DoModal(discPath);
}
