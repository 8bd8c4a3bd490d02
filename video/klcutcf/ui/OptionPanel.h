#pragma once
// The top-left panel of the trim dialog: the edit page with the mark
// commands, the mode radios, the step length of the step buttons and the
// scene detection, and below it the total length of all clips.
#include <wx/panel.h>

class wxTextCtrl;

namespace klcutcf::ui {
class CuButtonEx;
class CuPageDlgBase;
class CuStaticEx;
class CuSpinButtonEx;
}

namespace klcutcf::ui {

class CCutDialog;

enum EditPageId {
  kIdEditPage = 5974,
  kIdStepSpin = 5982,
  kIdPageMarkIn = 5984,
  kIdPageMarkOut = 5985,
  kIdSceneDetect = 5986,
  kIdSceneOptions = 5987,
  kIdStepEdit = 6007,
  kIdMarkInButton = 6019,
  kIdMarkOutButton = 6020,
  kIdNormalMode = 6021,
  kIdCutOutMode = 6022,
  kIdTotalLength = 6032,
};

constexpr int kDefaultStep = 25;

class CuOptionPanel : public wxPanel {
 public:
  CuOptionPanel(CCutDialog& dialog, const wxRect& rect);
  void Command(int id);
  void UpdateTotalLength();
  // Seconds the step buttons move.
  int GetStep() const { return m_step; }
  // The scanning look: the scene button reads as a stop, everything else
  // waits.
  void SetScanning(bool on);
  void SetDisabled(bool on);
  CuPageDlgBase* EditPage() const { return m_page; }
  void EnableNormalMode(bool enable);
  void EnableCutOutMode(bool enable);

 private:
  void OnStepChanged();
  CCutDialog& m_dialog;
  CuPageDlgBase* m_page = nullptr;
  CuButtonEx* m_markIn = nullptr;
  CuButtonEx* m_markOut = nullptr;
  CuButtonEx* m_normal = nullptr;
  CuButtonEx* m_cutOut = nullptr;
  wxTextCtrl* m_stepEdit = nullptr;
  CuSpinButtonEx* m_spin = nullptr;
  CuButtonEx* m_scene = nullptr;
  CuButtonEx* m_sceneOptions = nullptr;
  CuStaticEx* m_total = nullptr;
  CuStaticEx* m_stepLabel = nullptr;
  CuStaticEx* m_modeLabel = nullptr;
  int m_step = kDefaultStep;
  bool m_scanning = false;
  bool m_disabled = false;
  bool m_checking = false;
};

}  // namespace klcutcf::ui
