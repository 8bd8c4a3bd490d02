// The MPEG output options page: stream type, video data rate and its mode,
// encoding quality, I-frames only, and the sound. The page edits a copy of a
// record and writes it back only when it is left with valid values.

#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/wx.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "CodecSettingsDialog.h"
#include "mpegcore/MpegOptions.h"
#include "DriverState.h"
#include "kvmpeg2/kvMPEG2.h"
#include "platform/Export.h"
#include "platform/HelpFile.h"
#include "platform/MessageBoxCodes.h"
#include "platform/Modules.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Messages.h"
#include "res/Viores.h"

namespace kvmpeg2 {
namespace {

// Lets the user edit the MPEG output options in a dialog and puts them in force when confirmed.
// The host obtains OptionsPageProc through one of the two template exports; the procedure takes a
// copy of the current options and the output description, runs the dialog and stores both only
// after OK. Inside the page rec_ is the single source: each control's handler changes rec_, and
// ShowRecord redraws the controls from it wherever one choice affects others.
// TransferDataFromWindow is the gate that checks the values before they leave the page.
enum : int {
  kIdStreamType = 25801,
  kIdQualitySlider = 25803,
  kIdQualityEdit = 25804,
  kIdQualitySpin = 25805,
  kIdAdvanced = 25806,
  kIdIFramesOnly = 25807,
  kIdRateMode = 25808,
  kIdRate = 25809,
  kIdAudioKind = 25811,
  kIdAudioMode = 25812,
  kIdSampleRate = 25813,
  kIdAudioRate = 25814,
  kIdHelp = 9,
};

constexpr unsigned long kHelpContext = 18001;
constexpr UINT kTextHelpFile = res::Viores::text::HelpFile;

// The page's help file lies in the folder "vio" beside the driver.
void ShowOptionsHelp() {
  // The function's own address finds the module it was loaded from, so the help folder is looked
  // for beside the driver and not beside the host program.
  const auto module = platform::ModulePathOfAddress(reinterpret_cast<const void*>(&ShowOptionsHelp));
  // At most 20 characters of the resource text are used. If the name or the module path is empty,
  // Help does nothing.
  std::string name = DriverText(kTextHelpFile).substr(0, 20);
  if (!module.empty() && !name.empty()) platform::ShowHelpFile(module.parent_path() / "vio", name, kHelpContext);
}

// The row number goes straight to ApplyStreamPreset and comes back from EntryOfStreamType, so the
// order of the texts must match theirs.
const char* const kStreamTexts[kStreamEntries] = {"MPEG-1", "MPEG-2", "VCD (NTSC)", "VCD (PAL)",
                                                  "DVD (NTSC)", "DVD (PAL)", "SVCD (NTSC)", "SVCD (PAL)"};
// Row i of the sample rate list stands for element i here, both when showing and when storing.
const int kSampleRates[] = {32000, 44100, 48000};

// Works on its own copies of the record and the output description, so a cancelled dialog leaves
// the caller's untouched. The controls are owned by the panel as child windows.
class OptionsPage : public wxPanel {
 public:
  OptionsPage(wxWindow* parent, const MpegOptions& record, const OutputDescription& out, bool lock, bool mp2ForNtscDvd,
              bool offerAc3, bool advanced)
      : wxPanel(parent, 25800), rec_(record), out_(out), lock_(lock), mp2ForNtscDvd_(mp2ForNtscDvd),
        offerAc3_(offerAc3) {
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    // Puts one label and one control into the grid, which fills a row of its two columns.
    auto add = [&](const char* label, wxWindow* w) {
      grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
      grid->Add(w, 0, wxEXPAND);
    };
    stream_ = new wxChoice(this, kIdStreamType);
    for (const char* t : kStreamTexts) stream_->Append(t);
    add("Stream type:", stream_);
    rateMode_ = new wxChoice(this, kIdRateMode);
    rateMode_->Append("Constant");
    rateMode_->Append("Variable");
    add("Data rate mode:", rateMode_);
    rate_ = new wxSpinCtrl(this, kIdRate, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0, 65535);
    add("Video data rate (kbit/s):", rate_);
    auto* quality = new wxBoxSizer(wxHORIZONTAL);
    slider_ = new wxSlider(this, kIdQualitySlider, 0, 0, 100, wxDefaultPosition, wxSize(160, -1));
    slider_->SetPageSize(10);
    slider_->SetTickFreq(70);
    quality_ = new wxSpinCtrl(this, kIdQualitySpin, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxSP_ARROW_KEYS, 0, 100);
    quality->Add(slider_, 1, wxEXPAND);
    quality->Add(quality_, 0, wxLEFT, 4);
    grid->Add(new wxStaticText(this, wxID_ANY, "Quality:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(quality, 0, wxEXPAND);
    iFrames_ = new wxCheckBox(this, kIdIFramesOnly, "I-frames only");
    // Fills the label column, so that the check box lines up with the controls above it.
    grid->AddSpacer(0);
    grid->Add(iFrames_);
    audioKind_ = new wxChoice(this, kIdAudioKind);
    add("Audio:", audioKind_);
    audioMode_ = new wxChoice(this, kIdAudioMode);
    add("Audio mode:", audioMode_);
    sampleRate_ = new wxChoice(this, kIdSampleRate);
    for (int r : kSampleRates) sampleRate_->Append(wxString::Format("%d Hz", r));
    add("Sample rate:", sampleRate_);
    audioRate_ = new wxChoice(this, kIdAudioRate);
    add("Audio bit rate (kbit/s):", audioRate_);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(grid, 1, wxEXPAND | wxALL, 10);
    // The encoder's own settings, for those who asked for them in the ini file.
    if (advanced) {
      auto* button = new wxButton(this, kIdAdvanced, "Advanced...");
      button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Advanced(); });
      outer->Add(button, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    }
    SetSizerAndFit(outer);

    stream_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
      // The preset rewrites several fields of the record, so the whole page is redrawn.
      // streamChanged_ remembers the choice until ApplyOptionsPage is told of it.
      ApplyStreamPreset(rec_, stream_->GetSelection(), out_);
      streamChanged_ = true;
      ShowRecord();
    });
    rateMode_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
      // The mode goes into the record first, because the next line reads it back to store the rate
      // under the new mode.
      rec_.SetU16(opt::kRateMode, rateMode_->GetSelection() == 1 ? 1 : 0);
      SetVideoRate(rec_, rate_->GetValue(), rec_.RateMode());
    });
    slider_->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { SetQuality(slider_->GetValue()); });
    quality_->Bind(wxEVT_SPINCTRL, [this](wxSpinEvent&) { SetQuality(quality_->GetValue()); });
    audioKind_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
      // Same order as the rows added in ShowRecord. The clamp turns "no selection", which is -1,
      // into the first kind.
      const int kinds[] = {kAudioKindMpeg, kAudioKindLpcm, kAudioKindAc3};
      ApplyAudioKind(rec_, kinds[std::clamp(audioKind_->GetSelection(), 0, 2)]);
      ShowRecord();
    });
    audioMode_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
      if (audioModes_.empty()) return;
      // The row is looked up in audioModes_ because rows and mode numbers differ: outside VCD, row
      // 0 is mode 3. The redraw is needed since the list of MPEG audio rates depends on the mode.
      rec_.SetU16(opt::kAudioMode, audioModes_[static_cast<std::size_t>(std::max(audioMode_->GetSelection(), 0))]);
      ShowRecord();
    });
    sampleRate_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
      rec_.SetI32(opt::kSampleRate, kSampleRates[std::clamp(sampleRate_->GetSelection(), 0, 2)]);
    });
    audioRate_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
      const int sel = audioRate_->GetSelection();
      // Stores the position in the list, not the number of kbit/s shown there.
      if (sel >= 0) rec_.SetU16(opt::kAudioChoice, firstChoice_ + sel);
    });
    ShowRecord();
  }

  const MpegOptions& Record() const { return rec_; }
  const OutputDescription& Output() const { return out_; }

  // Runs when OK is pressed and before the Advanced dialog opens. Returning false keeps the dialog
  // open with the focus on the rate field.
  bool TransferDataFromWindow() override {
    // Read from the spin control once more, so a typed number whose event has not arrived yet
    // still counts.
    SetQuality(quality_->GetValue());
    // The check works on copies, so a rejected rate leaves neither the record nor the output
    // description half changed.
    MpegOptions o = rec_;
    OutputDescription d = out_;
    if (!ApplyOptionsPage(o, rate_->GetValue(), streamChanged_, iFrames_->GetValue(), d)) {
      int r = rate_->GetValue(), mn = 0, mx = 0;
      // Asks for the limits again only to name them in the message.
      CheckRecordRate(rec_, out_, r, mn, mx);
      const std::string text = "The video data rate must lie between " + std::to_string(mn) + " and " +
                               std::to_string(mx) + " kbit/s.";
      ::MessageBox(nullptr, text.c_str(), "MPEG Options", MB_OK | MB_ICONEXCLAMATION);
      rate_->SetFocus();
      return false;
    }
    rec_ = o;
    out_ = d;
    // The change of stream type has now been applied, so a later transfer does not report it a
    // second time.
    streamChanged_ = false;
    return true;
  }

 private:
  // The page is applied first, so the encoder's settings start from what it
  // shows; a confirmed change comes back into the page's fields.
  void Advanced() {
    if (!TransferDataFromWindow()) return;
    // Cancelling the codec settings drops this copy, but the page values applied just before stay
    // in rec_.
    MpegOptions edited = rec_;
    if (!RunCodecSettingsDialog(this, edited)) return;
    rec_ = edited;
    FollowCodecSettings(rec_, out_);
    ShowRecord();
  }

  // Splits the 0 to 100 value into a fast flag and a level for the record, then sets both
  // controls, so the slider and the number agree whichever of them was moved.
  void SetQuality(int q) {
    int fast = 0, level = 0;
    QualityToPerformance(q, fast, level);
    SetPerformance(rec_, fast, level);
    slider_->SetValue(q);
    quality_->SetValue(q);
  }

  // Shows the record and enables what the stream type allows.
  void ShowRecord() {
    const int type = rec_.StreamType();
    const int entry = EntryOfStreamType(type);
    // A stream type without a row, reported as a negative entry, is shown as the first row; the
    // record itself is not changed by that.
    stream_->SetSelection(std::max(entry, 0));
    stream_->Enable(!lock_);
    // For the VCD types neither the video rate nor its mode can be edited, and the audio modes
    // offered differ as well.
    const bool vcd = type == kStreamVcdNtsc || type == kStreamVcdPal;
    rateMode_->SetSelection(rec_.RateMode() == 1 ? 1 : 0);
    rateMode_->Enable(!vcd);
    int r = rec_.VideoKbps(), mn = 0, mx = 0;
    CheckRecordRate(rec_, out_, r, mn, mx);
    // The range has to be set before the value; otherwise a rate outside the previous type's
    // limits would be clamped to them.
    rate_->SetRange(mn, mx);
    rate_->SetValue(rec_.VideoKbps());
    rate_->Enable(!vcd);
    const int q = PerformanceToQuality(rec_.I32(opt::kFastFlag), rec_.I32(opt::kLevel));
    slider_->SetValue(q);
    quality_->SetValue(q);
    const bool mpegTypes = type == kStreamMpeg1 || type == kStreamMpeg2;
    iFrames_->Enable(mpegTypes);
    // Other stream types lose the tick. For the MPEG types it is set when both picture structure
    // values are 1 and otherwise left as it stands, so the user's tick survives a redraw.
    if (!mpegTypes) iFrames_->SetValue(false);
    else if (rec_.I32(opt::kPictStruct1) == 1 && rec_.I32(opt::kPictStruct2) == 1) iFrames_->SetValue(true);

    audioKind_->Clear();
    audioKind_->Append("MPEG audio");
    audioKind_->Append("LPCM");
    // AC-3 is offered only where its encoding is switched on.
    const int kind = rec_.AudioKind();
    // A record that already uses AC-3 gets the row even when its encoding is switched off, since
    // the selection below needs row 2 to exist.
    if (offerAc3_ || kind == kAudioKindAc3) audioKind_->Append("AC-3");
    audioKind_->SetSelection(kind == kAudioKindLpcm ? 1 : kind == kAudioKindAc3 ? 2 : 0);
    const bool dvd = type == kStreamDvdNtsc || type == kStreamDvdPal;
    // Only DVD lets the user choose the kind of audio, and NTSC DVD only where the mp2ForNtscDvd_
    // switch allows it.
    audioKind_->Enable(dvd && !(type == kStreamDvdNtsc && !mp2ForNtscDvd_));

    audioModes_.clear();
    audioMode_->Clear();
    if (kind == kAudioKindAc3) {
      // The single row carries the record's own mode, so selecting it changes nothing.
      audioModes_ = {rec_.AudioMode()};
      audioMode_->Append("Stereo (AC-3)");
    } else {
      // The numbers are audio modes and also index the names below. VCD offers 0, 1, 2 and the
      // other types 3, 0, 1, so single channel comes first outside VCD and is missing for VCD.
      if (!vcd) audioModes_.push_back(3);
      audioModes_.push_back(0);
      audioModes_.push_back(1);
      if (vcd) audioModes_.push_back(2);
      const char* names[] = {"Stereo", "Joint stereo", "Dual channel", "Single channel"};
      for (int m : audioModes_) audioMode_->Append(names[m]);
    }
    // A mode that is not in the list is shown as the first row, while the record keeps its value
    // until the user picks one.
    int modeAt = 0;
    for (std::size_t i = 0; i < audioModes_.size(); ++i)
      if (audioModes_[i] == rec_.AudioMode()) modeAt = static_cast<int>(i);
    audioMode_->SetSelection(modeAt);
    audioMode_->Enable(kind != kAudioKindLpcm && !lock_);
    int rateAt = 0;
    for (int i = 0; i < 3; ++i)
      if (kSampleRates[i] == rec_.SampleRate()) rateAt = i;
    sampleRate_->SetSelection(rateAt);
    // The rate can be chosen only for MPEG audio outside DVD.
    sampleRate_->Enable(kind == kAudioKindMpeg && !dvd);

    audioRate_->Clear();
    firstChoice_ = 0;
    if (kind == kAudioKindMpeg) {
      for (int v : MpegAudioRates(rec_.Layer(), rec_.AudioMode())) audioRate_->Append(wxString::Format("%d", v));
    } else if (kind == kAudioKindAc3) {
      for (int i = 0; i < 19; ++i) audioRate_->Append(wxString::Format("%d", Ac3Kbps(i)));
    } else {
      audioRate_->Append(wxString::Format("%d", kLpcmChoice));
    }
    // The record's choice is a list position. Lists differ in length by layer, mode and kind, so a
    // position past the end shows the last row.
    audioRate_->SetSelection(kind == kAudioKindLpcm ? 0 : std::min<int>(rec_.AudioChoice(), audioRate_->GetCount() - 1));
    audioRate_->Enable(kind != kAudioKindLpcm);
  }

  MpegOptions rec_;
  OutputDescription out_;
  // Disables the stream type and the audio mode.
  bool lock_;
  bool mp2ForNtscDvd_;
  bool offerAc3_;
  // True between picking a stream type and the next successful transfer.
  bool streamChanged_ = false;
  // The mode number behind each row of audioMode_, in the same order; ShowRecord rebuilds the two
  // together.
  std::vector<int> audioModes_;
  int firstChoice_ = 0;
  wxChoice* stream_;
  wxChoice* rateMode_;
  wxSpinCtrl* rate_;
  wxSlider* slider_;
  wxSpinCtrl* quality_;
  wxCheckBox* iFrames_;
  wxChoice* audioKind_;
  wxChoice* audioMode_;
  wxChoice* sampleRate_;
  wxChoice* audioRate_;
};

}  // namespace

