// The open-option dialog: whether the video bit rate a file declares fits its
// size and length, the rate its video really has, and a copy of the file that
// declares the measured rate.

#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/wx.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "DriverState.h"
#include "VmbComm/FileDialogs.h"
#include "k32Comm/SystemInfo.h"
#include "mpegcore/MpegInfo.h"
#include "mpegcore/MpegOptions.h"
#include "mpegcore/RateRepair.h"
#include "kvmpeg2/kvMPEG2.h"
#include "platform/Export.h"
#include "platform/MessageBoxCodes.h"
#include "platform/Profile.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Messages.h"
#include "res/Viores.h"

namespace kvmpeg2 {
namespace {

// Judges the declared video bit rate of one file, measures the real one on request and writes a
// corrected copy. VIODRIVER_OpenOption copies the caller's file information, reads the tolerance
// factor from the ini file and runs the dialog. The steps are tied together by the buttons:
// Measure is enabled only for an implausible rate, and Save only after a measurement has stored
// its result. Both jobs run in the dialog's own thread and report their progress through the same
// gauge.
enum : int {
  kIdProgress = 25901,
  kIdMeasure = 25902,
  kIdSave = 25903,
  kIdFileName = 25904,
  kIdVerdict = 25905,
};

enum : unsigned {
  kTextFits = res::Viores::text::Fits,
  kTextImplausible = res::Viores::text::Implausible,
  kTextDeclared = res::Viores::text::Declared,
  kTextMeasured = res::Viores::text::Measured,
  kTextVariable = res::Viores::text::Variable,
  kTextSaveFilter = res::Viores::text::SaveFilter,
};

// A text of the driver formatted with a kind word and a rate.
std::string FormatRate(unsigned id, const std::string& kind, int kbps) {
  // Built from pieces and not with printf, so a text with other conversions cannot read arguments
  // that are not there. "%s rate %d" with "variable" and 6000 has s = 0 and d = 8; the six
  // characters between them are kept, giving "variable rate 6000".
  std::string text = DriverText(id);
  // The texts hold one %s and one %d; anything else is shown as it stands.
  const std::size_t s = text.find("%s"), d = text.find("%d");
  if (s == std::string::npos || d == std::string::npos || s > d) return text;
  return text.substr(0, s) + kind + text.substr(s + 2, d - s - 2) + std::to_string(kbps) + text.substr(d + 2);
}

// The controls belong to the dialog as its child windows and are destroyed with it; the pointers
// kept here do not own them.
class OpenOptionDialog : public wxDialog {
 public:
  OpenOptionDialog(wxWindow* parent, std::string name, const VIOFILEINFO& info, double factor)
      : wxDialog(parent, 25900, "MPEG File"), name_(std::move(name)), info_(info) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, kIdFileName, wxString::FromUTF8(name_), wxDefaultPosition, wxDefaultSize,
                                wxST_ELLIPSIZE_MIDDLE),
               0, wxEXPAND | wxALL, 10);
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // Halves of 1 and 0 give 4294967296 bytes.
    const std::uint64_t size = static_cast<std::uint64_t>(info.fileSizeHigh) << 32 | info.fileSizeLow;
    const bool implausible =
        DeclaredRateImplausible(info.bitRate, size, info.frameCount, info.frameRate, factor);
    verdict_ = new wxStaticText(this, kIdVerdict, wxString::FromUTF8(DriverText(implausible ? kTextImplausible
                                                                                           : kTextFits)));
    verdict_->Wrap(420);
    sizer->Add(verdict_, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    // The gauge counts frames. Its range is at least 1, so a file without a known frame count
    // still gets a usable gauge.
    gauge_ = new wxGauge(this, kIdProgress, std::max(info.frameCount, 1), wxDefaultPosition, wxSize(420, -1));
    sizer->Add(gauge_, 0, wxEXPAND | wxALL, 10);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    measure_ = new wxButton(this, kIdMeasure, "&Measure");
    save_ = new wxButton(this, kIdSave, "&Save...");
    row->Add(measure_, 0, wxRIGHT, 6);
    row->Add(save_, 0, wxRIGHT, 20);
    row->AddStretchSpacer();
    row->Add(new wxButton(this, IDOK, "OK"), 0, wxRIGHT, 6);
    row->Add(new wxButton(this, IDCANCEL, "Cancel"));
    sizer->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    measure_->Enable(implausible);
    save_->Disable();
    SetEscapeId(IDCANCEL);
    measure_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Measure(); });
    save_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Save(); });
    // OK, Cancel and closing the window all end with 0, so the caller cannot tell them apart.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(0); }, IDOK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(0); }, IDCANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(0); });
  }

 private:
  // Progress callback of both measuring and saving. The count is clamped because it may pass the
  // frame count the gauge was made with, and wxYield lets the window repaint while the job holds
  // the thread. The result is true on every call.
  bool Step(int done) {
    gauge_->SetValue(std::clamp(done, 0, gauge_->GetRange()));
    wxYield();
    return true;
  }

  void Measure() {
    int measured = 0;
    wxBusyCursor busy;
    if (!MeasureVideoRate(name_, info_.frameRate, [this](int done) { return Step(done); }, measured)) {
      gauge_->SetValue(0);
      ::MessageBox(nullptr, "The video of this file cannot be read.", "MPEG File", MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    // Starts as null because VIODRIVER_GetOptions frees whatever record the handle already holds.
    MPEGOPTIONS* handle = nullptr;
    if (!VIODRIVER_GetOptions(&handle, name_.c_str())) {
      gauge_->SetValue(0);
      return;
    }
    auto& o = *reinterpret_cast<MpegOptions*>(handle);
    // The kind word is filled in only for a variable rate; otherwise it is empty and the text
    // shows the number alone.
    const std::string kind = info_.videoFlags & kVideoVariableRate ? DriverText(kTextVariable) : std::string();
    // The declared rate has to be read here, before the measured one is stored over it in the same
    // record.
    std::string text = FormatRate(kTextDeclared, kind, o.VideoKbps());
    // Rounds up to the next 100 kbit/s: 5801 becomes 5900, while 5800 stays 5800. The declared
    // rate is thus never below the measured one.
    kbps_ = (measured + 99) / 100 * 100;
    o.SetU16(opt::kVideoKbps, std::min(kbps_, 65535));
    o.SetF64(opt::kMaxRate, kbps_ * 1000.0);
    o.SetF64(opt::kRate, o.F64(opt::kMaxRate));
    text += FormatRate(kTextMeasured, kind, kbps_);
    // `o` refers to this record, so nothing may use it after this line.
    VIODRIVER_FreeOptions(handle);
    verdict_->SetLabel(wxString::FromUTF8(text));
    // The label now holds two texts, so it is wrapped again and the dialog refitted, or the longer
    // verdict would be cut off.
    verdict_->Wrap(420);
    Layout();
    Fit();
    // kbps_ holds a rate from here on, which Save depends on.
    save_->Enable();
  }

  void Save() {
    // The filter text holds its own pattern; "*.mpg" is the fallback.
    std::string filter = DriverText(kTextSaveFilter);
    if (filter.empty()) filter = "*.mpg|*.mpg";
    const std::filesystem::path source(name_);
    // Proposes a new name in the source's folder, so clip.mpg is offered as clip-fixed.mpg and the
    // original is not the default target.
    wxFileDialog dialog(this, "Save As", wxString::FromUTF8(source.parent_path().string()),
                        wxString::FromUTF8(source.stem().string() + "-fixed.mpg"),
                        wxString::FromUTF8(vmbcomm::CaseFreeFilePatterns(filter)),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return;
    const std::string target = dialog.GetPath().utf8_string();
    std::string error;
    wxBusyCursor busy;
    // Passes the rounded rate from the last measurement. Success closes without a message; only a
    // failure is reported, with the writer's own error text.
    const bool ok = WriteWithDeclaredRate(name_, target, kbps_, info_.frameCount,
                                          [this](int done) { return Step(done); }, &error);
    gauge_->SetValue(0);
    if (!ok)
      ::MessageBox(nullptr, ("The file cannot be saved: " + error + ".").c_str(), "MPEG File",
                   MB_OK | MB_ICONEXCLAMATION);
  }

  std::string name_;
  VIOFILEINFO info_;
  // In kbit/s, and 0 until a measurement has succeeded.
  int kbps_ = 0;
  wxStaticText* verdict_;
  wxGauge* gauge_;
  wxButton* measure_;
  wxButton* save_;
};

}  // namespace
}  // namespace kvmpeg2

using namespace kvmpeg2;

extern "C" {

// Null for the name or the file information returns 0, the same value the dialog gives. The
// information is copied, so the caller's block is neither changed nor needed afterwards.
VMB_EXPORT INT_PTR VIODRIVER_OpenOption(HWND parent, const char* name,
                                                                     const void* fileInfo) {
  if (!name || !fileInfo) return 0;
  VIOFILEINFO info;
  std::memcpy(&info, fileInfo, sizeof info);
  char ini[260] = {};
  k32GetKavloIniFileName(ini, sizeof ini);
  // The ini value is in tenths: the default 20 means a factor of 2.0, and 15 means 1.5. The cast
  // to int keeps a negative entry negative, as the function returns an unsigned number.
  const double factor = static_cast<int>(GetPrivateProfileInt("VIODRIVER", "DataRateRatio", 20, ini)) * 0.1;
  OpenOptionDialog dialog(parent ? platform::ui::GetHandleWindow(parent) : nullptr, name, info, factor);
  return dialog.ShowModal();
}
}
