// The encoder settings dialog over the codec settings block.

#include "CodecSettingsDialog.h"

#include <wx/spinctrl.h>
#include <wx/wx.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "mpegcore/MpegOptions.h"
#include "platform/MessageBoxCodes.h"

namespace kvmpeg2 {
namespace {

// Window ids of the controls. The dialog reaches its controls through member pointers and binds
// events on them, so the ids matter only when the controls are created.
enum : int {
  kIdVideoType = 25830,
  kIdFrameRate = 25831,
  kIdGopSize = 25832,
  kIdRefDistance = 25833,
  kIdRate = 25834,
  kIdMaxRate = 25835,
  kIdRateMode = 25836,
  kIdWidth = 25837,
  kIdHeight = 25838,
  kIdFieldOrder = 25839,
  kIdWide = 25840,
  kIdLevel = 25841,
  kIdFast = 25842,
  kIdAudioKind = 25843,
  kIdChannels = 25844,
  kIdAudioRate = 25845,
  kIdSampleRate = 25846,
};

// Codec video types 0..4 and frame rate codes 1..5 in list order.
const char* const kVideoTypes[] = {"MPEG-1", "VCD", "MPEG-2", "SVCD", "DVD"};
const char* const kFrameRates[] = {"23.976", "24", "25", "29.97", "Other"};
// Take turns the position into two flags: 0 sets progressive, 2 sets bottom field first, and 1
// leaves both clear.
const char* const kFieldOrders[] = {"Progressive", "Top field first", "Bottom field first"};
// The position is the channel mode itself: layer II stores it as it is, AC-3 stores what
// Ac3CodingMode makes of it.
const char* const kChannelModes[] = {"Stereo", "Joint stereo", "Dual channel", "Single channel"};
// Runs parallel to kAudioKinds; a new kind needs an entry in both, and the bounds 0..2 and count 3
// used below must follow.
const int kCodecAudioKinds[] = {2, 4, 5};  // MPEG audio, LPCM, AC-3
const char* const kAudioKinds[] = {"MPEG audio layer II", "LPCM", "AC-3"};
// The order matters: position 2 (48000) is forced for LPCM, and position 1 (44100) is shown for a
// rate that is not listed.
const int kSampleRates[] = {32000, 44100, 48000};

int IndexOf(const int* values, int count, int value, int fallback) {
  const int* at = std::find(values, values + count, value);
  return at != values + count ? static_cast<int>(at - values) : fallback;
}

// Rounds bit/s to the nearest kbit/s: 1150400 gives 1150 and 1150500 gives 1151. A NaN or infinite
// rate from the record gives 0, because converting it to int would be undefined.
int Kbps(double bps) { return std::isfinite(bps) ? static_cast<int>(std::clamp(bps / 1000.0 + 0.5, 0.0, 100000.0)) : 0; }

// Edits the record in three steps: the constructor builds the controls and fills them through
// ShowRecord, the user changes them, and Take writes them back. The record is only read until Take
// runs, so cancelling needs no undo.
class CodecSettingsDialog : public wxDialog {
 public:
  CodecSettingsDialog(wxWindow* parent, const MpegOptions& o) : wxDialog(parent, wxID_ANY, "Encoder Settings") {
    auto* video = new wxFlexGridSizer(2, 6, 8);
    auto* audio = new wxFlexGridSizer(2, 6, 8);
    auto add = [this](wxFlexGridSizer* grid, const char* label, wxWindow* w) {
      grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
      grid->Add(w, 0, wxEXPAND);
    };
    auto choice = [this](int id, const char* const* texts, int count) {
      auto* c = new wxChoice(this, id);
      for (int i = 0; i < count; ++i) c->Append(texts[i]);
      return c;
    };
    auto spin = [this](int id, int lo, int hi) {
      return new wxSpinCtrl(this, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, lo, hi);
    };
    videoType_ = choice(kIdVideoType, kVideoTypes, 5);
    add(video, "Video kind:", videoType_);
    frameRate_ = choice(kIdFrameRate, kFrameRates, 5);
    add(video, "Frame rate:", frameRate_);
    gopSize_ = spin(kIdGopSize, 1, 300);
    add(video, "Pictures per group:", gopSize_);
    refDistance_ = spin(kIdRefDistance, 1, 16);
    add(video, "Reference picture distance:", refDistance_);
    rate_ = spin(kIdRate, 1, 65535);
    add(video, "Data rate (kbit/s):", rate_);
    maxRate_ = spin(kIdMaxRate, 1, 65535);
    add(video, "Highest data rate (kbit/s):", maxRate_);
    rateMode_ = new wxChoice(this, kIdRateMode);
    rateMode_->Append("Constant");
    rateMode_->Append("Variable");
    add(video, "Data rate mode:", rateMode_);
    width_ = spin(kIdWidth, 16, 4096);
    add(video, "Width:", width_);
    height_ = spin(kIdHeight, 16, 4096);
    add(video, "Height:", height_);
    fieldOrder_ = choice(kIdFieldOrder, kFieldOrders, 3);
    add(video, "Pictures:", fieldOrder_);
    wide_ = new wxCheckBox(this, kIdWide, "16:9 picture");
    // Fills the label column, so that the check box, which carries its own text, lands in the
    // control column.
    video->AddSpacer(0);
    video->Add(wide_);
    level_ = spin(kIdLevel, 0, 31);
    add(video, "Effort (0..31):", level_);
    fast_ = new wxCheckBox(this, kIdFast, "Fast encoding");
    video->AddSpacer(0);
    video->Add(fast_);

    audioKind_ = choice(kIdAudioKind, kAudioKinds, 3);
    add(audio, "Sound:", audioKind_);
    channels_ = choice(kIdChannels, kChannelModes, 4);
    add(audio, "Channels:", channels_);
    audioRate_ = new wxChoice(this, kIdAudioRate);
    add(audio, "Sound data rate (kbit/s):", audioRate_);
    sampleRate_ = new wxChoice(this, kIdSampleRate);
    for (int r : kSampleRates) sampleRate_->Append(wxString::Format("%d Hz", r));
    add(audio, "Sample rate:", sampleRate_);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    auto* videoBox = new wxStaticBoxSizer(wxVERTICAL, this, "Video");
    videoBox->Add(video, 0, wxALL, 6);
    auto* audioBox = new wxStaticBoxSizer(wxVERTICAL, this, "Sound");
    audioBox->Add(audio, 0, wxALL, 6);
    columns->Add(videoBox, 0, wxEXPAND | wxRIGHT, 8);
    columns->Add(audioBox, 0, wxEXPAND);
    outer->Add(columns, 1, wxEXPAND | wxALL, 10);
    auto* buttons = new wxStdDialogButtonSizer;
    auto* ok = new wxButton(this, IDOK, "OK");
    ok->SetDefault();
    buttons->SetAffirmativeButton(ok);
    buttons->SetCancelButton(new wxButton(this, IDCANCEL, "Cancel"));
    buttons->Realize();
    // The buttons use the platform's IDOK and IDCANCEL instead of wxWidgets' own ids, so the
    // dialog must be told which ones close it. ShowModal then answers IDOK, which the caller
    // compares with.
    SetAffirmativeId(IDOK);
    SetEscapeId(IDCANCEL);
    outer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);

