// The Warp with Grid dialog: the picture in a mesh editor whose inner grid
// points are dragged (each within one cell of its home, strictly between
// its neighbours), smooth grid lines through them, a reduced preview
// rendered on Test and Reset, and the warp applied on OK. It renders by
// itself rather than through the preview server.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/utils.h>

#include "EffectControls.h"
#include "EffectDialogs.h"
#include "k32Base/k32Image.h"
#include "k32Comm/ErrorRecord.h"
#include "k32Comm/MessageBox.h"
#include "k32Fe/k32Fe.h"
#include "k32FeUI_s/EffectDialogModel.h"
#include "k32FeUI_s/PictureFit.h"
#include "k32FeUI_s/WarpGrid.h"
#include "platform/uiframe/Dialog.h"
#include "res/k32FeUIRes.h"

namespace k32feui {

namespace {

constexpr int kWarping = 23;
constexpr DWORD kWarpHelpTopic = FE_HELP_BASE + kWarping;
// Points hidden on the first opening in a process still show the medium grid with points.
bool g_warpFirstUse = true;

struct BufferFree {
  void operator()(HBUF32 b) const {
    if (b) buf32Free(b);
  }
};
using Buffer = std::unique_ptr<std::remove_pointer_t<HBUF32>, BufferFree>;

// The mesh editor: the picture (reduced to fit), the inner grid lines in
// red and, when shown, the inner points; a point is dragged with the left
// button and dropped where the button is released.
class CMeshEditor {
 public:
  // The callback is asked at each paint, so switching the points on or off needs just a refresh
  // and no call into the editor.
  CMeshEditor(wxWindow* window, std::function<bool()> pointsShown)
      : m_window(window), m_pointsShown(std::move(pointsShown)) {
    // OnPaint clears the whole client area itself, so wxWidgets is told not to erase the
    // background first, which would flicker.
    m_window->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_window->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaint(); });
    m_window->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { OnDown(e.GetPosition()); });
    m_window->Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { OnMove(e.GetPosition()); });
    m_window->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) { OnUp(e.GetPosition()); });
    // The capture is already gone when this arrives, so the drag is just dropped and the point
    // stays where it was. wxWidgets expects a window that captures the mouse to handle this event.
    m_window->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_dragging = false; });
  }
  void SetPicture(HBUF32 display, int sourceWidth) {
    m_bitmap = BufferBitmap(display);
    // Shown pixels per source pixel, at most 1. A 2000 pixel wide source shown 500 wide gives
    // 0.25.
    m_scale = m_bitmap.IsOk() && sourceWidth > 0 ? std::min(1.0, double(m_bitmap.GetWidth()) / sourceWidth) : 1.0;
  }
  // Call this after SetPicture, because the scale computed there is copied into the mesh here. It
  // is also needed after each rebuild of the mesh, and it ends a drag whose point indices may no
  // longer exist.
  void SetMesh(CWarpMeshData* mesh) {
    m_mesh = mesh;
    m_dragging = false;
    if (m_mesh && m_mesh->Valid()) m_mesh->Mesh().fDisplayScale = float(m_scale);
    m_window->Refresh();
  }
  // Where the picture is drawn in the editor.
  wxRect ImageRect() const {
    // Centres the picture in the client area. Without a bitmap the rectangle is empty.
    const wxSize client = m_window->GetClientSize();
    const int w = m_bitmap.IsOk() ? m_bitmap.GetWidth() : 0, h = m_bitmap.IsOk() ? m_bitmap.GetHeight() : 0;
    return wxRect((client.x - w) / 2, (client.y - h) / 2, w, h);
  }
  // A point of the image in the editor's pixels.
  wxPoint ToWindow(double x, double y) const {
    const wxRect r = ImageRect();
    return wxPoint(r.x + int(std::lround(x * m_scale)), r.y + int(std::lround(y * m_scale)));
  }
  wxWindow* Window() const { return m_window; }

 private:
  // Guards the code that reads the mesh: the mesh may be unset or its build may have failed, while
  // the window still gets paint and mouse events.
  bool Usable() const { return m_mesh && m_mesh->Valid() && m_bitmap.IsOk(); }

  void OnPaint() {
    wxPaintDC dc(m_window);
    dc.SetBackground(wxBrush(m_window->GetBackgroundColour()));
    dc.Clear();
    Draw3DFrame(dc, wxRect(m_window->GetClientSize()), true);
    if (!m_bitmap.IsOk()) return;
    const wxRect r = ImageRect();
    Draw3DFrame(dc, wxRect(r).Inflate(1), false);
    dc.DrawBitmap(m_bitmap, r.x, r.y);
    if (!Usable()) return;
    dc.SetClippingRegion(r);
    dc.SetPen(wxPen(*wxRED, 1));
    const WarpMesh& mesh = m_mesh->Mesh();
    std::vector<wxPoint> line;
    // Starts at 1 and stops before the last line, because the outermost grid lines are not
    // editable and are not drawn.
    for (int i = 1; i < mesh.nColumns - 1; ++i) {
      line.clear();
      for (int p = 0; p < r.height; ++p) {
        // One sample per shown row, turned back into a source row: at scale 0.25, row 10 reads
        // source row 40. The min keeps rounding from running past the last source row.
        const int k = std::min(int(p / m_scale), mesh.nHeight - 1);
        const WarpPoint at = m_mesh->VerticalAt(i, k);
        line.push_back(ToWindow(at.x, at.y));
      }
      if (line.size() > 1) dc.DrawLines(int(line.size()), line.data());
    }
    for (int j = 1; j < mesh.nRows - 1; ++j) {
      line.clear();
      for (int p = 0; p < r.width; ++p) {
        const int k = std::min(int(p / m_scale), mesh.nWidth - 1);
        const WarpPoint at = m_mesh->HorizontalAt(j, k);
        line.push_back(ToWindow(at.x, at.y));
      }
      if (line.size() > 1) dc.DrawLines(int(line.size()), line.data());
    }
    if (m_pointsShown()) {
      dc.SetBrush(*wxRED_BRUSH);
      for (int i = 1; i < mesh.nColumns - 1; ++i)
        for (int j = 1; j < mesh.nRows - 1; ++j) {
          const WarpPoint at = m_mesh->Current(i, j);
          const wxPoint c = ToWindow(at.x, at.y);
          dc.DrawEllipse(c.x - 3, c.y - 3, 7, 7);
        }
    }
    // The mesh is not changed during a drag, so the red lines and point stay put and this white
    // marker alone follows the mouse.
    if (m_dragging && m_moved) {
      dc.SetPen(*wxBLACK_PEN);
      dc.SetBrush(*wxWHITE_BRUSH);
      dc.DrawEllipse(m_marker.x - 3, m_marker.y - 3, 7, 7);
    }
  }

  void OnDown(const wxPoint& p) {
    if (m_dragging || !Usable()) return;
    const WarpMesh& mesh = m_mesh->Mesh();
    for (int i = 1; i < mesh.nColumns - 1 && !m_dragging; ++i)
      for (int j = 1; j < mesh.nRows - 1; ++j) {
        const WarpPoint at = m_mesh->Current(i, j);
        const wxPoint c = ToWindow(at.x, at.y);
        // The hit area is 9 by 11 pixels around the centre, larger than the 7 by 7 dot, so a near
        // miss still grabs the point. Hidden points can be grabbed too.
        if (wxRect(c.x - 4, c.y - 5, 9, 11).Contains(p)) {
          m_dragging = true;
          m_moved = false;
          m_i = i;
          m_j = j;
          // Leaves the inner loop only; the outer one stops on m_dragging. Where hit areas
          // overlap, the first point in column order wins.
          break;
        }
      }
    // With the capture, motion and the button release still arrive when the mouse leaves the
    // editor.
    if (m_dragging) m_window->CaptureMouse();
  }

  // The mouse confined to one cell around the point's home and to the picture.
  wxPoint Confined(const wxPoint& p) const {
    const WarpPoint home = m_mesh->Home(m_i, m_j);
    const double cell = m_mesh->Mesh().fCellSize;
    // The limits are worked out in image units and then converted, so the clamp compares window
    // pixels with window pixels. With home.x 100 and a cell of 40, x may run from 60 to 140, cut
    // further at the picture's edges.
    const wxPoint low = ToWindow(std::max(0.0, home.x - cell), std::max(0.0, home.y - cell));
    const wxPoint high = ToWindow(std::min(double(m_mesh->Mesh().nWidth), home.x + cell),
                                  std::min(double(m_mesh->Mesh().nHeight), home.y + cell));
    return wxPoint(std::clamp(p.x, low.x, high.x), std::clamp(p.y, low.y, high.y));
  }

  void OnMove(const wxPoint& p) {
    if (!m_dragging || !Usable()) return;
    m_marker = Confined(p);
    m_moved = true;
    m_window->Refresh(false);
  }

  void OnUp(const wxPoint& p) {
    if (!m_dragging) return;
    m_dragging = false;
    // The capture may have been lost already, and releasing one that is not held is an error in
    // wxWidgets.
    if (m_window->HasCapture()) m_window->ReleaseMouse();
    // A plain click without motion must not move the point, even if it landed a few pixels off its
    // centre.
    if (!m_moved || !Usable()) return;
    const wxPoint at = Confined(p);
    const wxRect r = ImageRect();
    // Reverses ToWindow: the picture's offset comes off first, then the scale. At scale 0.25, 50
    // pixels into the picture is source position 200.
    m_mesh->MovePoint(m_i, m_j, int((at.x - r.x) / m_scale), int((at.y - r.y) / m_scale));
    m_window->Refresh(false);
  }

  wxWindow* m_window;
  std::function<bool()> m_pointsShown;
  CWarpMeshData* m_mesh = nullptr;
  wxBitmap m_bitmap;
  double m_scale = 1;
  bool m_dragging = false;
  // Set by the first motion of a drag; tells a real move from a click and keeps an old m_marker
  // from being drawn.
  bool m_moved = false;
  int m_i = 0, m_j = 0;
  wxPoint m_marker;
};

