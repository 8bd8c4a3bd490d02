#pragma once
// The find page of the left tab pane: where to look (folders, the album or
// the disc catalog, a look-in folder with its history, subfolders or not)
// and three pages of criteria (name and ranks, description words, dates).
// Find starts the search source with the query the pane's model builds;
// Stop asks it to stop. While a search runs only Stop is enabled: the main
// window calls EnableControls on the source's start and end reports. The
// pane is thin over CFindPaneModel, which also keeps its settings.

#include <functional>
#include <string>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/datectrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

#include "search/FindPaneModel.h"

class CVfsSearchSource;

struct FindPaneHost {
  // The search source, null when there is none.
  std::function<CVfsSearchSource*()> search;
  // The main window's busy bracket (pauses the thumbnail loader).
  std::function<void()> beginBusy, endBusy;
  // The first roots of the album and the disc catalog ("" without one).
  std::function<std::string()> albumRoot, catalogRoot;
  // The folder shown now: the look-in folder when none was given.
  std::function<std::string()> currentFolder;
  // Chooses a folder for mode 0 from `start`; false when cancelled. A
  // folder dialog when not set.
  std::function<bool(std::string& folder)> chooseFolder;
};

class CFindDialog : public wxPanel {
 public:
  // Control ids of the pane and its pages, which are built in code (no
  // resource table names them).
  static constexpr int kTabs = 721;
  static constexpr int kLookIn = 671;
  static constexpr int kSubfolders = 521;
  static constexpr int kBrowse = 585;
  static constexpr int kFind = 581;
  static constexpr int kStop = 582;
  static constexpr int kLabel = 602;
  static constexpr int kModeFolders = 586;
  static constexpr int kModeAlbum = 587;
  static constexpr int kModeCatalog = 588;

  CFindDialog(wxWindow* parent, FindPaneHost host);
  ~CFindDialog() override;

  CFindPaneModel& Model() { return m_model; }
  // Shows page 0-2.
  void SelectPage(int page);
  // 0 while a search runs, 1 otherwise.
  void EnableControls(bool enable);
  void SetSearchMode(int mode);
  void ChooseLookIn();
  void StartSearch();
  void StopSearch();

  // The values of the controls into the model and back.
  void ReadControls();
  void WriteControls();

  wxComboBox* LookInCombo() const { return m_lookIn; }
  wxComboBox* FileNameCombo() const { return m_fileName; }
  wxComboBox* DescriptionCombo() const { return m_description; }
  wxChoice* DateBasisChoice() const { return m_basis; }
  wxNotebook* Tabs() const { return m_tabs; }

 private:
  void ApplyEnabling();
  void UpdateSearchFolder();
  wxWindow* MakePage1(wxWindow* parent);
  wxWindow* MakePage2(wxWindow* parent);
  wxWindow* MakePage3(wxWindow* parent);

  FindPaneHost m_host;
  CFindPaneModel m_model;
  wxBitmapToggleButton* m_modes[3] = {};
  wxStaticText* m_label = nullptr;
  wxComboBox* m_lookIn = nullptr;
  wxButton* m_browse = nullptr;
  wxCheckBox* m_subfolders = nullptr;
  wxNotebook* m_tabs = nullptr;
  wxWindow* m_pages[3] = {};
  wxButton* m_find = nullptr;
  wxButton* m_stop = nullptr;
  // Page 1.
  wxComboBox* m_fileName = nullptr;
  wxRadioButton* m_everyFile = nullptr;
  wxRadioButton* m_rankedOnly = nullptr;
  wxCheckBox* m_ranks[4] = {};
  wxCheckBox* m_zip = nullptr;
  wxStaticText* m_rankLabel = nullptr;
  // Page 2.
  wxComboBox* m_description = nullptr;
  wxRadioButton* m_anyWord = nullptr;
  wxRadioButton* m_allWords = nullptr;
  wxCheckBox* m_matchCase = nullptr;
  wxCheckBox* m_partial = nullptr;
  // Page 3.
  wxChoice* m_basis = nullptr;
  wxRadioButton* m_between = nullptr;
  wxRadioButton* m_during = nullptr;
  wxDatePickerCtrl* m_from = nullptr;
  wxDatePickerCtrl* m_to = nullptr;
  wxSpinCtrl* m_count = nullptr;
  wxChoice* m_unit = nullptr;
  wxStaticText* m_dateLabel = nullptr;
};
