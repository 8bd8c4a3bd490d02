#include "cardwizui/CameraTypeDlg.h"

#include <wx/choice.h>

#include "cardwiz/CameraSettings.h"
#include "cardwiz/CardwizTexts.h"

namespace {
constexpr UINT kTypeCameraTypeTemplate = 1009;
constexpr int kTypeProfiles = 1086;
}  // namespace

CCameraTypeDlg::CCameraTypeDlg(wxWindow* parent) : CDialog(kTypeCameraTypeTemplate, parent, cardwiz::ResourceInstance()) {
  OnControl(kTypeProfiles, CBN_SELCHANGE, [this] { TakeChosen(); });
  OnCommand(kSourceLink, [this] { EndDialog(kSourceLink); });
}

BOOL CCameraTypeDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  auto* list = dynamic_cast<wxChoice*>(GetDlgItem(kTypeProfiles));
  if (!list) return TRUE;
  list->Clear();
  const auto& profiles = cardwiz::CameraProfileList();
  for (size_t i = 0; i < profiles.size(); ++i) {
    list->Append(wxString::FromUTF8(profiles[i]->displayName));
    if (profiles[i]->cameraType == cameraType) {
      list->SetSelection(static_cast<int>(i));
      profileIndex = static_cast<int>(i);
      bitmapFile = profiles[i]->bitmapFile;
    }
  }
  return TRUE;
}

void CCameraTypeDlg::TakeChosen() {
  auto* list = dynamic_cast<wxChoice*>(GetDlgItem(kTypeProfiles));
  const auto& profiles = cardwiz::CameraProfileList();
  const int chosen = list ? list->GetSelection() : -1;
  if (chosen < 0 || static_cast<size_t>(chosen) >= profiles.size()) return;
  profileIndex = chosen;
  cameraType = profiles[static_cast<size_t>(chosen)]->cameraType;
  bitmapFile = profiles[static_cast<size_t>(chosen)]->bitmapFile;
}