// The result window of Preview: Undo/Redo asks the host to show the
// picture before or after the warp, Continue goes back to editing, and OK
// and Cancel act as the dialog's own (Answer()).
class CWarpResultWindow : public CDialog {
 public:
  CWarpResultWindow(wxWindow* parent, const wxString& title, std::function<void(int)> host)
      : CDialog(IDD_WARP_RESULT, parent, EffectResources()), m_title(title), m_host(std::move(host)) {}
  BOOL OnInitDialog() override {
    SetTitle(m_title);
    OnControl(IDC_WARP_UNDO, BN_CLICKED, [this] {
      // The first click sends 1002 and the next 1003, alternating from there. The flag flips
      // before the label is chosen, so the button names what the next click will do.
      m_host(m_undone ? 1003 : 1002);
      m_undone = !m_undone;
      if (wxWindow* w = FindWindow(IDC_WARP_UNDO))
        w->SetLabel(wxString::FromUTF8(m_undone ? EffectString(505, "&Redo") : EffectString(504, "&Undo")));
    });
    // Ends with the same code as OK, but m_answer stays 0, which is how the caller tells going
    // back to editing from accepting.
    OnControl(IDC_WARP_CONTINUE, BN_CLICKED, [this] { EndDialog(1); });
    return CDialog::OnInitDialog();
  }
  void OnOK() override {
    m_answer = IDOK;
    EndDialog(1);
  }
  void OnCancel() override {
    m_answer = IDCANCEL;
    EndDialog(0);
  }
  int Answer() const { return m_answer; }

