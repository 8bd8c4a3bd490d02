/*
 * Previews files that have no viewer of their own, and slideshow packages one slide at a time. The
 * file panel works out whether the item opens in the photo editor or through the desktop, and
 * allows its Open button accordingly. In the slideshow panel, SetFile loads the slide list through
 * a service hook, the bar's slider holds the position, and ShowSlide makes the picture that the
 * information window draws. Buttons, slider and menu commands all end in CSlideshowBar::Command,
 * which updates slider, caption and picture together. Running a show is bracketed by Play and
 * EndShow, which also keep the busy calls paired.
 */
#include "previewui/OtherPreviewPanels.h"

#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include "appcore/FileKinds.h"
#include "appcore/MessageBoxes.h"
#include "platform/MessageBoxCodes.h"
#include "platform/CommandLine.h"
#include "platform/Process.h"
#include "platform/ui/DibImage.h"
#include "platform/ui/Messages.h"
#include "preview/PanelRules.h"
#include "prefs/InstalledPrograms.h"
#include "previewui/PreviewGlyphs.h"
#include "previewui/PreviewPane.h"
#include "res/Vmb_Res.h"

using namespace preview;

namespace {
constexpr UINT kMsgNoProgram = res::Vmb_Res::text::NoProgramOnComputerSet;
// Upper limit for the caption's width; the bar narrows it to fit its own size.
constexpr int kCaptionWidth = 800;
}  // namespace

// --- Other file or folder ---------------------------------------------------

CFilePreviewPanel::CFilePreviewPanel(CPreviewPane* pane) : CPreviewPanel(pane, kPanelOtherFile, kBarFile) {}

// Decides here how Open will work later. An editor object can be opened only if an editor path is
// set, so without one the Open button is disabled; other files may always try the desktop's
// handler.
void CFilePreviewPanel::SetFile(const char* path) {
  m_path = path ? path : "";
  m_info->SetInfo(path);
  if (m_path.empty()) return;
  DWORD flags = 0;
  appcore::GetFileTypeEx(m_path.c_str(), &flags);
  if (flags & appcore::FILEKIND_F_EDITOR_OBJECT) {
    m_editorMode = true;
    m_editorPath = prefs::GetPhotoEditorPath();
    FileBarWnd()->SetOpenAllowed(!m_editorPath.empty());
  } else {
    m_editorMode = false;
    FileBarWnd()->SetOpenAllowed(true);
  }
}

void CFilePreviewPanel::Open() {
  OpenFns fns;
  fns.runEditor = [](const std::string& editor, const std::string& file) {
    // The editor gets the file as one argument: no shell reads the name.
    const std::string argv[] = {editor, file};
    HANDLE h = platform::SpawnProcess(argv);
    if (!h) return false;
    // Closing the handle only gives up our reference; the editor keeps running.
    CloseHandle(h);
    return true;
  };
  fns.shellOpen = [](const char* verb, const std::string& file, const std::string& folder) {
    // ShellExecute reports success with a value above 32, so the result is passed on as a number
    // and not as a handle.
    return reinterpret_cast<INT_PTR>(ShellExecute(nullptr, verb, file.c_str(), nullptr,
                                                  folder.empty() ? nullptr : folder.c_str(), kShowNormal));
  };
  // OpenOtherFile picks one of the two functions by m_editorMode; the message appears only for the
  // result that no program was found.
  if (OpenOtherFile(m_editorMode, m_editorPath, RealPath(), fns) == kOpenNoProgram)
    appcore::FormatMessageBox(PreviewPaneServices().mainWnd, kMsgNoProgram, MB_OK | MB_ICONINFORMATION);
}

void CFilePreviewPanel::OnCommand(UINT id) {
  switch (id) {
    case cmd::kProperties:
    case cmd::kOtherProperties: PostToMain(cmd::kFileProperties); break;
    case cmd::kOpenFile:
      // The command also comes from the menu and from CPreviewPane::PlayMedia, which don't look at
      // the button, so the permission is checked again here.
      if (FileBarWnd()->OpenAllowed()) Open();
      break;
    default: break;
  }
}

// --- Slideshow package ------------------------------------------------------

