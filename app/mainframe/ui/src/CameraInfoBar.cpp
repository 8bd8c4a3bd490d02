/*
 * Shows the shooting data of one picture in a small floating window, with a slider for the lens's
 * focal range. Fill clears the window, takes make, model and time from the RAW library for RAW
 * files, and then lets EXIF values replace them. The labels themselves hold the values: SetField
 * writes them by window id and CopyToClipboard reads them back. The constructor restores the
 * window's place and the destructor stores it. Closing normally only hides the window, so it can
 * be shown again.
 */
#include "mainframeui/CameraInfoBar.h"

#include <cmath>
#include <cstring>

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/display.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include "VmbExif/VmbExif.h"
#include "appcore/AppResources.h"
#include "appcore/FileKinds.h"
#include "mainframe/CameraInfoText.h"
#include "platform/Modules.h"
#include "platform/ui/WindowSystem.h"
#include "settings/SettingsStore.h"

using namespace camera_info;

namespace {

constexpr char kCameraSection[] = "Camera";
// Tested against the flags that GetFileType returns; Fill asks the RAW library only when this bit
// is set.
constexpr DWORD kRawFlag = 0x2000;

// Captions of the fields (the id + 60).
const char* const kCaptions[] = {"Exposure time:", "F number:", "Focal length:", "Exposure bias:", "ISO speed:",
                                 "Flash:", "Date:", "Time:", "Make:", "Model:"};


// The camera RAW library's description of a file.
struct RawImageInfo {
  char make[64];
  char model[64];
  int64_t time;
  int32_t spare;
};
static_assert(sizeof(RawImageInfo) >= 132);

}  // namespace

// Builds the controls, binds the events and finally moves the window to its stored place; the
// position given to wxFrame holds only until that Move. Copy and Edit start disabled, since no
// file has been filled in yet.
CvmbCameraPropertyDB::CvmbCameraPropertyDB(wxWindow* parent)
    : wxFrame(parent, kTemplate, wxString::FromUTF8(appcore::LoadAppStringOr(kCaption, "Shot Information")), wxPoint(3000, 3000),
              wxDefaultSize, wxCAPTION | wxCLOSE_BOX | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT,
              "CvmbCameraPropertyDB") {
  auto* panel = new wxPanel(this);
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* grid = new wxFlexGridSizer(2, 4, 10);
  grid->AddGrowableCol(1);
  for (UINT id = kFirstField; id <= kLastField; ++id) {
    // The caption's id is the field's id plus kCaptionOffset, which is how CopyToClipboard finds
    // it again.
    auto* caption = new wxStaticText(panel, static_cast<int>(id + kCaptionOffset), kCaptions[id - kFirstField]);
    caption->SetFont(caption->GetFont().Bold());
    grid->Add(caption, 0, wxALIGN_RIGHT);
    // The fixed width and wxST_NO_AUTORESIZE keep the column steady when SetField puts in a longer
    // or shorter text.
    grid->Add(new wxStaticText(panel, static_cast<int>(id), wxString(), wxDefaultPosition, wxSize(170, -1),
                               wxST_NO_AUTORESIZE),
              0, wxEXPAND);
  }
  top->Add(grid, 0, wxEXPAND | wxALL, 10);
  auto* focal = new wxBoxSizer(wxHORIZONTAL);
  focal->Add(new wxStaticText(panel, kShortestText, wxString(), wxDefaultPosition, wxSize(80, -1)), 0,
             wxALIGN_CENTER_VERTICAL);
  m_slider = new wxSlider(panel, kSlider, 0, 0, 1, wxDefaultPosition, wxSize(100, -1),
                          wxSL_HORIZONTAL | wxSL_AUTOTICKS | wxSL_SELRANGE);
  focal->Add(m_slider, 1, wxEXPAND | wxLEFT | wxRIGHT, 4);
  focal->Add(new wxStaticText(panel, kLongestText, wxString(), wxDefaultPosition, wxSize(80, -1), wxALIGN_RIGHT), 0,
             wxALIGN_CENTER_VERTICAL);
  top->Add(focal, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_copy = new wxButton(panel, kCopy, "Copy");
  buttons->Add(m_copy, 0, wxRIGHT, 6);
  m_edit = new wxButton(panel, kEditExif, "Edit EXIF...");
  buttons->Add(m_edit, 0, wxRIGHT, 6);
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(panel, kClose, "Close"), 0);
  top->Add(buttons, 0, wxEXPAND | wxALL, 10);
  panel->SetSizer(top);
  auto* frameSizer = new wxBoxSizer(wxVERTICAL);
  frameSizer->Add(panel, 1, wxEXPAND);
  SetSizerAndFit(frameSizer);
  m_copy->Enable(false);
  m_edit->Enable(false);

  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CopyToClipboard(); }, kCopy);
  // The callback gets its own copy of the path: if it leads back to Fill, m_path is assigned while
  // the callback is still using its argument.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // The editor may change the file: it is shown again afterwards.
    if (m_onEditExif && !m_path.empty()) m_onEditExif(std::string(m_path));
  }, kEditExif);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); }, kClose);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    // A close that can't be vetoed must go through to the default handler, which destroys the
    // window.
    if (e.CanVeto()) {
      Hide();  // the bar lives with the main window
      e.Veto();
    } else {
      e.Skip();
    }
  });
  // The hook sees keys before the focused control does. Skip passes on everything but Escape;
  // without it the buttons and the slider would get no keys.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_ESCAPE) Hide();
    else e.Skip();
  });

  // The stored place, (0, 0) when it is off the screen.
  const wxRect main = parent ? parent->GetScreenRect() : wxRect(0, 0, 800, 600);
  const wxRect screen = wxDisplay(0u).GetGeometry();
  CSettingsStore store;
  // With nothing stored, the window starts near the middle of the main window: for a main window
  // at x 100 and 1200 wide, x is 100 + 600 - 150 = 550.
  const int x = store.GetInt(kCameraSection, "PosX", main.x + main.width / 2 - 150);
  const int y = store.GetInt(kCameraSection, "PosY", main.y + main.height / 2 - 350);
  const POINT p = ClampStoredPosition(x, y, screen.width, screen.height);
  Move(p.x, p.y);
}

