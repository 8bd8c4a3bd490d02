#pragma once
// The wizard's last page: the burner and its options, the disc space a run
// needs and the run's progress. It keeps the settings the first page
// chose, the burn engine's objects, the disc project, the work area and
// the run, and fills the project with the slideshow before a compile.

#include <memory>
#include <string>

#include "SlideLibrary.h"
#include "WizardControls.h"
#include "burnhub/BurnSources.h"
#include "burnhub/CBurnCallback.h"
#include "burnhub/CBurnDevUIParam.h"
#include "burnhub/CBurningDeviceMgr.h"
#include "burnhub/CXBurnFactory.h"
#include "discplan/DiscContent.h"
#include "pcdisc/PCDiscSource.h"
#include "platform/uiframe/PropertySheet.h"
#include "vmbwvcd/BurnhubBurner.h"
#include "vmbwvcd/WorkArea.h"
#include "vmbwvcd/WvcdCompilers.h"
#include "vmbwvcd/WvcdRun.h"
#include "vmbwvcd/WvcdServices.h"
#include "wvcd/WizardSettings.h"

namespace wvcd {

class CWvcdFinish : public CPropertyPage,
                    public burnhub::CBurnDevUIParam,
                    public vmbwvcd::IExtraFilesCallBack,
                    public vmbwvcd::IWvcdPage {
 public:
  CWvcdFinish();
  ~CWvcdFinish() override;

  // The wizard's request: 1 video disc, 0 PC disc; the slideshow package.
  void SetRequest(int kind, const std::string& package);
  int Kind() const { return m_kind; }

  // The settings the first page shows and hands back.
  WizardSettings& Settings() { return m_settings; }
  const std::string& GetVolumeLabel() const { return m_settings.volume; }
  const std::string& GetTempFolder() const { return m_settings.workRoot; }
  void SetDiscSettings(int discKind, int tvSystem, const std::string& label, const std::string& workRoot, int archive,
                       int joliet);
  void SetVolumeLabel(const std::string& label) { m_settings.volume = FirstCharacters(label, kMaxVolumeLabel); }
  void SetTempFolder(const std::string& folder) { m_settings.workRoot = folder; }
  int m_autorun = 1;  // PC disc only; not kept
  void InvalidateSizeEstimate();

  // Start/Stop (the sheet's Next while this page is shown) and abort.
  void StartStop();
  void Abort();
  bool IsBusy() const;
  // A volume arrived or went.
  void OnDeviceChange(WPARAM event);

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  LRESULT OnWizardBack() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  HRESULT AddExtraFiles(kdvdrec::IKdvdFileFolder* root, LONG unused1, LONG unused2) override;

  // The stills test of a package: it loads, its show is not of the video
  // kind and none of its slides is a video clip.
  static bool IsStillsShow(const std::string& package);
  // What the first page says the wizard was given: how many pictures,
  // videos and sounds the package holds.
  std::string SlideCountText() const;

 private:
  // IWvcdPage
  std::string Text(UINT id, std::initializer_list<std::string_view> args) override;
  std::string EngineText(UINT id) override;
  void SetControlText(int control, const std::string& text) override;
  std::string GetControlText(int control) override;
  void SetProgress(int control, int position) override;
  void SetProgressRange(int control, int low, int high) override;
  void EnableControl(int control, bool enable) override;
  void CheckControl(int control, bool check) override;
  void ClearList(int control) override;
  int AddListItem(int control, const std::string& text, LONG data) override;
  void SelectListItem(int control, int index) override;
  int SelectedListItem(int control) override;
  LONG ListItemData(int control, int index) override;
  void SetNext(const std::string& text, bool enabled) override;
  void ApplyControlState(vmbwvcd::WvcdControlState state, bool fromEngine) override;
  bool IsPageVisible() override;
  void SetWaitCursor(bool on) override;
  int MessageBox(const std::string& text, UINT style) override;
  void PostNotify(WPARAM type, LPARAM value) override;
  void ShowEngineNotify(WPARAM type, LPARAM value) override;
  void FillProject() override;
  void PCDiscSize(uint64_t& bytes, uint64_t& files) override;
  bool ConfirmPCDisc() override;
  bool BuildPCDisc() override;
  std::string AskImageFile(bool cdImage, const std::string& name) override;

  void PushSettings();
  void SheetButton(int id, bool enable, const char* text = nullptr, bool show = true);
  void ToggleParam(int control);

  int m_kind = 1;
  std::string m_package;
  WizardSettings m_settings;
  bool m_stillsOnly = true;
  std::string m_savedNext;
  bool m_shown = false;

  burnhub::CBurningDeviceMgr m_devices;
  burnhub::CDirectBurnSource m_directSource;
  burnhub::CDiscImageSource m_imageSource;
  burnhub::CBurnCallback m_callback;
  burnhub::CXBurnFactory m_factory;
  vmbwvcd::CWvcdWorkArea m_work;
  discplan::IKXContentCenterEdit* m_center = nullptr;
  pcdisc::CPCDiscSource m_pcSource;
  vmbwvcd::CBurnhubBurner m_burner;
  CWizardSlideLibrary m_slides;
  std::unique_ptr<vmbwvcd::CWvcdRun> m_run;
  CAutoWidthComboBox* m_deviceList = nullptr;
};

}  // namespace wvcd