namespace {

// The information window of the slideshow panel: the current slide.
class CSlideshowInfoWnd : public CPreviewInfoWnd {
 public:
  CSlideshowInfoWnd(CSlideshowPreviewPanel* panel) : CPreviewInfoWnd(panel, kPanelSlideshow), m_show(panel) {
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
      // The picture is made to fit the window, so a new size needs the current slide rendered
      // again.
      if (m_show->Count() > 0) m_show->ShowSlide(m_show->Current());
      e.Skip();
    });
  }

 protected:
  // Draws the picture, or an empty white frame of thumbnail size when there is none, with the
  // caption below. In a 200 by 200 window an 80 by 80 frame starts at 60, 60, its bottom row is
  // 139 and the caption starts at 143.
  void Draw(wxDC& dc) override {
    dc.SetBackground(wxBrush(PreviewButtonFace()));
    dc.Clear();
    // With no slides Current() and Count() are both 0, so this also protects the index into
    // Slides() below.
    if (m_show->Current() >= m_show->Count()) return;
    const wxSize client = GetClientSize();
    const wxBitmap& pic = m_show->Picture();
    int w = 80, h = 80;
    if (pic.IsOk()) {
      w = pic.GetWidth();
      h = pic.GetHeight();
    } else if (auto& size = PreviewPaneServices().thumbSize) {
      size(&w, &h);
    }
    const wxRect cell((client.x - w) / 2, (client.y - h) / 2, w, h);
    if (pic.IsOk()) {
      dc.DrawBitmap(pic, cell.GetTopLeft());
    } else {
      dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
      dc.SetBrush(*wxWHITE_BRUSH);
      dc.DrawRectangle(cell);
    }
    const auto& slide = m_show->Slides()[static_cast<size_t>(m_show->Current())];
    if (!slide.caption.empty()) {
      dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
      const wxString text = wxString::FromUTF8(slide.caption);
      dc.DrawText(text, (client.x - dc.GetTextExtent(text).x) / 2, cell.GetBottom() + 4);
    }
  }

 private:
  CSlideshowPreviewPanel* m_show;
};

}  // namespace

CSlideshowBar::CSlideshowBar(CSlideshowPreviewPanel* panel)
    : wxPanel(panel, kId, wxDefaultPosition, wxSize(200, CPreviewBar::kHeight), wxBORDER_NONE, "CSlideshowBar"),
      m_panel(panel) {
  SetBackgroundColour(PreviewButtonFace());
  // This text is a format, not a label to be seen: the first Init reads it back before
  // UpdateCaption replaces it.
  m_caption = new wxStaticText(this, CPreviewBar::kIdText, "Slide %d of %d: %s",
                               wxPoint(6, 4), wxSize(kCaptionWidth, 18), wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_MIDDLE);
  m_slider = new wxSlider(this, CPreviewBar::kIdSlider, 0, 0, 1, wxPoint(4, 26), wxSize(150, 26));
  struct B {
    UINT id;
    UINT tip;
    const char* label;
  };
  // Buttons are placed from left to right with gaps of 4: narrow ones at 160 and 194, wide ones at
  // 228 and 282.
  int x = 160;
  for (const B& b : {B{cmd::kSlidePrevious, 24510, "<"}, B{cmd::kSlideNext, 24511, ">"},
                     B{cmd::kSlideEdit, 24512, "Edit"}, B{cmd::kSlidePlay, 24513, "Play"}}) {
    const bool narrow = b.id == cmd::kSlidePrevious || b.id == cmd::kSlideNext;
    wxButton* button =
        narrow ? new wxBitmapButton(this, static_cast<int>(b.id),
                                    PreviewGlyph(b.id == cmd::kSlidePrevious ? cmd::kBack : cmd::kForward),
                                    wxPoint(x, 25), wxSize(30, 28))
               : new wxButton(this, static_cast<int>(b.id), b.label, wxPoint(x, 25), wxSize(50, 28));
    button->SetToolTip(wxString::FromUTF8(PreviewText(b.tip, b.label)));
    button->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { Command(e.GetId()); });
    x += (narrow ? 30 : 50) + 4;
  }
  // Thumb tracking is not bound, so dragging across many slides doesn't make a picture for each of
  // them.
  m_slider->Bind(wxEVT_SCROLL_THUMBRELEASE, [this](wxScrollEvent&) { Command(CPreviewBar::kIdSlider); });
  m_slider->Bind(wxEVT_SCROLL_CHANGED, [this](wxScrollEvent&) { Command(CPreviewBar::kIdSlider); });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    m_caption->SetSize(kCaptionWidth, -1);
    // Leaves 6 pixels on both sides: a bar 200 wide gives a caption of 188, and the width never
    // falls below 10.
    m_caption->SetSize(std::min(kCaptionWidth, std::max(10, GetClientSize().x - 12)), -1);
    e.Skip();
  });
  Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) { ShowBarMenu(this, m_panel); });
}

// Starts the bar at the first of count slides. The panel's slide list has to be in place already,
// because UpdateCaption reads the file name from it. For 0 or 1 slides the slider's range is 0 to
// 0.
void CSlideshowBar::Init(int count) {
  if (m_format.empty()) m_format = m_caption->GetLabel().utf8_string();
  m_count = count;
  m_slider->SetRange(0, std::max(0, count - 1));
  m_slider->SetPageSize(1);
  m_slider->SetValue(0);
  UpdateCaption(0);
}

