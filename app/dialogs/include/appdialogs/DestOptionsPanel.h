#pragma once
// The naming and destination panel that batch commands embed in their own
// dialogs: three mode radios, a prefix and a suffix, a
// destination folder with a browse button, and two check boxes. The host
// places it, hands it a DESTOPTIONS record, and asks for the record back
// when the user confirms; the panel refuses with a message and the focus
// back on the offending field, or creates a missing folder after asking.

#include <functional>
#include <memory>
#include <string>

#include <wx/panel.h>

#include "appcommon/DestOptions.h"
#include "platform/ui/MessageTarget.h"
#include "platform/uiframe/CmdTarget.h"
#include "platform/uiframe/DialogControls.h"

// Panel rectangle, then whether the first radio, the second group (radio,
// names, folder, check boxes) and the third radio are shown.
struct DESTPLACEMENT {
  int left = 0, top = 0, right = 0, bottom = 0;
  int bShowFirst = 1;
  int bShowSecond = 1;
  int bShowThird = 1;
};

class CDestOptionsPanel : public wxPanel,
                          public CCmdTarget,
                          public CDialogControls,
                          public platform::ui::MessageTarget {
 public:
  // Answers 1 with the chosen folder, 0 when cancelled, -1 when no folder
  // browser is available; `start` is the folder to start in.
  using BrowseProc = std::function<int(const std::string& start, std::string& chosen)>;

  // Makes the child panel at once inside `parent` (the destination options
  // page of the process's resource library, or of `lib`).
  explicit CDestOptionsPanel(wxWindow* parent, HINSTANCE lib = nullptr);
  ~CDestOptionsPanel() override;
  using wxPanel::Layout;

  bool IsCreated() const { return m_bInitialized; }
  void SetPlacement(const DESTPLACEMENT& placement);
  void SetOptions(const DESTOPTIONS& options);
  // 0 when refused (the record is untouched), else fills it and answers 1.
  BOOL GetOptions(DESTOPTIONS& options);

  // Where the checks look (the file system manager by default).
  void SetEnvironment(std::unique_ptr<appcommon::IDestEnvironment> env);
  // The folder browser (a directory chooser by default) and the folder it
  // starts in (the combo's folder by default; the program gives the
  // browser's shown folder).
  void SetBrowseProc(BrowseProc proc) { m_browse = std::move(proc); }
  void SetStartFolderProc(std::function<std::string()> proc) { m_startFolder = std::move(proc); }

  void OnBrowse();

 protected:
  wxWindow* DlgWindow() const override { return const_cast<CDestOptionsPanel*>(this); }

 private:
  int ModeFromRadios();
  void ShowOptions();
  void EnableControls();
  void Layout(bool hideOnly);
  void FocusAndSelect(int id);

  DESTOPTIONS m_options;
  DESTPLACEMENT m_placement;
  bool m_bInitialized = false;
  std::unique_ptr<appcommon::IDestEnvironment> m_env;
  BrowseProc m_browse;
  std::function<std::string()> m_startFolder;
};