CvmbCameraPropertyDB::~CvmbCameraPropertyDB() {
  // Wayland tells no program where its window is: the stored place stays.
  if (platform::ui::OnWayland()) return;
  const wxPoint p = GetPosition();
  CSettingsStore store;
  store.WriteInt(kCameraSection, "PosX", p.x);
  store.WriteInt(kCameraSection, "PosY", p.y);
}

// Showing first checks that the window can still be seen, as the desktop may have shrunk since it
// was placed. If it lies mostly outside, it is centred on the first display.
void CvmbCameraPropertyDB::ShowBar(bool show) {
  if (!show) {
    Hide();
    return;
  }
  const wxRect r = GetScreenRect();
  const wxRect desk = wxDisplay(0u).GetGeometry();
  // wxRect's right and bottom edges are inclusive while a RECT's are not, hence the + 1: x 100
  // with width 300 gives GetRight() 399 and a RECT edge of 400.
  if (MostlyOffDesktop(RECT{r.x, r.y, r.GetRight() + 1, r.GetBottom() + 1}, desk.width, desk.height))
    Move(desk.x + (desk.width - r.width) / 2, desk.y + (desk.height - r.height) / 2);
  Show();
  Raise();
}

// FindWindow searches the panel's children too. An id that is missing or belongs to another kind
// of control is passed over.
void CvmbCameraPropertyDB::SetField(UINT id, const std::string& text) {
  if (auto* t = dynamic_cast<wxStaticText*>(FindWindow(static_cast<int>(id)))) t->SetLabel(wxString::FromUTF8(text));
}

std::string CvmbCameraPropertyDB::FieldText(UINT id) const {
  auto* t = dynamic_cast<wxStaticText*>(FindWindow(static_cast<int>(id)));
  return t ? t->GetLabel().utf8_string() : std::string();
}

// Returns to the state without a file's data, so nothing of the previous picture remains when the
// next one lacks a value. The range 0 to 1 is a placeholder, the same as in the constructor.
void CvmbCameraPropertyDB::Clear() {
  for (UINT id = kFirstField; id <= kLastField; ++id) SetField(id, "");
  SetField(kShortestText, "");
  SetField(kLongestText, "");
  m_slider->SetRange(0, 1);
  m_slider->SetValue(0);
  m_slider->ClearSel();
  m_slider->ClearTicks();
  m_hasExif = false;
  m_copy->Enable(false);
}

// Loads the library for this one call and frees it before returning. Gives false when the library
// or one of its three entry points can't be found; Fill carries on with EXIF either way.
bool CvmbCameraPropertyDB::FillFromRaw(const std::string& path) {
  HMODULE lib = LoadLibrary("klibraw.dll");
  if (!lib) return false;
  using InitFn = int (*)(const char*);
  using IdentifyFn = int (*)();
  using InfoFn = int (*)(void*, const char*);
  auto init = reinterpret_cast<InitFn>(GetProcAddress(lib, "InitDCRaw"));
  auto identify = reinterpret_cast<IdentifyFn>(GetProcAddress(lib, "IdentifyRawData"));
  auto info = reinterpret_cast<InfoFn>(GetProcAddress(lib, "GetImageInfo"));
  bool filled = false;
  if (init && identify && info) {
    init(path.c_str());
    identify();
    unsigned char record[132] = {};
    info(record, path.c_str());
    // One byte more than the 64 copied, so the text ends in a zero even when the record fills its
    // whole field.
    char make[65] = {}, model[65] = {};
    std::memcpy(make, record, 64);
    std::memcpy(model, record + 64, 64);
    // The upper half stays zero because only four bytes are copied in. A zero time counts as
    // unknown and leaves date and time blank.
    int64_t when = 0;
    std::memcpy(&when, record + 128, 4);  // a 32-bit time value
    SetField(kFieldMake, make);
    SetField(kFieldModel, model);
    if (when > 0) {
      SetField(kFieldDate, LongDate(static_cast<std::time_t>(when)));
      SetField(kFieldTime, ShortTime(static_cast<std::time_t>(when)));
    }
    filled = true;
  }
  FreeLibrary(lib);
  return filled;
}