// An index outside the list, such as 0 in an empty one, gives a caption with an empty file name.
void CSlideshowBar::UpdateCaption(int index) {
  const auto& slides = m_panel->Slides();
  const std::string file =
      index >= 0 && index < static_cast<int>(slides.size()) ? slides[static_cast<size_t>(index)].file : std::string();
  m_caption->SetLabel(wxString::FromUTF8(SlideCaption(m_format, index, m_count, file)));
  FindWindow(static_cast<int>(cmd::kSlidePrevious))->Enable(SlidePreviousEnabled(index));
  FindWindow(static_cast<int>(cmd::kSlideNext))->Enable(SlideNextEnabled(index, m_count));
}

// Call this after Init: previous and next depend on the slider's position and m_count as well as
// on the switch.
void CSlideshowBar::EnableControls(bool on) {
  m_slider->Enable(on);
  for (UINT id : {cmd::kSlideEdit, cmd::kSlidePlay}) FindWindow(static_cast<int>(id))->Enable(on);
  const int p = m_slider->GetValue();
  FindWindow(static_cast<int>(cmd::kSlidePrevious))->Enable(on && SlidePreviousEnabled(p));
  FindWindow(static_cast<int>(cmd::kSlideNext))->Enable(on && SlideNextEnabled(p, m_count));
}

bool CSlideshowBar::HasControl(int id) const { return FindWindow(id) != nullptr; }

bool CSlideshowBar::IsControlEnabled(int id) const {
  wxWindow* w = FindWindow(id);
  return w && w->IsEnabled();
}

// The slider's value is the current position, and ShowSlide doesn't move it, so each step sets
// slider, caption and picture. Steps beyond the ends are ignored: with 3 slides, next does nothing
// at position 2.
void CSlideshowBar::Command(int id) {
  const int p = m_slider->GetValue();
  switch (id) {
    case CPreviewBar::kIdSlider:
      UpdateCaption(p);
      m_panel->ShowSlide(p);
      break;
    case static_cast<int>(cmd::kSlidePrevious):
      if (p > 0) {
        m_slider->SetValue(p - 1);
        UpdateCaption(p - 1);
        m_panel->ShowSlide(p - 1);
      }
      break;
    case static_cast<int>(cmd::kSlideNext):
      if (p < m_count - 1) {
        m_slider->SetValue(p + 1);
        UpdateCaption(p + 1);
        m_panel->ShowSlide(p + 1);
      }
      break;
    case static_cast<int>(cmd::kSlideEdit): {
      const PreviewServices& s = PreviewPaneServices();
      if (s.mainWnd) ::PostMessage(s.mainWnd, WM_COMMAND, cmd::kEditSlideshow, 0);
      break;
    }
    case static_cast<int>(cmd::kSlidePlay): m_panel->Play(); break;
    default: break;
  }
}

CSlideshowPreviewPanel::CSlideshowPreviewPanel(CPreviewPane* pane)
    : CPreviewPanel(pane, kPanelSlideshow, kBarSlideshow) {}

// A running show is ended with its panel, so that its busy state is ended too.
CSlideshowPreviewPanel::~CSlideshowPreviewPanel() { EndShow(); }

bool CSlideshowPreviewPanel::Create() {
  // The base makes no bar for this mode, so its result, which requires one, is not used; the bar
  // and information window are set up here instead.
  CPreviewPanel::Create();
  m_bar = new CSlideshowBar(this);
  SetCurrentBar(m_bar);
  SetInfoWnd(new CSlideshowInfoWnd(this));
  // Laid out again now that both windows are known to the base.
  PanelLayout();
  ResetSlides();
  return true;
}

// An empty path, a missing real path, a missing loader or a failed load leaves the panel empty and
// disabled. The loader fills a local list, so a failed load can't leave half of a new list in
// m_slides.
void CSlideshowPreviewPanel::SetFile(const char* path) {
  m_path = path ? path : "";
  m_info->SetInfo(path);
  if (m_path.empty()) {
    ResetSlides();
    return;
  }
  std::vector<PreviewServices::Slide> slides;
  const PreviewServices& s = PreviewPaneServices();
  if (RealPath().empty() || !s.loadSlideshow || !s.loadSlideshow(RealPath(), &slides)) {
    ResetSlides();
    return;
  }
  // The list is replaced before Init and ShowSlide, both of which read it.
  m_slides = std::move(slides);
  m_picture = wxBitmap();
  m_bar->Init(Count());
  ShowSlide(0);
  m_info->Enable();
  m_bar->EnableControls(true);
}

