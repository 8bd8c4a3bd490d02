/*
 * Passes the walk's progress calls on to a CProgressDlg that exists only between Begin and End.
 * Outside that span the other calls do nothing, and IsCancelled answers false.
 */
#include "res/Vmb_Res.h"
#include "vfscatalogui/CatalogWalkProgress.h"

#include "appdialogs/ProgressDlg.h"
#include "vfscatalogui/CatalogTexts.h"

namespace {
constexpr UINT kProgressDialog = res::Vmb_Res::dialog::CopyingDialog;
constexpr int kProgressBar = res::Vmb_Res::CopyingDialog::ProgressBar,
              kFolderText = res::Vmb_Res::CopyingDialog::ItemText;
constexpr int kPercentText = res::Vmb_Res::CopyingDialog::PercentText;

}  // namespace

CCatalogWalkProgress::CCatalogWalkProgress(wxWindow* parent) : m_parent(parent) {}

// Defined here because the header only declares CProgressDlg, and unique_ptr needs the full type
// to delete it.
CCatalogWalkProgress::~CCatalogWalkProgress() = default;

// On failure no half-made dialog is kept, and false tells the walk to add nothing.
bool CCatalogWalkProgress::Begin(int total) {
  m_dlg = std::make_unique<CProgressDlg>(kProgressDialog, m_parent);
  if (!m_dlg->Create(kProgressDialog, m_parent, kProgressBar, kPercentText)) {
    m_dlg.reset();
    return false;
  }
  m_dlg->SetRange(0, total, nullptr);
  m_dlg->SetTitle(wxString::FromUTF8(CatalogText(IDS_CATALOG_WALK_CAPTION)));
  m_dlg->Show();
  return true;
}

void CCatalogWalkProgress::ShowFolder(const std::string& path) {
  if (m_dlg) m_dlg->SetItemText(kFolderText, path.c_str());
}

void CCatalogWalkProgress::Step() {
  if (m_dlg) m_dlg->Step(1);
}

bool CCatalogWalkProgress::IsCancelled() { return m_dlg && m_dlg->IsCancelled(); }

// A second End finds no dialog and does no harm.
void CCatalogWalkProgress::End() {
  if (m_dlg) m_dlg->DestroyWindow();
  m_dlg.reset();
}
