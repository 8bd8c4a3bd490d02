// The Custom Filter dialog: a 5 x 5 kernel with divisor, offset and invert,
// a symmetry aid that mirrors each typed weight and keeps the divisor at the
// kernel's sum, twelve sample kernels, and loading and saving of filter
// files. The preview renders on Test and when the whole kernel is replaced.

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include "EffectDialogs.h"
#include "Kl3dui/IconButton.h"
#include "VmbComm/FileDialogs.h"
#include "k32Comm/ErrorRecord.h"
#include "k32Comm/MessageBox.h"
#include "k32Fe/k32Fe.h"
#include "k32FeUI_s/CustomFilterModel.h"
#include "k32FeUI_s/EffectDialogModel.h"
#include "k32FeUI_s/FilterFiles.h"
#include "platform/uiframe/Dialog.h"
#include "res/k32FeUIRes.h"

namespace k32feui {

namespace {

// This index selects the Custom Filter effect in the calls to k32FeGetInfo, TextOf and
// StartEffectPreview, and the help topic is derived from it too.
constexpr int kCustomFilter = 4;
constexpr DWORD kHelpTopic = FE_HELP_BASE + kCustomFilter;
constexpr const char* kStyleboxTitle = "CustomFilter";

// Returns nothing for empty text, for text that is not wholly a number and for values beyond a
// million either way, so the cast to int cannot overflow. For example " 12 " gives 12, while "-"
// and "12a" give nothing. The narrower limit of 999 is applied later, in ReadControls.
std::optional<int> ReadSigned(const wxString& text) {
  long v = 0;
  wxString t = text;
  t.Trim(true).Trim(false);
  if (t.empty() || !t.ToLong(&v) || v < -1000000 || v > 1000000) return std::nullopt;
  return static_cast<int>(v);
}

class CCustomFilterDialog : public CDialog {
 public:
  CCustomFilterDialog(tagKPVIEWPARAM* record, wxWindow* parent)
      : CDialog(res::k32FeUIRes::dialog::CustomFilterDialog, parent, EffectResources()),
        m_record(record),
        m_title(TextOf(kCustomFilter).title) {
    // The caller's options seed the block when there are some; otherwise the effect library fills
    // in its defaults.
    if (record->pOptions) std::memcpy(&m_block, record->pOptions, sizeof m_block);
    else k32FeGetInfo(kCustomFilter, nullptr, &m_block, nullptr, nullptr, nullptr);
    ForgetPreviewed();
  }
  // The proxy was started with the address of m_block, so it is released here, before the members
  // and the base dialog are destroyed.
  ~CCustomFilterDialog() override { m_proxy.reset(); }
  CCustomFilterDialog(const CCustomFilterDialog&) = delete;
  CCustomFilterDialog& operator=(const CCustomFilterDialog&) = delete;