// Returns IDOK or IDCANCEL and writes `record` and `out` only for IDOK.
int RunOptionsDialog(wxWindow* parent, MpegOptions& record, OutputDescription& out, bool lock, bool mp2ForNtscDvd,
                     bool offerAc3, bool advanced) {
  wxDialog dialog(parent, wxID_ANY, "MPEG Options");
  // Created with new but owned by the dialog as its child, so it must not be deleted here and its
  // results have to be copied before the dialog goes out of scope.
  auto* page = new OptionsPage(&dialog, record, out, lock, mp2ForNtscDvd, offerAc3, advanced);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(page, 1, wxEXPAND);
  auto* buttons = new wxStdDialogButtonSizer;
  auto* ok = new wxButton(&dialog, IDOK, "OK");
  ok->SetDefault();
  buttons->SetAffirmativeButton(ok);
  buttons->SetCancelButton(new wxButton(&dialog, IDCANCEL, "Cancel"));
  buttons->Realize();
  auto* help = new wxButton(&dialog, kIdHelp, "Help");
  help->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ShowOptionsHelp(); });
  // Inserted after Realize has arranged the standard buttons, so Help stays at the left end.
  buttons->Insert(0, help, 0, wxRIGHT, 10);
  // The buttons carry IDOK and IDCANCEL, so the dialog is told which ids accept and which cancel.
  dialog.SetAffirmativeId(IDOK);
  dialog.SetEscapeId(IDCANCEL);
  // The OK button validates the page through the dialog's own transfer.
  dialog.SetExtraStyle(dialog.GetExtraStyle() | wxWS_EX_VALIDATE_RECURSIVELY);
  sizer->Add(buttons, 0, wxEXPAND | wxALL, 10);
  dialog.SetSizerAndFit(sizer);
  if (dialog.ShowModal() != IDOK) return IDCANCEL;
  record = page->Record();
  out = page->Output();
  return IDOK;
}

}  // namespace kvmpeg2