    // Comes before the fit, since the sound data rate list is empty until this call and its
    // entries count towards the control's size.
    ShowRecord(o);
    SetSizerAndFit(outer);
    // The offered rates depend on the kind and, for layer II, on the channel mode. A code from the
    // old list may mean another rate in the new one, so -1 asks for the middle entry.
    audioKind_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { FillAudioRates(-1); });
    channels_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { FillAudioRates(-1); });
  }

  // Writes the controls into the block of `o`; nothing outside it changes.
  void Take(MpegOptions& o) const {
    // GetSelection answers -1 when nothing is selected; here and below that becomes the first
    // entry.
    o.SetI32(opt::kCodecVideoType, std::max(videoType_->GetSelection(), 0));
    o.SetI32(opt::kFrameRateCode, std::max(frameRate_->GetSelection(), 0) + 1);
    o.SetI32(opt::kPictStruct1, gopSize_->GetValue());
    o.SetI32(opt::kPictStruct2, refDistance_->GetValue());
    const double bps = rate_->GetValue() * 1000.0;
    const bool variable = rateMode_->GetSelection() == 1;
    o.SetF64(opt::kRate, bps);
    // The highest rate is never stored below the rate itself. For 6000 kbit/s in variable mode the
    // average becomes 5400000 bit/s and the lowest 4200000; in constant mode both equal the rate.
    o.SetF64(opt::kMaxRate, std::max(bps, maxRate_->GetValue() * 1000.0));
    o.SetF64(opt::kAverageRate, variable ? 0.9 * bps : bps);
    o.SetF64(opt::kMinRate, variable ? 0.7 * bps : bps);
    o.SetI32(opt::kConstant, variable ? 0 : 1);
    o.SetI32(opt::kVariable, variable ? 1 : 0);
    o.SetI32(opt::kWidth, width_->GetValue());
    o.SetI32(opt::kHeight, height_->GetValue());
    const int order = fieldOrder_->GetSelection();
    o.SetI32(opt::kProgressive, order == 0 ? 1 : 0);
    o.SetI32(opt::kBottomFirst, order == 2 ? 1 : 0);
    // The flag is stored as 3 or 0, and ShowRecord ticks the box only for 3.
    o.SetI32(opt::kWideFlag, wide_->GetValue() ? 3 : 0);
    o.SetI32(opt::kCodecLevel, level_->GetValue());
    o.SetI32(opt::kFastFlag, fast_->GetValue() ? 1 : 0);

    const int kind = kCodecAudioKinds[std::clamp(audioKind_->GetSelection(), 0, 2)];
    o.SetI32(opt::kCodecAudioKind, kind);
    const int mode = std::max(channels_->GetSelection(), 0);
    const int sel = std::max(audioRate_->GetSelection(), 0);
    // LPCM takes neither branch, so the channel and rate fields keep what the record held. `sel`
    // indexes rateCodes_ directly because FillAudioRates adds codes and list entries in pairs.
    if (kind == 2) {
      o.SetI32(opt::kChannelCode, mode);
      o.SetI32(opt::kMpegRateCode, rateCodes_.empty() ? 0 : rateCodes_[static_cast<std::size_t>(sel)]);
    } else if (kind == 5) {
      const int coding = Ac3CodingMode(mode);
      o.SetI32(opt::kChannelCode, coding);
      o.SetI32(opt::kAc3Index, rateCodes_.empty() ? 12 : rateCodes_[static_cast<std::size_t>(sel)]);
      // For AC-3 this field carries the channel count, not a rate code; the rate is in kAc3Index.
      // ShowRecord picks the field to read by the same rule.
      o.SetI32(opt::kMpegRateCode, Ac3Channels(coding));
    }
    o.SetI32(opt::kCodecSampleRate, kSampleRates[std::clamp(sampleRate_->GetSelection(), 0, 2)]);
  }

 private:
  void ShowRecord(const MpegOptions& o) {
    videoType_->SetSelection(std::clamp(o.I32(opt::kCodecVideoType), 0, 4));
    frameRate_->SetSelection(std::clamp(o.I32(opt::kFrameRateCode), 1, 5) - 1);
    gopSize_->SetValue(o.I32(opt::kPictStruct1));
    refDistance_->SetValue(o.I32(opt::kPictStruct2));
    rate_->SetValue(Kbps(o.F64(opt::kRate)));
    maxRate_->SetValue(Kbps(o.F64(opt::kMaxRate)));
    rateMode_->SetSelection(o.I32(opt::kVariable) == 1 ? 1 : 0);
    width_->SetValue(o.I32(opt::kWidth));
    height_->SetValue(o.I32(opt::kHeight));
    // Progressive wins over the field flag, so a record with both set shows as progressive.
    fieldOrder_->SetSelection(o.I32(opt::kProgressive) == 1 ? 0 : o.I32(opt::kBottomFirst) ? 2 : 1);
    wide_->SetValue(o.I32(opt::kWideFlag) == 3);
    level_->SetValue(o.I32(opt::kCodecLevel));
    fast_->SetValue(o.I32(opt::kFastFlag) != 0);
    const int kind = o.I32(opt::kCodecAudioKind);
    // A kind that is not in the table shows as layer II, and Take then stores it as such.
    audioKind_->SetSelection(IndexOf(kCodecAudioKinds, 3, kind, 0));
    int mode = o.AudioMode();
    if (kind == 2) mode = o.I32(opt::kChannelCode);
    channels_->SetSelection(std::clamp(mode, 0, 3));
    sampleRate_->SetSelection(IndexOf(kSampleRates, 3, o.I32(opt::kCodecSampleRate), 1));
    // Has to come last: it reads the kind and channel selections made above, and for LPCM it
    // replaces the sample rate just selected.
    FillAudioRates(kind == 5 ? o.I32(opt::kAc3Index) : o.I32(opt::kMpegRateCode));
  }

  // The sound data rates of the kind in the list; `code` (a layer II rate
  // code or an AC-3 index) is selected when offered, else a middle rate.
  void FillAudioRates(int code) {
    // Taken from the control, not the record, since this also runs after the user picks another
    // kind.
    const int kind = kCodecAudioKinds[std::clamp(audioKind_->GetSelection(), 0, 2)];
    audioRate_->Clear();
    rateCodes_.clear();
    if (kind == 2) {
      for (int kbps : MpegAudioRates(2, std::max(channels_->GetSelection(), 0))) {
        rateCodes_.push_back(MpegAudioRateCode(2, kbps));
        audioRate_->Append(wxString::Format("%d", kbps));
      }
    } else if (kind == 5) {
      for (int i = 0; i < 19; ++i) {
        rateCodes_.push_back(i);
        audioRate_->Append(wxString::Format("%d", Ac3Kbps(i)));
      }
    } else {
      // A single entry without a code: rateCodes_ stays empty, so the middle computed below is 0
      // and selects it.
      audioRate_->Append(wxString::Format("%d", kLpcmChoice));
    }
    const auto at = std::find(rateCodes_.begin(), rateCodes_.end(), code);
    // For the 19 AC-3 rates this is index 9.
    const int middle = static_cast<int>(rateCodes_.size() / 2);
    audioRate_->SetSelection(at != rateCodes_.end() ? static_cast<int>(at - rateCodes_.begin()) : middle);
    audioRate_->Enable(kind != 4);
    channels_->Enable(kind != 4);
    sampleRate_->Enable(kind != 4);
    // LPCM is fixed at 48000 Hz. Switching to another kind enables the list again but leaves 48000
    // selected.
    if (kind == 4) sampleRate_->SetSelection(2);
  }

  // The controls are child windows, which the dialog destroys with itself; these pointers do not
  // own them.
  wxChoice* videoType_;
  wxChoice* frameRate_;
  wxSpinCtrl* gopSize_;
  wxSpinCtrl* refDistance_;
  wxSpinCtrl* rate_;
  wxSpinCtrl* maxRate_;
  wxChoice* rateMode_;
  wxSpinCtrl* width_;
  wxSpinCtrl* height_;
  wxChoice* fieldOrder_;
  wxCheckBox* wide_;
  wxSpinCtrl* level_;
  wxCheckBox* fast_;
  wxChoice* audioKind_;
  wxChoice* channels_;
  wxChoice* audioRate_;
  wxChoice* sampleRate_;
  // Code of each entry in audioRate_, in the same order; empty for LPCM.
  std::vector<int> rateCodes_;
};

}  // namespace

// False leaves `record` unchanged. Take runs while the dialog still exists, because it reads the
// values straight from the controls.
bool RunCodecSettingsDialog(wxWindow* parent, MpegOptions& record) {
  CodecSettingsDialog dialog(parent, record);
  if (dialog.ShowModal() != IDOK) return false;
  dialog.Take(record);
  return true;
}

}  // namespace kvmpeg2
