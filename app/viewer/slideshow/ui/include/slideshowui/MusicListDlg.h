#pragma once
// The music list of one music section: its files in play order in list 701,
// moved up (581) and down (582) or removed (583). On OK the caller stores
// the edited lists back (CMusicListEdit::StoreInto).

#include "platform/uiframe/Dialog.h"
#include "slideshow/MusicListEdit.h"

class CMusicListDlg : public CDialog {
 public:
  static constexpr UINT IDD = 314;
  static constexpr int kList = 701;
  static constexpr int kUp = 581;
  static constexpr int kDown = 582;
  static constexpr int kRemove = 583;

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