namespace {

std::atomic<int> g_pageMode{1};  // 1 options, 0 preview
// Set by the first page handed out and not cleared afterwards.
std::atomic<bool> g_pageHandedOut{false};

// Edits the options in force. `desc` may be null; then the dialog works with a default output
// description and nothing is reported back.
int OptionsPageProc(HWND owner, VIOOUTPUTDESC* desc) {
  using namespace kvmpeg2;
  MPEGOPTIONS* handle = nullptr;
  if (!VIODRIVER_GetOptions(&handle, nullptr)) return IDCANCEL;
  // The record is copied by value and its handle freed at once, so the later returns have nothing
  // to release.
  MpegOptions record = *reinterpret_cast<MpegOptions*>(handle);
  VIODRIVER_FreeOptions(handle);
  OutputDescription out;
  if (desc) {
    out.checkRate = static_cast<int>(desc->bCheckDataRate);
    out.frameRate = static_cast<int>(desc->dwFrameRate);
    out.width = static_cast<int>(desc->dwWidth);
    out.height = static_cast<int>(desc->dwHeight);
    out.sampleRate = static_cast<int>(desc->dwSampleRate);
    out.flags = desc->dwFlags;
    out.fieldOrder = static_cast<int>(desc->dwFieldOrder);
  }
  const VioSwitches s = CurrentSwitches();
  // Either the process-wide lock or bit 2 of the description's flags fixes the format.
  const bool lock = FormatLocked() || (out.flags & 4);
  const bool mp2 = g_pageHandedOut && s.mp2ForNtscDvd == 1;
  wxWindow* parent = owner ? platform::ui::GetHandleWindow(owner) : nullptr;
  // AC-3 is offered only for the options page. The mode is that of the page handed out last, as
  // both pages share this procedure.
  const bool ac3 = s.kavloAc3Encode != 0 && g_pageMode == 1;
  if (RunOptionsDialog(parent, record, out, lock, mp2, ac3, s.advance) != IDOK) return IDCANCEL;
  // Takes effect for the whole driver: later calls that ask for the current options get these.
  VIODRIVER_SetOptions(reinterpret_cast<const MPEGOPTIONS*>(&record));
  // The description changes only after OK. bCheckDataRate is purely an input and is not written
  // back.
  if (desc) {
    desc->dwFrameRate = static_cast<DWORD>(out.frameRate);
    desc->dwWidth = static_cast<DWORD>(out.width);
    desc->dwHeight = static_cast<DWORD>(out.height);
    desc->dwSampleRate = static_cast<DWORD>(out.sampleRate);
    desc->dwFieldOrder = static_cast<DWORD>(out.fieldOrder);
    desc->dwFlags = out.flags;
  }
  return IDOK;
}

// Records the mode for OptionsPageProc and fills whichever outputs the caller supplied; null
// pointers are skipped. The template number equals the window id of the OptionsPage panel.
BOOL HandOutPage(int mode, void** instance, int* templateNumber, VIOOPTIONSPAGEPROC* proc) {
  g_pageMode = mode;
  g_pageHandedOut = true;
  if (instance) *instance = nullptr;
  if (templateNumber) *templateNumber = 25800;
  if (proc) *proc = &OptionsPageProc;
  return TRUE;
}

}  // namespace

extern "C" {

VMB_EXPORT BOOL VIODRIVER_GetOptionsUIPageTemplate(void*, void** instance,
                                                                                int* templateNumber,
                                                                                VIOOPTIONSPAGEPROC* proc) {
  return HandOutPage(1, instance, templateNumber, proc);
}

// Differs from the options page only in mode 0, which keeps AC-3 from being offered unless the
// record already uses it.
VMB_EXPORT BOOL VIODRIVER_GetPreviewUIPageTemplate(void*, void** instance,
                                                                                int* templateNumber,
                                                                                VIOOPTIONSPAGEPROC* proc) {
  return HandOutPage(0, instance, templateNumber, proc);
}
}