  BOOL OnInitDialog() override {
    SetTitle(wxString::FromUTF8(m_title));
    if (auto* list = Symmetry()) {
      const char* names[4] = {"No", "4-Way", "Horizontal", "Vertical"};
      // The order of the entries matters: the selected position is stored directly as the symmetry
      // value. Choosing another symmetry does not mirror the weights already shown; it takes
      // effect with the next weight typed or with Reset.
      for (int i = 0; i < 4; ++i) list->Append(wxString::FromUTF8(EffectString(UINT(FE_TEXT_SYMMETRY0 + i), names[i])));
      list->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) { m_symmetry = e.GetSelection(); });
    }
    m_guard = true;
    // This runs after the symmetry list is filled, because ShowBlock selects an entry in it.
    ShowBlock(m_block, false);
    for (int i = 0; i < K32FE_KERNEL_CELLS; ++i)
      if (wxTextCtrl* e = Cell(i)) {
        // Four characters are enough for "-999". They also let "9999" through, which ReadControls
        // then refuses.
        e->SetMaxLength(4);
        e->Bind(wxEVT_TEXT, [this, i](wxCommandEvent&) { OnCellTyped(i); });
      }
    m_guard = false;
    // Divisor and offset have no text handler, so a typed divisor stands until the next mirrored
    // weight recalculates it.
    if (auto* e = TextAt(IDC_CF_DIVISOR)) e->SetMaxLength(4);
    if (auto* e = TextAt(IDC_CF_OFFSET)) e->SetMaxLength(4);
    if (wxWindow* w = FindWindow(IDC_FE_STYLEBOX)) {
      if (m_record->nActionType & 0x08) w->Enable(false);
      if (m_record->nActionType & 0x20) w->Hide();
    }
    if (!StartEffectPreview(GetSafeHwnd(), m_record, kCustomFilter, &m_block, false, m_proxy)) {
      // Closing is put off until the event loop runs, since the dialog is still being initialised
      // at this point.
      CallAfter([this] { EndDialog(0); });
      return FALSE;
    }
    AttachIconButtons(this, EffectResources());
    AddEffectButtonTips(this, m_proxy->get_NumOfSelectedObjs() > 1);
    OnControl(IDC_CF_TEST, BN_CLICKED, [this] { OnTest(); });
    OnControl(IDC_CF_RESET, BN_CLICKED, [this] { OnReset(); });
    OnControl(IDC_CF_LOAD, BN_CLICKED, [this] { OnLoad(); });
    OnControl(IDC_CF_SAVE, BN_CLICKED, [this] { OnSave(); });
    OnControl(IDC_CF_SAMPLES, BN_CLICKED, [this] { OnSamples(); });
    OnControl(IDC_FE_PREVIEW, BN_CLICKED, [this] { OnPreviewButton(); });
    OnControl(IDC_FE_THUMBNAIL, BN_CLICKED, [this] {
      int position = 0;
      // The fields are read first so that the thumbnails start from the typed values; a refused
      // field cancels the command.
      if (ReadControls()) m_proxy->OnThumbnail(Wide(m_title).c_str(), &position);
    });
    OnControl(IDC_FE_STYLEBOX, BN_CLICKED, [this] { OnStyleboxButton(); });
    OnControl(IDC_FE_PICK, BN_CLICKED, [this] {
      int position = 0;
      if (m_proxy->get_NumOfSelectedObjs() > 1) m_proxy->OnPickObjByIIO(IDC_FE_PICK, &position);
    });
    OnControl(IDC_FE_HELP, BN_CLICKED, [] { ShowEffectHelp(int(kHelpTopic)); });
    Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& e) {
      if (e.GetKeyCode() == WXK_F1) ShowEffectHelp(int(kHelpTopic));
      else e.Skip();
    });
    return TRUE;
  }

  // Stores the fields in the block, then acts on the record's flags. With the preview flag the
  // effect is applied to the document image, with options-only plus stylebox the block is added to
  // the stylebox, and otherwise the options are just handed back. A refused field keeps the dialog
  // open.
  void OnOK() override {
    if (!ReadControls()) return;
    const int flags = m_record->nActionType;
    int result = 1;
    if (flags & FE_ACTION_PREVIEW) {
      // When the block equals the one last previewed, the apply step is skipped.
      if (std::memcmp(&m_block, &m_previewed, sizeof m_block) != 0 && FAILED(m_proxy->ApplyToDocImg())) {
        Finish(0);
        return;
      }
    } else if ((flags & FE_ACTION_OPTIONS_ONLY) && (flags & FE_ACTION_STYLEBOX)) {
      result = SUCCEEDED(m_proxy->AddToStylebox(int(sizeof m_block), Wide(kStyleboxTitle).c_str(),
                                                 Wide(TextOf(kCustomFilter).name).c_str(), 1))
                   ? 1
                   : 0;
    }
    // The caller's options are overwritten only on success, so a failed or cancelled dialog leaves
    // them as they were.
    if (result == 1 && m_record->pOptions) std::memcpy(m_record->pOptions, &m_block, sizeof m_block);
    Finish(result);
  }

  void OnCancel() override {
    // The proxy can still be null here if the preview never started.
    if (m_proxy) m_proxy->FreeDestBufOnCancel();
    c32SetDLLErrInfo(nullptr, FE_ERR_CANCELLED, 0, 0, 0, 0);
    Finish(0);
  }

 private:
  // Children only: the dialog's own id (404) is also a cell's.
  wxTextCtrl* TextAt(int id) const {
    for (wxWindow* child : GetChildren())
      if (child->GetId() == id) return dynamic_cast<wxTextCtrl*>(child);
    return nullptr;
  }
  wxTextCtrl* Cell(int i) const { return TextAt(IDC_CF_CELL0 + i); }
  wxChoice* Symmetry() const { return dynamic_cast<wxChoice*>(FindWindow(IDC_CF_SYMMETRY)); }

  void Finish(int result) {
    ForgetPreviewed();
    EndDialog(result);
  }
  // Invert is never -1, so no block matches until the next preview.
  void ForgetPreviewed() {
    // Copying the block first and then setting four fields to -1 leaves a record that memcmp in
    // OnOK can never find equal to a block read from the controls.
    m_previewed = m_block;
    m_previewed.nDivisor = m_previewed.nOffset = m_previewed.bInvert = m_previewed.nSymmetry = -1;
  }

  void SetText(int id, int value) {
    // ChangeValue sends no text event, so filling a field from code does not come back through
    // OnCellTyped.
    if (wxTextCtrl* e = TextAt(id)) e->ChangeValue(std::to_string(value));
  }

  // Shows a whole block; with `propagate` each weight is mirrored under
  // the current symmetry as a typed one would be (Reset).
  void ShowBlock(const CustomFilterOptions& b, bool propagate) {
    if (!propagate) {
      // A symmetry outside 0 to 3 falls back to 0, which keeps the list selection valid. Reset
      // skips this part and so keeps the user's symmetry.
      m_symmetry = b.nSymmetry >= 0 && b.nSymmetry <= 3 ? b.nSymmetry : 0;
      if (auto* list = Symmetry()) list->SetSelection(m_symmetry);
    }
    SetText(IDC_CF_OFFSET, b.nOffset);
    if (auto* check = dynamic_cast<wxCheckBox*>(FindWindow(IDC_CF_INVERT))) check->SetValue(b.bInvert != 0);
    for (int i = 0; i < K32FE_KERNEL_CELLS; ++i) {
      SetText(IDC_CF_CELL0 + i, b.nKernel[i]);
      // Cells are filled in ascending order, so where two partners differ in the block the later
      // one wins: under horizontal symmetry cell 4 overwrites what cell 0 showed.
      if (propagate) Propagate(i);
    }
    // The divisor must come last, because each Propagate call may replace it with the sum of a
    // half-filled kernel.
    SetText(IDC_CF_DIVISOR, b.nDivisor);
  }

  void OnCellTyped(int cell) {
    if (m_guard) return;
    Propagate(cell);
  }

  // Copies the weight in one cell to its partners and then sets the divisor from the whole kernel.
  // Text that is not yet a number, such as a lone "-", changes nothing, and without symmetry
  // neither partners nor divisor are touched. With 4-Way symmetry a 3 typed in cell 6 also goes to
  // cells 8, 16 and 18.
  void Propagate(int cell) {
    m_guard = true;
    const std::optional<int> typed = Cell(cell) ? ReadSigned(Cell(cell)->GetValue()) : std::nullopt;
    if (typed && m_symmetry != kSymmetryNone) {
      for (int p : PartnerCells(cell, m_symmetry)) {
        wxTextCtrl* e = Cell(p);
        const std::optional<int> now = e ? ReadSigned(e->GetValue()) : std::nullopt;
        // A partner that is empty or unreadable is left alone, and one that already has the value
        // is not rewritten.
        if (now && *now != *typed) e->ChangeValue(std::to_string(*typed));
      }
      std::optional<int> cells[K32FE_KERNEL_CELLS];
      // The cells are read again after mirroring so that the sum includes the partners' new
      // values; unreadable cells stay empty and are left out of it.
      for (int i = 0; i < K32FE_KERNEL_CELLS; ++i) cells[i] = Cell(i) ? ReadSigned(Cell(i)->GetValue()) : std::nullopt;
      SetText(IDC_CF_DIVISOR, DivisorForKernel(cells));
    }
    m_guard = false;
  }

  void Message(UINT id, const char* fallback, const std::string& a, const std::string& b, DWORD number3) {
    char text[1024];
    // A text with a single placeholder uses only the first argument, which is why the save message
    // can pass an empty second one. Longer results are cut to fit the buffer.
    std::snprintf(text, sizeof text, EffectString(id, fallback).c_str(), a.c_str(), b.c_str());
    SHOWMBPARAM box{GetSafeHwnd(), nullptr, 0x10030, text, 2, 1, kHelpTopic, kHelpTopic, number3, 0, nullptr};
    c32ShowMb(&box);
  }

  // Shows the message that suits the field, then selects its text and moves the focus there. It
  // returns false so that ReadControls can return the call directly.
  bool Refuse(int id, bool divisor) {
    if (divisor) {
      const std::string text = EffectString(FE_TEXT_DIVISOR_ZERO, "Cannot perform desired operation. Value must be greater than 0.");
      SHOWMBPARAM box{GetSafeHwnd(), m_title.c_str(), 0, text.c_str(), 1, 1, kHelpTopic, kHelpTopic, 100, 0, nullptr};
      c32ShowMb(&box);
    } else {
      ShowRangeMessage(GetSafeHwnd(), kCustomFilter, -999, 999, false);
    }
    if (wxTextCtrl* e = TextAt(id)) {
      e->SelectAll();
      e->SetFocus();
    }
    return false;
  }

  // Reads every field into the block, stopping at the first bad one.
  bool ReadControls() {
    // The fields go into a copy, so a refused field leaves m_block exactly as it was.
    CustomFilterOptions b = m_block;
    for (int i = 0; i < K32FE_KERNEL_CELLS; ++i) {
      const std::optional<int> v = Cell(i) ? ReadSigned(Cell(i)->GetValue()) : std::nullopt;
      if (!v || *v < -999 || *v > 999) return Refuse(IDC_CF_CELL0 + i, false);
      b.nKernel[i] = *v;
    }
    auto* check = dynamic_cast<wxCheckBox*>(FindWindow(IDC_CF_INVERT));
    b.bInvert = check && check->GetValue() ? 1 : 0;
    b.nSymmetry = m_symmetry;
    const std::optional<int> divisor = TextAt(IDC_CF_DIVISOR) ? ReadSigned(TextAt(IDC_CF_DIVISOR)->GetValue()) : std::nullopt;
    // Zero is refused because the kernel is divided by this value; negative divisors down to -999
    // are accepted.
    if (!divisor || *divisor == 0) return Refuse(IDC_CF_DIVISOR, true);
    if (*divisor < -999 || *divisor > 999) return Refuse(IDC_CF_DIVISOR, false);
    b.nDivisor = *divisor;
    const std::optional<int> offset = TextAt(IDC_CF_OFFSET) ? ReadSigned(TextAt(IDC_CF_OFFSET)->GetValue()) : std::nullopt;
    if (!offset || *offset < -999 || *offset > 999) return Refuse(IDC_CF_OFFSET, false);
    b.nOffset = *offset;
    m_block = b;
    return true;
  }

  bool RefreshPreview() {
    // A failed render closes the dialog with result 0, so a caller must not go on using the
    // preview after false.
    if (FAILED(m_proxy->RefreshKpView())) {
      Finish(0);
      return false;
    }
    m_proxy->KpviewAction(8, 0, 0);
    return true;
  }

  void OnTest() {
    if (!ReadControls()) {
      // After a refused Test the next Stylebox click is swallowed once; OnStyleboxButton clears
      // the flag.
      m_skipStylebox = true;
      return;
    }
    RefreshPreview();
  }

  void OnReset() {
    k32FeGetInfo(kCustomFilter, nullptr, &m_block, nullptr, nullptr, nullptr);
    ShowBlock(m_block, true);
    // The defaults brought their own symmetry, while the list still shows the user's, so the block
    // is brought back into line with the list.
    m_block.nSymmetry = m_symmetry;
    RefreshPreview();
  }

  void OnLoad() {
    std::string path;
    if (!ChooseFilterFile(this, false, kCustomFilter, path)) return;
    // Reading into a copy means that an invalid file changes neither the block nor the fields.
    CustomFilterOptions loaded = m_block;
    if (!ReadCustomFilterFile(path, loaded)) {
      Message(FE_TEXT_BAD_FILE, "File reading error. %s is not a valid %s data file.", path, m_title, 346);
      return;
    }
    m_block = loaded;
    m_guard = true;
    ShowBlock(m_block, false);
    m_guard = false;
    m_proxy->InvalidateKpView();
    if (FAILED(m_proxy->RefreshKpView())) Finish(0);
  }

  void OnSave() {
    // The fields are read before the file is chosen, so the file holds what is on screen and bad
    // input stops the save early.
    if (!ReadControls()) return;
    std::string path;
    if (!ChooseFilterFile(this, true, kCustomFilter, path)) return;
    if (!WriteCustomFilterFile(path, m_block))
      Message(FE_TEXT_SAVE_FAILED, "Unable to save data in the file %s.", path, "", 386);
  }

  void OnSamples() {
    wxMenu menu;
    for (int i = 0; i < CF_SAMPLE_COUNT; ++i)
      menu.Append(IDM_CF_SAMPLE0 + i, wxString::FromUTF8(EffectString(UINT(FE_TEXT_SAMPLE0 + i), CustomFilterSampleName(i))));
    const int chosen = GetPopupMenuSelectionFromUser(menu);
    // Dismissing the menu returns an id outside the sample range, and this check then leaves the
    // dialog unchanged.
    if (chosen >= IDM_CF_SAMPLE0 && chosen < IDM_CF_SAMPLE0 + CF_SAMPLE_COUNT) ChooseSample(chosen - IDM_CF_SAMPLE0);
  }

 public:
  // Puts the sample into the block and the fields, then takes the same path as the Test button,
  // which reads the fields back and renders.
  void ChooseSample(int i) {
    m_block = CustomFilterSample(i);
    m_guard = true;
    ShowBlock(m_block, false);
    m_guard = false;
    OnTest();
  }

 private:
  void OnPreviewButton() {
    if (!ReadControls()) return;
    // Remembering the previewed block lets OnOK skip applying the same settings again. On failure
    // the error record is cleared and the dialog stays open.
    if (SUCCEEDED(m_proxy->OnPreView(int(sizeof m_block), Wide(m_title).c_str(), &m_block))) m_previewed = m_block;
    else c32ResetDLLErrInfo();
  }

  void OnStyleboxButton() {
    if (m_skipStylebox) {
      m_skipStylebox = false;
      return;
    }
    m_proxy->AddToStylebox(int(sizeof m_block), Wide(kStyleboxTitle).c_str(), Wide(TextOf(kCustomFilter).name).c_str(), 0);
  }

  // The record belongs to the caller and must outlive the dialog.
  tagKPVIEWPARAM* m_record;
  std::string m_title;
  CustomFilterOptions m_block{};
  CustomFilterOptions m_previewed{};
  ProxyPtr m_proxy;
  int m_symmetry = 0;
  // While this is set, text events from the cells are ignored.
  bool m_guard = false;
  bool m_skipStylebox = false;
};

}  // namespace

