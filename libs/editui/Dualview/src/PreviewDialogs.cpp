/*
 * Runs two modal dialogs for the preview server: one names and stores a preset, the other stands
 * in for a hidden settings dialog while the user looks at the document. Both talk back to the host
 * through the process callback in the DSAIK32PCB, by way of Report. RunAddDialog first asks the
 * host for permission, and RunPreviewWindow hides the settings dialog and later either shows it
 * again or forwards OK or Cancel to it. While either is modal, g_open points to it, which is what
 * OpenServerDialog returns.
 */
#include "PreviewDialogs.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "k32Base/k32Base.h"
#include "k32Comm/MessageBox.h"
#include "k32Comm/PathHelpers.h"
#include "platform/HelpFile.h"
#include "platform/Modules.h"
#include "platform/ResourceLibrary.h"
#include "platform/ui/MessageTarget.h"
#include "platform/ui/Messages.h"

namespace dualview {
namespace {

constexpr const char* kResourceLibrary = "DualviewRes";
constexpr const char* kHelpFile = "Quennet.CHM";
constexpr int kHelpContext = 2341;
constexpr long kMbIconInformation = 0x40;

wxWindow* g_open = nullptr;

// Sets g_open for one scope. It is declared after the dialog it marks, so it is destroyed first
// and g_open never points to a dead window, even when an exception leaves the scope.
struct OpenMark {
  explicit OpenMark(wxWindow* w) { g_open = w; }
  ~OpenMark() { g_open = nullptr; }
};

// A missing control block or callback yields 0. RunAddDialog reads that as a refusal, while the
// other callers ignore the reply.
int Report(DSAIK32PCB* pcb, int code, INT_PTR p1, INT_PTR p2, void* data) {
  return pcb && pcb->pProcessCBFct ? pcb->pProcessCBFct(code, p1, p2, data) : 0;
}

// The picture of a buffer fitted into the control.
class CSamplePicture : public wxWindow {
 public:
  // Converts and scales the picture once, so painting just copies a bitmap. A null, empty or
  // unsupported buffer leaves m_picture invalid, and the control then shows plain background.
  CSamplePicture(wxWindow* parent, void* buffer, const wxPoint& at, const wxSize& size)
      : wxWindow(parent, IDC_ADD_PICTURE, at, size, wxBORDER_SUNKEN) {
    int w = 0, h = 0, bpp = 0;
    auto* b = static_cast<HBUF32>(buffer);
    // Accepts one byte per pixel (grey) or three (colour); the row buffer and the pixel loop below
    // rely on that.
    if (buffer && buf32GetWHU(b, &w, &h, &bpp) && (bpp == 1 || bpp == 3) && w > 0 && h > 0) {
      // wxImage stores three bytes per pixel with no padding between rows, so the output pointer
      // can run through all rows without being reset.
      wxImage image(w, h);
      std::vector<BYTE> row(static_cast<size_t>(w) * static_cast<size_t>(bpp));
      unsigned char* out = image.GetData();
      for (int y = 0; y < h; ++y) {
        buf32Line(b, y, BUF32_LINE_READ, row.data());
        for (int x = 0; x < w; ++x, out += 3) {
          const BYTE* p = &row[static_cast<size_t>(x) * static_cast<size_t>(bpp)];
          out[0] = p[0];
          out[1] = bpp == 3 ? p[1] : p[0];
          out[2] = bpp == 3 ? p[2] : p[0];
        }
      }
      const wxSize inner = GetClientSize();
      // The cap of 1.0 keeps small pictures from being enlarged, and the 4 leaves a two pixel
      // margin on each side. A 448 x 224 picture in a 116 x 116 area gets min(1, 0.25, 0.5) = 0.25
      // and becomes 112 x 56.
      const double scale = std::min({1.0, static_cast<double>(inner.x - 4) / w, static_cast<double>(inner.y - 4) / h});
      // A very flat picture can round down to zero, which wxImage cannot scale to: 1120 x 4 at 0.1
      // would give height 0, so it is raised to 1.
      m_picture = wxBitmap(image.Scale(std::max(1, static_cast<int>(w * scale)), std::max(1, static_cast<int>(h * scale)),
                                       wxIMAGE_QUALITY_BILINEAR));
    }
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      // The paint DC is created even when there is no picture, because a paint handler must
      // validate its region.
      wxPaintDC dc(this);
      const wxSize s = GetClientSize();
      dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
      dc.Clear();
      if (m_picture.IsOk())
        dc.DrawBitmap(m_picture, (s.x - m_picture.GetWidth()) / 2, (s.y - m_picture.GetHeight()) / 2);
    });
  }