 private:
  wxString m_title;
  std::function<void(int)> m_host;
  bool m_undone = false;
  int m_answer = 0;
};

// Edits a warp mesh over the source picture and runs the effect on it. The record supplies the
// source, mask, options and host callback, and receives the destination buffer and the chosen
// options. Test and Reset render into the preview control; Preview and OK render into the record's
// destination, which is emptied before each such run.
class CWarpDialog : public CDialog {
 public:
  CWarpDialog(tagKPVIEWPARAM* record, wxWindow* parent)
      : CDialog(res::k32FeUIRes::dialog::WarpWithGridDialog, parent, EffectResources()),
        m_record(record),
        m_title(EffectString(773, TextOf(kWarping).title)) {
    if (record->pOptions) std::memcpy(&m_options, record->pOptions, sizeof m_options);
    // The size is later added to a control id to pick a radio button, so a stored value outside
    // 0..2 has to be brought into range first.
    m_options.nGridSize = std::clamp(m_options.nGridSize, 0, 2);
    m_options.bShowPoints = m_options.bShowPoints ? 1 : 0;
    if (g_warpFirstUse && !m_options.bShowPoints) m_options = WarpingOptions{1, 1};
    g_warpFirstUse = false;
    m_source = static_cast<HBUF32>(record->pSrcBuf);
  }
  CWarpDialog(const CWarpDialog&) = delete;
  CWarpDialog& operator=(const CWarpDialog&) = delete;