// Serves both file types: the Custom Filter index selects cfl files, and other indexes select cef
// files. The path is meaningful only when the result is true, since a refused replacement may
// already have written to it.
bool ChooseFilterFile(wxWindow* owner, bool save, int index, std::string& path) {
  const bool filter = index == kCustomFilter;
  const std::string extension = filter ? "cfl" : "cef";
  const UINT titleId = filter ? (save ? FE_TEXT_SAVE_FILTER : FE_TEXT_LOAD_FILTER)
                              : (save ? FE_TEXT_SAVE_EFFECT : FE_TEXT_LOAD_EFFECT);
  const char* titles[4] = {"Load Custom Filter", "Save Custom Filter", "Load Custom Effect", "Save Custom Effect"};
  // The subtraction needs the four title ids to be consecutive and in the same order as this
  // array.
  const std::string title = EffectString(titleId, titles[titleId - FE_TEXT_LOAD_FILTER]);
  // Description and patterns, each ended by a zero; the list by a further one.
  static const char kFilterFiles[] = "CFL (Custom Filter Files)\0*.CFL;*.cfl\0All Files (*.*)\0*\0";
  static const char kEffectFiles[] = "CEF (Custom Effect Files)\0*.CEF;*.cef\0All Files (*.*)\0*\0";
  // Only a save whose replacement was declined comes round again; every other outcome returns.
  for (;;) {
    char buffer[MAX_PATH] = {};
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = filter ? kFilterFiles : kEffectFiles;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = sizeof buffer;
    ofn.lpstrTitle = title.c_str();
    ofn.Flags = save ? OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT : OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;
    ofn.lpstrDefExt = extension.c_str();
    if (!(save ? kGetSaveFileName(&ofn) : kGetOpenFileName(&ofn))) return false;
    const std::string chosen = buffer;
    if (!save) {
      path = chosen;
      return true;
    }
    path = SavedFileName(chosen, extension);
    // The dialog asked about the name it showed; a changed name that exists is asked about here.
    if (path == chosen || !wxFileName::Exists(wxString::FromUTF8(path))) return true;
    const wxString question = wxString::Format("%s already exists.\nDo you want to replace it?", wxString::FromUTF8(path));
    if (wxMessageBox(question, wxString::FromUTF8(title), wxYES_NO | wxICON_WARNING, owner) == wxYES) return true;
  }
}

// Returns 1 only when the dialog was accepted. A missing record or missing resources give 0
// without showing anything.
INT_PTR RunCustomFilterDialog(HWND parent, tagKPVIEWPARAM* record) {
  if (!record || !EffectResources()) return 0;
  CCustomFilterDialog dialog(record, OwnerWindow(parent));
  return dialog.DoModal() == 1 ? 1 : 0;
}

}  // namespace k32feui