 private:
  wxBitmap m_picture;
};

// Keeps a reference to the request, not a copy, so the request must outlive the dialog. The preset
// goes to the host from OnOK, before the dialog closes.
class CAddDlg : public wxDialog, public platform::ui::MessageTarget {
 public:
  CAddDlg(wxWindow* owner, KPVIEWADDREQUEST& request, const wxString& title, HINSTANCE settingsModule)
      : wxDialog(owner, wxID_ANY, title, wxDefaultPosition, wxSize(360, 220)),
        m_request(request),
        m_settingsModule(settingsModule) {
    AttachWindow(this);
    new CSamplePicture(this, request.sample, wxPoint(10, 10), wxSize(120, 120));
    new wxStaticText(this, IDC_ADD_LABEL, "&Sample name:", wxPoint(140, 14));
    m_name = new wxTextCtrl(this, IDC_ADD_NAME, wxString::FromUTF8(request.title ? request.title : ""),
                            wxPoint(140, 36), wxSize(200, -1));
    // Limits typed characters; OnOK applies the same number again to the UTF-8 bytes, where one
    // accented letter counts as two.
    m_name->SetMaxLength(kMaxPresetName);
    auto* ok = new wxButton(this, kIdOk, "OK", wxPoint(90, 145), wxSize(80, 30));
    new wxButton(this, kIdCancel, "Cancel", wxPoint(175, 145), wxSize(80, 30));
    new wxButton(this, IDC_ADD_HELP, "&Help", wxPoint(260, 145), wxSize(80, 30));
    ok->SetDefault();
    SetClientSize(350, 185);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, kIdOk);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kIdCancel); }, kIdCancel);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnHelp(); }, IDC_ADD_HELP);
    SetEscapeId(kIdCancel);
    // Selecting the suggested name lets the first keystroke replace it.
    m_name->SelectAll();
    m_name->SetFocus();
    CentreOnParent();
  }

  void OnOK() {
    std::string name = m_name->GetValue().ToStdString(wxConvUTF8).substr(0, kMaxPresetName);
    // kfdRemoveBlanks edits the text in place, so it gets a writable copy with its own terminator.
    std::vector<char> text(name.begin(), name.end());
    text.push_back('\0');
    kfdRemoveBlanks(text.data());
    // With no name left the dialog stays open: a message appears, the focus returns to the field
    // and nothing is reported.
    if (text[0] == '\0') {
      // These strings must be named locals, since mb keeps bare pointers into them until c32ShowMb
      // returns.
      const std::string message = ServerString(IDS_NAME_NEEDED).ToStdString(wxConvUTF8);
      const std::string caption = GetTitle().ToStdString(wxConvUTF8);
      SHOWMBPARAM mb{};
      mb.hwndOwner = GetSafeHwnd();
      mb.caption = caption.c_str();
      mb.style = static_cast<UINT>(kMbIconInformation);
      mb.text = message.c_str();
      mb.fixed = 1;
      mb.number1 = kServerModuleId;
      mb.number2 = 100;
      c32ShowMb(&mb);
      m_name->SetFocus();
      return;
    }
    // Zeroed first, so copying at most one byte less than the array leaves the name terminated.
    // The preset lives on the stack: the callback must copy whatever it wants to keep.
    KPVIEWPRESET preset{};
    preset.sample = m_request.sample;
    std::strncpy(preset.name, text.data(), sizeof preset.name - 1);
    preset.options = m_request.options;
    preset.optionSize = m_request.optionSize;
    std::memcpy(preset.reference, m_request.reference, sizeof preset.reference);
    Report(m_request.pcb, KPVIEW_CB_ADD_PRESET, 0, 0, &preset);
    EndModal(kIdOk);
  }

  void OnHelp() {
    // The help file lies beside the settings dialog's module.
    char path[MAX_PATH] = {};
    // Without a settings module, or when its path cannot be read, Help does nothing.
    if (!m_settingsModule || !GetModuleFileName(m_settingsModule, path, sizeof path)) return;
    platform::ShowHelpFile(std::filesystem::path(path).parent_path(), kHelpFile, kHelpContext);
  }

 private:
  KPVIEWADDREQUEST& m_request;
  HINSTANCE m_settingsModule;
  wxTextCtrl* m_name = nullptr;
};