// Clear runs first, so each early return leaves either blank fields or just the RAW values. An
// empty path simply empties the window.
void CvmbCameraPropertyDB::Fill(const std::string& path) {
  Clear();
  m_path = path;
  m_edit->Enable(!path.empty() && VmbExif_IsFileWithExifExtension(path.c_str()));
  if (path.empty()) return;
  DWORD flags = 0;
  appcore::GetFileType(path.c_str(), &flags);
  if (flags & kRawFlag) FillFromRaw(path);
  CVmbExifObj exif;
  // Without EXIF the RAW values stay visible, but m_hasExif is still false and Copy stays
  // disabled.
  if (!exif.fnIsExifExist(path.c_str(), 1)) return;
  m_hasExif = true;
  m_copy->Enable(true);
  std::string s;
  // Writes a field only when EXIF has a non-empty value, so a missing one doesn't wipe out what
  // FillFromRaw found.
  auto data = [&](UINT field, int id, const std::string& suffix = {}) {
    if (exif.fnGetDataString(id, s) && !s.empty()) SetField(field, s + suffix);
  };
  data(541, VMBEXIF_DATA_EXPOSURE);
  data(542, VMBEXIF_DATA_FNUMBER);
  if (exif.fnGetStr_E35mmFocalLength(s, m_factor) && !s.empty()) SetField(543, s);
  data(544, VMBEXIF_DATA_BIAS);
  data(545, VMBEXIF_DATA_ISO, " " + appcore::LoadAppStringOr(kIsoUnit, "ISO"));
  data(546, VMBEXIF_DATA_FLASH);
  data(547, VMBEXIF_DATA_DATE);
  data(548, VMBEXIF_DATA_TIME);
  if (exif.fnGetInfo_ManufacturerName(s) && !s.empty()) SetField(549, s);
  if (exif.fnGetInfo_InputEquipmentModelName(s) && !s.empty()) SetField(550, s);
  double shortest = 0, longest = 0;
  if (exif.fnGetEXInfo_E35mmFocalLength_Range(shortest, longest)) {
    // Fractions are cut off: a range of 35.9 to 105.2 becomes 35 to 105.
    const int lo = static_cast<int>(shortest);
    const int hi = static_cast<int>(longest);
    const std::string tmpl = appcore::LoadAppStringOr(kFocalText, "%dx %d mm");
    SetField(kShortestText, FormatNumbers(tmpl, 1, lo));
    SetField(kLongestText, FormatNumbers(tmpl, ZoomFactor(lo, hi), hi));
    // A fixed lens has equal ends, so the upper one is raised by one to keep the range from being
    // empty: 50 to 50 becomes 50 to 51.
    m_slider->SetRange(lo, std::max(hi, lo + 1));
    m_slider->SetTickFreq(10);
    double now = 0;
    if (exif.fnGetInfo_E35mmFocalLength(now)) {
      m_slider->SetValue(static_cast<int>(now));
      // The marked stretch runs from the short end to the focal length in use, showing how far the
      // lens was zoomed.
      m_slider->SetSelection(lo, static_cast<int>(now));
      // Drawn with the next paint, once the toolkit has placed the new
      // marks: a paint forced now would draw them before they have a place.
      m_slider->Refresh();
    }
  }
  Layout();
}

bool CvmbCameraPropertyDB::CopyToClipboard() {
  if (!m_hasExif) return false;
  std::vector<std::string> captions, values;
  // Captions and values are gathered in step, so equal positions in the two lists belong together.
  for (UINT id = kFirstField; id <= kLastField; ++id) {
    auto* c = dynamic_cast<wxStaticText*>(FindWindow(static_cast<int>(id + kCaptionOffset)));
    captions.push_back(c ? c->GetLabel().utf8_string() : std::string());
    values.push_back(FieldText(id));
  }
  if (!wxTheClipboard->Open()) return false;
  wxTheClipboard->Clear();
  // The clipboard takes ownership of the data object, so it isn't deleted here. Close must follow
  // whether or not SetData worked, or other programs stay locked out.
  const bool set = wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(CopyText(captions, values))));
  wxTheClipboard->Close();
  return set;
}