  BOOL OnInitDialog() override {
    SetTitle(wxString::FromUTF8(m_title));
    auto* editorWindow = FindWindow(IDC_WARP_EDITOR);
    m_picture = dynamic_cast<CPicControl*>(FindWindow(IDC_WARP_PICTURE));
    int w = 0, h = 0;
    // Everything after this relies on both controls and on a source with a positive size.
    if (!editorWindow || !m_picture || !m_source || !buf32GetWHU(m_source, &w, &h, nullptr) || w <= 0 || h <= 0)
      return Fail();
    m_editor = std::make_unique<CMeshEditor>(editorWindow, [this] { return m_options.bShowPoints != 0; });
    // The editor shows a reduced copy when the picture is larger than it.
    const wxSize room = editorWindow->GetClientSize();
    const FitResult fit = FitPictureToBox(room.x, room.y, w, h);
    HBUF32 shown = m_source;
    // FitPictureToBox hands back the same size when the picture fits, and then the source itself
    // is shown. Otherwise m_display owns the reduced copy.
    if (fit.width != w || fit.height != h) {
      HBUF32 reduced = nullptr;
      const int size[2] = {fit.width, fit.height};
      if (!k32BufferResampleEx(size, m_source, &reduced, nullptr, nullptr, 2)) return Fail();
      m_display.reset(reduced);
      shown = reduced;
    }
    m_editor->SetPicture(shown, w);
    // The preview control owns what it shows: a copy of the picture until the first render.
    HBUF32 copy = nullptr;
    if (!buf32DupBuf(m_source, &copy)) return Fail();
    m_picture->SetOwnsSource(true);
    if (!m_picture->SetPicture(copy)) {
      // Ownership passes to the control only when SetPicture succeeds; on failure the copy is
      // still ours to free.
      buf32Free(copy);
      return Fail();
    }
    if (!m_mesh.Build(w, h, m_options.nGridSize)) return Fail();
    m_editor->SetMesh(&m_mesh);
    if (auto* radio = dynamic_cast<wxRadioButton*>(FindWindow(IDC_WARP_FINE + m_options.nGridSize))) radio->SetValue(true);
    if (auto* check = dynamic_cast<wxCheckBox*>(FindWindow(IDC_WARP_SHOW))) check->SetValue(m_options.bShowPoints != 0);
    // Relies on the three radio ids being consecutive, in the order of grid sizes 0, 1 and 2.
    for (int id = IDC_WARP_FINE; id <= IDC_WARP_LARGE; ++id)
      if (auto* radio = dynamic_cast<wxRadioButton*>(FindWindow(id)))
        radio->Bind(wxEVT_RADIOBUTTON, [this, id](wxCommandEvent&) { OnGridSize(id - IDC_WARP_FINE); });
    if (auto* check = dynamic_cast<wxCheckBox*>(FindWindow(IDC_WARP_SHOW)))
      check->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        m_options.bShowPoints = !m_options.bShowPoints;
        m_editor->Window()->Refresh();
      });
    OnControl(IDC_WARP_TEST, BN_CLICKED, [this] { Render(); });
    OnControl(IDC_WARP_RESET, BN_CLICKED, [this] {
      m_mesh.Reset();
      m_editor->Window()->Refresh();
      Render();
    });
    OnControl(IDC_FE_PREVIEW, BN_CLICKED, [this] { OnPreviewButton(); });
    OnControl(IDC_FE_HELP, BN_CLICKED, [] { ShowEffectHelp(int(kWarpHelpTopic)); });
    // The hook sees keys before the focused control does. Skipping those other than F1 lets Enter,
    // Escape and Tab go on working.
    Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& e) {
      if (e.GetKeyCode() == WXK_F1) ShowEffectHelp(int(kWarpHelpTopic));
      else e.Skip();
    });
    return TRUE;
  }

  void OnOK() override {
    if (!m_mesh.Valid()) return;
    // The same mesh also serves the preview renders, so the flag is cleared before a run into the
    // real destination.
    m_mesh.Mesh().bPreview = 0;
    // A result of Preview is made again from the source, never leaked.
    FreeDestination();
    int ok = 0;
    {
      wxBusyCursor wait;
      ok = k32FeAction(kWarping, m_record->nQualityLevel, &m_mesh.Mesh(), m_record->nSrcImageType, m_source,
                       m_record->pSrcMask, m_record->ppDestBuf, m_record->pdsPCB);
    }
    m_mesh.Free();
    if (ok) {
      // Options go back to the caller only after a successful run; a failed or cancelled dialog
      // leaves the caller's copy as it was.
      if (m_record->pOptions) std::memcpy(m_record->pOptions, &m_options, sizeof m_options);
    } else {
      // Drops whatever a failed run may have left, so the caller does not receive a partial
      // result.
      FreeDestination();
    }
    EndDialog(ok ? 1 : 0);
  }

  void OnCancel() override {
    m_mesh.Free();
    // A picture made earlier by Preview may still sit in the destination, and cancelling must not
    // hand it over.
    FreeDestination();
    c32SetDLLErrInfo(nullptr, FE_ERR_CANCELLED, 0, 0, 0, 0);
    EndDialog(0);
  }

  // Preview: the warp into the document, then the result window over the
  // dialog, whose Undo/Redo asks the host to show either picture.
  void OnPreviewButton() {
    if (!m_mesh.Valid()) return;
    m_mesh.Mesh().bPreview = 0;
    FreeDestination();
    int ok = 0;
    {
      wxBusyCursor wait;
      ok = k32FeAction(kWarping, m_record->nQualityLevel, &m_mesh.Mesh(), m_record->nSrcImageType, m_source,
                       m_record->pSrcMask, m_record->ppDestBuf, m_record->pdsPCB);
    }
    if (!ok) {
      FreeDestination();
      ShowFailed();
      return;
    }
    // Called once the warped picture is in the destination buffer, and before the window whose
    // Undo/Redo refers to it.
    HostCall(8);
    CWarpResultWindow result(this, GetTitle(), [this](int code) { HostCall(code); });
    // The dialog steps aside while the window is up; hidden as a plain
    // window, since hiding a modal dialog ends its run.
    wxTopLevelWindow::Show(false);
    // Points to a local object, so it is cleared as soon as DoModal returns.
    m_resultOpen = &result;
    result.DoModal();
    m_resultOpen = nullptr;
    wxTopLevelWindow::Show(true);
    const int answer = result.Answer();
    // OnOK renders again from the source instead of keeping the previewed buffer. After Continue
    // the answer is 0, so neither branch runs, the dialog stays open and the destination keeps the
    // preview until the next run or Cancel.
    if (answer == IDOK) OnOK();
    else if (answer == IDCANCEL) OnCancel();
  }
  CDialog* ResultWindow() const { return m_resultOpen; }

  // For the tests.
  CWarpMeshData& MeshData() { return m_mesh; }
  CMeshEditor* Editor() const { return m_editor.get(); }
  HBUF32 Preview() const { return m_picture ? m_picture->Source() : nullptr; }
  int Renders() const { return m_renders; }

 private:
  BOOL Fail() {
    c32SetDLLErrInfo(nullptr, FE_ERR_NO_MEMORY, kWarpHelpTopic, 0, 0, 0);
    // Fail is called from OnInitDialog, so closing is put off until pending events are handled
    // instead of ending the dialog in the middle of its own setup.
    CallAfter([this] { EndDialog(0); });
    return FALSE;
  }

  void HostCall(int code) {
    DSAIK32PCB* host = m_record->pdsPCB;
    // The host and its callback are both optional; without them the call does nothing.
    if (host && host->pProcessCBFct) host->pProcessCBFct(code, 0, 0, host->pData);
  }

  void ShowFailed() {
    const std::string text = EffectString(FE_TEXT_FAILED, "Unable to perform the specified effect.");
    // The box holds raw pointers into m_title and text, so both strings must stay alive until
    // c32ShowMb returns.
    SHOWMBPARAM box{GetSafeHwnd(), m_title.c_str(), 0, text.c_str(), 1, 1, kWarpHelpTopic, kWarpHelpTopic, 100, 0,
                    nullptr};
    c32ShowMb(&box);
  }

  void FreeDestination() {
    // Clearing the pointer after the free makes repeated calls harmless, which matters because
    // Preview, OK and Cancel can follow one another.
    if (m_record->ppDestBuf && *m_record->ppDestBuf) {
      buf32Free(static_cast<HBUF32>(*m_record->ppDestBuf));
      *m_record->ppDestBuf = nullptr;
    }
  }

  // Rebuilding for a new grid size drops every moved point; a mesh that
  // cannot be built is never handed to the engine.
  void OnGridSize(int size) {
    // Choosing the current size again keeps the moved points, unless the last build failed; then
    // it counts as a retry.
    if (size == m_options.nGridSize && m_mesh.Valid()) return;
    m_options.nGridSize = size;
    int w = 0, h = 0;
    buf32GetWHU(m_source, &w, &h, nullptr);
    const bool built = m_mesh.Build(w, h, size);
    // These buttons all need a mesh, so they go grey when the build fails and come back after one
    // that succeeds. Cancel and the grid size choices stay available.
    for (int id : {IDC_WARP_TEST, IDC_WARP_RESET, IDC_FE_PREVIEW, IDOK})
      if (wxWindow* button = FindWindow(id)) button->Enable(built);
    // Needed even though the address is the same: it writes the display scale into the rebuilt
    // mesh and repaints.
    m_editor->SetMesh(&m_mesh);
  }

  // The warped picture into the preview control.
  void Render() {
    if (!m_mesh.Valid()) return;
    m_mesh.Mesh().bPreview = 1;
    void* result = nullptr;
    int ok = 0;
    {
      wxBusyCursor wait;
      // The result goes to a local buffer and no host block is passed, so a test render leaves the
      // record's destination alone.
      ok = k32FeAction(kWarping, m_record->nQualityLevel, &m_mesh.Mesh(), m_record->nSrcImageType, m_source,
                       m_record->pSrcMask, &result, nullptr);
    }
    m_mesh.Mesh().bPreview = 0;
    if (!ok || !result) {
      ShowFailed();
      return;
    }
    // The preview control takes over the result on success; if it refuses, the buffer is freed
    // here.
    if (!m_picture->SetPicture(static_cast<HBUF32>(result))) buf32Free(static_cast<HBUF32>(result));
    ++m_renders;
  }

  tagKPVIEWPARAM* m_record;
  std::string m_title;
  WarpingOptions m_options{1, 1};
  // Taken from the record and not freed here, unlike the buffers this dialog makes itself.
  HBUF32 m_source = nullptr;
  Buffer m_display;
  CPicControl* m_picture = nullptr;
  std::unique_ptr<CMeshEditor> m_editor;
  CWarpMeshData m_mesh;
  int m_renders = 0;
  CDialog* m_resultOpen = nullptr;
};