// A strip of buttons that replaces the settings dialog while the document is inspected.
// m_standingIn is true for as long as the owner has to stay hidden.
class CPreviewWnd : public wxDialog, public platform::ui::MessageTarget {
 public:
  // The owner is about to be hidden, so its parent becomes the parent here. A null owner is
  // allowed and gives an empty title and default placement.
  CPreviewWnd(wxWindow* owner, DSAIK32PCB* pcb, POINT* id)
      : wxDialog(owner ? owner->GetParent() : nullptr, wxID_ANY, owner ? owner->GetLabel() : wxString()),
        m_owner(owner),
        m_pcb(pcb),
        m_id(id) {
    AttachWindow(this);
    int x = 10;
    // Buttons are 90 wide at steps of 95: they start at 10, 105, 200 and 295, leaving x at 390.
    // The client width of 395 then gives a right margin of 10.
    auto add = [&](int cid, const wxString& label) {
      auto* b = new wxButton(this, cid, label, wxPoint(x, 10), wxSize(90, 30));
      x += 95;
      return b;
    };
    m_undo = add(IDC_PREVIEW_UNDO, ServerString(IDS_UNDO));
    add(IDC_PREVIEW_CONTINUE, "&Continue");
    add(kIdOk, "OK")->SetDefault();
    add(kIdCancel, "Cancel");
    SetClientSize(x + 5, 50);
    // Over the owner's parent (the document), in its top-right corner.
    if (wxWindow* over = owner ? (owner->GetParent() ? owner->GetParent() : owner) : nullptr) {
      const wxRect r = over->GetScreenRect();
      Move(r.GetRight() - GetSize().x - 10, r.y + 10);
    }
    // The settings dialog steps aside while this window stands in for it.
    if (m_owner) {
      m_owner->Hide();
      // Bound to a method of this window, so it must be unbound before this window dies; GiveBack
      // does that.
      m_owner->Bind(wxEVT_SHOW, &CPreviewWnd::OnOwnerShown, this);
    }
    // Sent as the modal dialog opens, so an owner shown again since the constructor ran is hidden
    // once more. Skip lets the default initialisation run.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& e) {
      if (m_owner) m_owner->Hide();
      e.Skip();
    });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnUndo(); }, IDC_PREVIEW_UNDO);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      if (m_owner) {
        // Must come before Show, or OnOwnerShown would still be active and hide the owner again.
        GiveBack();
        // Hidden first: a flag the display's late notice left set would
        // make Show do nothing.
        m_owner->Hide();
        m_owner->Show();
      }
      // Same result as OK, so the return value alone does not tell Continue from OK.
      EndModal(1);
    }, IDC_PREVIEW_CONTINUE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(kIdOk, 1); }, kIdOk);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(kIdCancel, 0); }, kIdCancel);
    SetEscapeId(kIdCancel);
  }

  // Covers OK and Cancel, which do not call GiveBack themselves. It does not show the owner again.
  ~CPreviewWnd() override { GiveBack(); }

  int UndoState() const { return m_undoState; }

 private:
  // A settings dialog shown just before this window may hear from the
  // display only now that it is on screen: the toolkit then takes it for
  // shown while it stays hidden, and showing it again later would do
  // nothing. It is hidden again, once that notice is handled, for as long as
  // this window stands in for it.
  void OnOwnerShown(wxShowEvent& event) {
    event.Skip();
    if (event.IsShown() && m_standingIn) CallAfter([this] {
        // Tested again because Continue may have given the owner back between the event and this
        // delayed call.
        if (m_standingIn && m_owner->IsShown()) m_owner->Hide();
      });
  }
  void GiveBack() {
    // Makes a second call harmless: after Continue, the destructor gets here with the flag already
    // cleared.
    if (!m_owner || !m_standingIn) return;
    m_standingIn = false;
    m_owner->Unbind(wxEVT_SHOW, &CPreviewWnd::OnOwnerShown, this);
  }

  void OnUndo() {
    // State 1 sends UNDO, then becomes 0 with the label for redo; the next click sends REDO and
    // returns to 1. The host's reply is not used.
    Report(m_pcb, m_undoState == 1 ? KPVIEW_CB_UNDO : KPVIEW_CB_REDO, 0,
           reinterpret_cast<INT_PTR>(m_id), m_pcb ? m_pcb->pData : nullptr);
    m_undoState = m_undoState == 1 ? 0 : 1;
    m_undo->SetLabel(ServerString(m_undoState == 1 ? IDS_UNDO : IDS_REDO));
  }

  void Finish(int command, int result) {
    // The settings dialog closes the same way.
    if (m_owner) {
      // The owner gets a click on its own OK or Cancel button. It is queued, not handled at once,
      // so the owner's closing code does not run inside this button handler.
      wxCommandEvent event(wxEVT_BUTTON, command);
      event.SetEventObject(m_owner);
      m_owner->GetEventHandler()->AddPendingEvent(event);
    }
    EndModal(result);
  }

  wxWindow* m_owner;
  DSAIK32PCB* m_pcb;
  POINT* m_id;
  wxButton* m_undo = nullptr;
  int m_undoState = 1;
  bool m_standingIn = true;
};

}  // namespace