void CSlideshowPreviewPanel::ResetSlides() {
  m_info->Refresh();
  m_info->Disable();
  m_slides.clear();
  m_picture = wxBitmap();
  m_current = 0;
  m_bar->Init(0);
  m_bar->EnableControls(false);
}

// Makes the picture for one slide at the size that fits the window now. An index out of range only
// changes m_current and repaints.
void CSlideshowPreviewPanel::ShowSlide(int index) {
  m_current = index;
  if (index >= 0 && index < Count()) {
    const PreviewServices& s = PreviewPaneServices();
    if (s.beginBusy) s.beginBusy();
    int tw = 80, th = 80;
    if (s.thumbSize) s.thumbSize(&tw, &th);
    // The largest size of the thumbnails' shape inside the window.
    const wxSize client = m_info->GetClientSize();
    // Fits by width first, then by height if that is too tall. With a 400 by 200 window and an 80
    // by 80 thumbnail shape, 400 by 400 is too tall and becomes 200 by 200. The lower limits of 1
    // prevent division by zero and empty sizes.
    wxSize target(std::max(1, client.x), std::max(1, client.x * th / std::max(1, tw)));
    if (target.y > client.y) target = wxSize(std::max(1, client.y * tw / std::max(1, th)), std::max(1, client.y));
    if (target != m_pictureSize) m_picture = wxBitmap();
    m_pictureSize = target;
    const auto& slide = m_slides[static_cast<size_t>(index)];
    wxBitmap pic;
    // Slides of another kind, or whose file is gone, get no picture, and the information window
    // draws its empty frame.
    if ((slide.kind == 0 || slide.kind == 1) && s.makeThumbnail && wxFileExists(wxString::FromUTF8(slide.file))) {
      const std::vector<uint8_t> dib = s.makeThumbnail(slide.file, slide.kind == 1, target.x, target.y);
      if (!dib.empty()) pic = platform::ui::DibToBitmap(dib);
    }
    m_picture = pic;
    if (s.endBusy) s.endBusy();
  }
  m_info->Refresh();
}

void CSlideshowPreviewPanel::Play() {
  const PreviewServices& s = PreviewPaneServices();
  if (!s.playSlideshow || RealPath().empty()) return;
  wxBusyCursor wait;
  // Busy begins before a previous show is ended, so the state isn't dropped between the two. It
  // stays on for the whole show and is ended by EndShow, or below if the show didn't start.
  if (s.beginBusy) s.beginBusy();
  EndShow();
  m_playing = s.playSlideshow(RealPath(), GetSafeHwnd());
  if (!m_playing && s.endBusy) s.endBusy();
}

// Does nothing unless a show is running, so repeated calls don't end the busy state twice.
void CSlideshowPreviewPanel::EndShow() {
  if (!m_playing) return;
  const PreviewServices& s = PreviewPaneServices();
  if (s.endSlideshow) s.endSlideshow();
  m_playing = false;
  if (s.endBusy) s.endBusy();
}

// Returns 0 for commands without a control on this bar, leaving them to the caller; otherwise the
// command follows its button's state.
int CSlideshowPreviewPanel::OnUpdatePanelCommand(CCmdUI* ui) {
  if (ui->m_nID == cmd::kToggleBar) return CPreviewPanel::OnUpdatePanelCommand(ui);
  if (!m_bar->HasControl(static_cast<int>(ui->m_nID))) return 0;
  ui->Enable(m_bar->IsControlEnabled(static_cast<int>(ui->m_nID)));
  return 1;
}

void CSlideshowPreviewPanel::OnPanelCommand(int id) {
  // Relies on the slide command ids being consecutive from kSlidePrevious to kSlidePlay.
  if (id >= static_cast<int>(cmd::kSlidePrevious) && id <= static_cast<int>(cmd::kSlidePlay))
    m_bar->Command(id);
  else
    CPreviewPanel::OnPanelCommand(id);
}

void CSlideshowPreviewPanel::OnCommand(UINT id) {
  if (id == cmd::kProperties) PostToMain(cmd::kFileProperties);
  else if (id >= cmd::kSlidePrevious && id <= cmd::kSlidePlay) m_bar->Command(static_cast<int>(id));
}

LRESULT CSlideshowPreviewPanel::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // playSlideshow was given this panel's handle, and the message counts only while a show is
  // marked as running. Focus then returns to the panel.
  if (msg == kMsgShowEnded) {
    if (wParam == 0 && m_playing) {
      EndShow();
      SetFocus();
    }
    return 0;
  }
  return CPreviewPanel::WindowProc(msg, wParam, lParam);
}