// The dialog now in its modal run, or null; the testing hooks below reach it through this pointer.
CWarpDialog* g_openWarp = nullptr;

}  // namespace

INT_PTR RunWarpDialog(HWND parent, tagKPVIEWPARAM* record) {
  if (!record || !EffectResources()) return 0;
  CWarpDialog dialog(record, OwnerWindow(parent));
  g_openWarp = &dialog;
  const INT_PTR result = dialog.DoModal();
  g_openWarp = nullptr;
  // Any ending other than 1 is reported to the caller as 0, the same value as when the dialog
  // could not be started.
  return result == 1 ? 1 : 0;
}

namespace testing_hooks {

// Drags inner point i, j to x, y in image units by sending mouse events through the window's
// handlers, so hit testing and confinement apply as they do for a user. True means the events were
// sent, not that the point reached x, y.
bool WarpDragPoint(int i, int j, double x, double y) {
  if (!g_openWarp || !g_openWarp->Editor()) return false;
  CMeshEditor& editor = *g_openWarp->Editor();
  const WarpPoint at = g_openWarp->MeshData().Current(i, j);
  auto send = [&](wxEventType type, wxPoint p) {
    wxMouseEvent e(type);
    e.SetPosition(p);
    e.SetLeftDown(type != wxEVT_LEFT_UP);
    e.SetEventObject(editor.Window());
    editor.Window()->GetEventHandler()->ProcessEvent(e);
  };
  const wxPoint from = editor.ToWindow(at.x, at.y), to = editor.ToWindow(x, y);
  send(wxEVT_LEFT_DOWN, from);
  // Two motions, halfway and then at the target, imitate a real drag; the last marker position
  // comes from the release point.
  send(wxEVT_MOTION, (from + to) / 2);
  send(wxEVT_MOTION, to);
  send(wxEVT_LEFT_UP, to);
  return true;
}
bool WarpPointAt(int i, int j, double& x, double& y) {
  if (!g_openWarp || !g_openWarp->MeshData().Valid()) return false;
  const ::WarpPoint at = g_openWarp->MeshData().Current(i, j);
  x = at.x;
  y = at.y;
  return true;
}
int WarpColumns() { return g_openWarp && g_openWarp->MeshData().Valid() ? g_openWarp->MeshData().Columns() : 0; }
// -1 tells a closed dialog from an open one that has not rendered yet, which gives 0.
int WarpRenders() { return g_openWarp ? g_openWarp->Renders() : -1; }
wxDialog* WarpResultWindow() { return g_openWarp ? g_openWarp->ResultWindow() : nullptr; }

}  // namespace testing_hooks

}  // namespace k32feui
