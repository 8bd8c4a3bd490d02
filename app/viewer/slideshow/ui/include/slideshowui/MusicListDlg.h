#pragma once
// The music list of one music section: its files in play order in the list,
// moved up and down or removed. On OK the caller stores
// the edited lists back (CMusicListEdit::StoreInto).

#include "platform/uiframe/Dialog.h"
#include "res/Vmb_Res.h"
#include "slideshow/MusicListEdit.h"

class CMusicListDlg : public CDialog {
 public:
  static constexpr UINT IDD = res::Vmb_Res::dialog::MusicListDialog;
  static constexpr int kList = res::Vmb_Res::MusicListDialog::List;
  static constexpr int kUp = res::Vmb_Res::MusicListDialog::Up;
  static constexpr int kDown = res::Vmb_Res::MusicListDialog::Down;
  static constexpr int kRemove = res::Vmb_Res::MusicListDialog::Remove;

  explicit CMusicListDlg(const slideshow::MUSICSECTION& section, wxWindow* parent = nullptr);

  BOOL OnInitDialog() override;
  const slideshow::CMusicListEdit& Edit() const { return m_edit; }

 private:
  void Refill();
  void UpdateButtons();
  void OnSelChange();
  void OnUp();
  void OnDown();
  void OnRemove();

  slideshow::CMusicListEdit m_edit;
};