wxString ServerString(UINT id) {
  // Loaded on the first call and kept. A failed load is remembered too, and each later call then
  // returns an empty string.
  static HINSTANCE lib = LoadResourceLibrary(kResourceLibrary);
  const std::string text = lib ? platform::LoadResourceString(lib, id) : std::string();
  return wxString::FromUTF8(text);
}

int RunAddDialog(KPVIEWADDREQUEST& request, wxWindow* settings, HINSTANCE settingsModule) {
  // Read before the dialog exists, because its constructor moves the focus to the name field.
  wxWindow* focus = wxWindow::FindFocus();
  wxWindow* owner = settings && settings->IsShown() ? settings : wxGetActiveWindow();
  wxString title;
  // A title from the settings module wins; the server's own string is used when there is no module
  // or its string is empty.
  if (settingsModule) title = wxString::FromUTF8(platform::LoadResourceString(settingsModule, IDS_UPDATE_STYLEBOX));
  if (title.empty()) title = ServerString(IDS_UPDATE_STYLEBOX);
  // Built before the host is asked, since the callback receives its window handle.
  CAddDlg dlg(owner, request, title, settingsModule);
  // The host may refuse the dialog before it shows.
  if (!Report(request.pcb, KPVIEW_CB_ADD_DIALOG, reinterpret_cast<INT_PTR>(dlg.GetSafeHwnd()), IDC_ADD_NAME, nullptr)) {
    return kIdCancel;
  }
  OpenMark mark(&dlg);
  const int result = dlg.ShowModal();
  // The earlier focus is restored after a cancel, not after OK.
  if (result != kIdOk && focus && wxWindow::FindFocus() != focus) focus->SetFocus();
  return result;
}

// Returns 1 for Continue or OK and 0 for Cancel; of these, Continue alone shows the owner again.
int RunPreviewWindow(wxWindow* owner, DSAIK32PCB* pcb, POINT* id) {
  CPreviewWnd wnd(owner, pcb, id);
  OpenMark mark(&wnd);
  return wnd.ShowModal();
}

wxWindow* OpenServerDialog() { return g_open; }

}  // namespace dualview
