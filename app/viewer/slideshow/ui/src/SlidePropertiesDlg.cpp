/*
 * Edits the caption, duration and narration of one slide or a selection, with recording, playback
 * and a painted preview. SetItems gives it its own copy of the entries before it opens; handlers
 * change the current entry and UpdateControls then brings the controls in line. Sound taken from a
 * photo and a new recording each go to a temporary file, and m_loaded names the file that playback
 * uses. Moving to another slide or pressing OK runs CommitNarration first, which can ask the user
 * and refuse. OK, Cancel and destruction all pass through CleanUp, which stops the device and
 * deletes the temporary files.
 */
#include "slideshowui/SlidePropertiesDlg.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include "VmbComm/FileDialogs.h"
#include "VmbExif/VmbExif.h"
#include "appcore/FileKinds.h"
#include "appcore/MessageBoxes.h"
#include "platform/KnownFolders.h"
#include "platform/MessageBoxCodes.h"
#include "platform/Process.h"
#include "platform/ResourceLibrary.h"
#include "platform/ui/DibImage.h"
#include "platform/uiframe/DialogControls.h"
#include "slideshow/SlidePreview.h"
#include "slideshow/WavInfo.h"
#include "vfs/VfsManager.h"

using namespace slideshow;
namespace fs = std::filesystem;

namespace {

constexpr int kCaptionChars = 1000;
// Three digits are enough for 999, the largest duration the field accepts.
constexpr int kSecondsChars = 3;
constexpr int kPathChars = 259;
constexpr int kTimerMs = 250;

// An empty path, a folder or an error while looking all count as not existing.
bool Exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

// A new empty file in the program's private temporary folder; "" when none
// can be made.
std::string MakeTempFile() {
  std::error_code ec;
  const fs::path root = platform::PrivateTempRoot(ec);
  if (root.empty()) return {};
  std::string name = (root / "vmbXXXXXX").string();
  // mkstemp writes the final name over the six X characters in the string's own buffer and creates
  // the file, which reserves the name. Only the name is needed afterwards, so the descriptor is
  // closed.
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return {};
  ::close(fd);
  return name;
}

void RemoveFile(const std::string& path) {
  std::error_code ec;
  if (!path.empty()) fs::remove(path, ec);
}

// Accepts the extension in either case: setting bit 0x20 turns 'W' (0x57) into 'w' (0x77). The
// size of 4 includes the dot.
bool HasUpperWavExtension(const std::string& path) {
  const std::string ext = fs::path(path).extension().string();
  return ext.size() == 4 && (ext[1] | 0x20) == 'w' && (ext[2] | 0x20) == 'a' && (ext[3] | 0x20) == 'v';
}

}  // namespace

// The navigation buttons pass their index unchecked because GoTo turns down anything out of range.
// The edit handlers test m_items first, since Current() needs an entry and a text change could
// come without one.
CSlidePropertiesDlg::CSlidePropertiesDlg(wxWindow* parent) : CDialog(IDD, parent) {
  for (int id : {kDurationDefault, kDurationSeconds, kDurationNarration})
    OnControl(id, BN_CLICKED, [this, id] { OnDuration(id); });
  for (int id : {kSourceExif, kSourceFile, kSourceRecording}) OnControl(id, BN_CLICKED, [this, id] { OnSource(id); });
  OnControl(kHasNarration, BN_CLICKED, [this] { OnNarrationFlag(); });
  OnControl(kBrowse, BN_CLICKED, [this] { OnBrowse(); });
  OnControl(kRecord, BN_CLICKED, [this] { OnRecord(); });
  OnControl(kStop, BN_CLICKED, [this] { OnStop(); });
  OnControl(kPlay, BN_CLICKED, [this] { OnPlay(); });
  OnControl(kVolume, BN_CLICKED, [this] { OnVolume(); });
  OnControl(kFirst, BN_CLICKED, [this] { GoTo(0); });
  OnControl(kPrevious, BN_CLICKED, [this] { GoTo(m_index - 1); });
  OnControl(kNext, BN_CLICKED, [this] { GoTo(m_index + 1); });
  OnControl(kLast, BN_CLICKED, [this] { GoTo(int(m_items.size()) - 1); });
  OnControl(kCaption, EN_CHANGE, [this] {
    // The edit control limits characters, whereas the stored caption is limited in bytes, so a
    // text with multibyte characters may be cut here.
    if (!m_items.empty()) Current().strCaption = CutUtf8(GetDlgItemText(kCaption), kCaptionBytes);
  });
  OnControl(kNarrationPath, EN_CHANGE, [this] {
    if (!m_items.empty()) Current().strNarration = GetDlgItemText(kNarrationPath).substr(0, kPathChars);
  });
  OnControl(kSeconds, EN_CHANGE, [this] { OnSecondsChanged(); });
  m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnTimer(); });
}

CSlidePropertiesDlg::~CSlidePropertiesDlg() { CleanUp(); }

// Call this before the dialog opens, as initialisation ends it at once when there are no items.
// The start index is brought into range: 12 with ten items becomes 9.
void CSlidePropertiesDlg::SetItems(std::vector<SLIDEENTRY> items, int start, bool multi, int mode) {
  m_items = std::move(items);
  m_index = m_items.empty() ? 0 : std::clamp(start, 0, int(m_items.size()) - 1);
  m_multi = multi;
  m_mode = mode;
}

// Minutes are not folded into hours: 125000 of 3600000 milliseconds reads "02:05/60:00".
std::string CSlidePropertiesDlg::PositionText(int64_t positionMs, int64_t lengthMs) {
  char text[64];
  std::snprintf(text, sizeof text, "%02i:%02i/%02i:%02i", int(positionMs / 60000), int(positionMs / 1000 % 60),
                int(lengthMs / 60000), int(lengthMs / 1000 % 60));
  return text;
}

int CSlidePropertiesDlg::Ask(UINT id, UINT style, const std::string& arg) {
  // When m_ask is set it answers in place of the message box, so the questions can be handled
  // without a window.
  if (m_ask) return m_ask(id, style, arg);
  return appcore::FormatMessageBox(GetSafeHwnd(), id, style, arg.c_str());
}

BOOL CSlidePropertiesDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (m_items.empty()) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  m_recorded = m_saved = m_changed = false;
  // Either name may be empty when no file could be made; taking sound from the photo or recording
  // is then skipped.
  m_tempExif = MakeTempFile();
  m_tempRecording = MakeTempFile();
  LoadNarration(true);
  platform::LimitEditText(GetDlgItem(kCaption), kCaptionChars);
  platform::LimitEditText(GetDlgItem(kSeconds), kSecondsChars);
  platform::LimitEditText(GetDlgItem(kNarrationPath), kPathChars);
  if (auto* spin = dynamic_cast<wxSpinButton*>(GetDlgItem(kSpin))) {
    spin->SetRange(1, 999);
    // Setting the text raises the field's change event, and OnSecondsChanged then stores the
    // value, so nothing is stored here.
    spin->Bind(wxEVT_SPIN, [this, spin](wxSpinEvent&) {
      SetDlgItemText(kSeconds, std::to_string(spin->GetValue()).c_str());
    });
  }
  if (wxWindow* seconds = GetDlgItem(kSeconds))
    seconds->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
      OnSecondsLeft();
      e.Skip();
    });
  if (wxWindow* frame = GetDlgItem(kPreview))
    frame->Bind(wxEVT_PAINT, [this, frame](wxPaintEvent&) { PaintPreview(frame); });
  // A negative duration is a mark for default or narration, not a time, so the seconds field then
  // starts at 0.
  m_durationValue = std::max(Current().nDuration, 0);
  // Must precede UpdateControls, which enables the recording controls only for a slide with
  // narration.
  if (m_mode == kModeRecord) Current().bNarration = 1;
  UpdateControls(false);
  Fit();
  if (m_mode == kModeRecord) {
    OnDuration(kDurationNarration);
    OnSource(kSourceRecording);
    // Deferred until initialisation has returned, so that recording starts in a finished dialog.
    // The duration and source are already set by then.
    CallAfter([this] { OnRecord(); });
  } else if (m_mode == kModePlay) {
    CallAfter([this] { OnPlay(); });
  }
  return TRUE;
}

// Chooses the file to play for the current slide and stops the device and timer. Pass true for a
// newly shown slide to look for sound in its photo; pass false when only the source or path
// changed, which keeps the earlier result in m_exifAudio.
void CSlidePropertiesDlg::LoadNarration(bool extract) {
  SLIDEENTRY& s = Current();
  if (extract) {
    CVmbExifObj exif;
    // The tests run left to right, so the flag is true only for a picture whose sound was actually
    // written to the temporary file.
    m_exifAudio = s.nKind == kSlidePicture && !m_tempExif.empty() && exif.fnIsAudioExist(s.strPath.c_str(), 1) &&
                  exif.fnGetAudioToFile(m_tempExif.c_str());
  }
  // A recording that runs ends here; it is then kept in the temporary file.
  if (m_device.GetState() == slideshowui::CNarrationDevice::kRecording) m_saved = true;
  m_device.Stop();
  m_timer.Stop();
  // The entry itself is changed here: a slide set to use the photo's sound falls back to the file
  // source when the photo has none.
  if (s.nNarrationSource == kNarrationExif && !m_exifAudio) s.nNarrationSource = kNarrationFile;
  // Stays empty when no case finds a file, and then playing is disabled.
  m_loaded.clear();
  switch (s.nNarrationSource) {
    case kNarrationExif: m_loaded = m_tempExif; break;
    case kNarrationFile:
      if (Exists(s.strNarration)) m_loaded = s.strNarration;
      break;
    default:
      // A finished recording of this session goes before the file named in the entry, even though
      // it has not been saved there yet.
      if (m_recorded && m_saved) m_loaded = m_tempRecording;
      else if (Exists(s.strNarration)) m_loaded = s.strNarration;
      break;
  }
}

bool CSlidePropertiesDlg::CanPlayLoaded() const { return Exists(m_loaded) && slideshowui::CNarrationDevice::CanPlay(); }

// Copies the entry's state to the controls and works out which are enabled. Handlers call it after
// each change; focus also moves the input focus to the chosen duration button.
void CSlidePropertiesDlg::UpdateControls(bool focus) {
  const SLIDEENTRY& s = Current();
  const bool picture = s.nKind == kSlidePicture;
  const bool busy = IsBusy();
  const bool last = m_index >= int(m_items.size()) - 1;
  SetDlgItemText(kPath, m_multi ? "..." : s.strPath.c_str());
  EnableDlgItem(kPath, !m_multi);
  // Text is set only when it differs, so that typing does not lose the caret or set off another
  // change event.
  if (GetDlgItemText(kCaption) != s.strCaption) SetDlgItemText(kCaption, s.strCaption.c_str());
  EnableDlgItem(kCaption, picture);
  EnableDlgItem(kFirst, !m_multi && !busy && m_index > 0);
  EnableDlgItem(kPrevious, !m_multi && !busy && m_index > 0);
  EnableDlgItem(kNext, !m_multi && !busy && !last);
  EnableDlgItem(kLast, !m_multi && !busy && !last);

  // Two sets of constants share these names: those with slideshow:: are values stored in the
  // entry, the plain ones are control ids of this dialog.
  const int mark = s.nDuration == slideshow::kDurationNarration ? kDurationNarration
                   : s.nDuration == slideshow::kDurationDefault ? kDurationDefault
                                                                : kDurationSeconds;
  CheckRadioButton(kDurationDefault, kDurationNarration, mark);
  if (focus) GotoDlgCtrl(mark);
  for (int id : {kDurationDefault, kDurationSeconds, kDurationNarration}) EnableDlgItem(id, picture && !busy);
  EnableDlgItem(kSeconds, picture && !busy && s.nDuration >= 0);
  EnableDlgItem(kSpin, picture && !busy && s.nDuration >= 0);
  const std::string seconds = std::to_string(m_durationValue);
  if (GetDlgItemText(kSeconds) != seconds) {
    // The flag makes OnSecondsChanged ignore this update. Without it a value of 0, used while the
    // duration is a mark, would be raised to 1.
    m_settingSeconds = true;
    SetDlgItemText(kSeconds, seconds.c_str());
    m_settingSeconds = false;
  }
  if (auto* spin = dynamic_cast<wxSpinButton*>(GetDlgItem(kSpin))) spin->SetValue(std::clamp(m_durationValue, 1, 999));
  EnableDlgItem(kCaptionLabel, picture);

  // Source values 0 to 2 are added to the first button's id, so the three ids must stay
  // consecutive. OnSource does the reverse by subtracting.
  CheckRadioButton(kSourceExif, kSourceRecording, kSourceExif + std::clamp(s.nNarrationSource, 0, 2));
  if (GetDlgItemText(kNarrationPath) != s.strNarration) SetDlgItemText(kNarrationPath, s.strNarration.c_str());
  CheckDlgButton(kHasNarration, s.bNarration ? BST_CHECKED : BST_UNCHECKED);
  EnableDlgItem(kHasNarration, picture);

  // Narration controls work only for a single picture slide with its narration switched on;
  // editing several slides turns them off.
  const bool live = s.bNarration && picture && !m_multi;
  const bool canPlay = live && CanPlayLoaded();
  EnableDlgItem(kSourceExif, live && !busy && m_exifAudio);
  for (int id : {kSourceFile, kSourceRecording, kFileLabel, kNarrationPath, kBrowse}) EnableDlgItem(id, live && !busy);
  for (int id : {kPositionLabel, kPosition, kVolume}) EnableDlgItem(id, live);
  EnableDlgItem(kRecord, live && s.nNarrationSource == kNarrationRecording && !busy &&
                             slideshowui::CNarrationDevice::CanRecord());
  EnableDlgItem(kStop, live && busy);
  EnableDlgItem(kPlay, canPlay && !busy);
  RefreshPosition();
}

// While idle, the position is 0 and the length is read from the loaded file. During recording the
// device's own figures are shown, because m_loaded is not the file being recorded.
void CSlidePropertiesDlg::RefreshPosition() {
  int64_t position = 0, length = 0;
  if (IsBusy()) {
    position = m_device.PositionMs();
    length = m_device.LengthMs();
    // Until the player has measured it, a narration played shows its file's
    // length (a busy machine may take a while to start playing).
    if (length <= 0 && m_device.GetState() != slideshowui::CNarrationDevice::kRecording && Exists(m_loaded)) {
      WavInfo info;
      if (ReadWavInfo(m_loaded, info)) length = info.LengthMs();
    }
  } else if (Exists(m_loaded)) {
    WavInfo info;
    if (ReadWavInfo(m_loaded, info)) length = info.LengthMs();
  }
  SetDlgItemText(kPosition, PositionText(position, length).c_str());
}

void CSlidePropertiesDlg::TakeFields() {
  SLIDEENTRY& s = Current();
  // Only a real number of seconds is replaced; a negative mark must survive.
  if (s.nDuration >= 0) s.nDuration = m_durationValue;
  s.strCaption = CutUtf8(GetDlgItemText(kCaption), kCaptionBytes);
}

// Fields are taken and narration committed while m_index still names the old slide, since both
// work on Current(). If the commit refuses, the dialog stays where it is. Nothing moves during
// recording or playback, or when several slides are edited.
void CSlidePropertiesDlg::GoTo(int index) {
  if (m_multi || IsBusy() || index < 0 || index >= int(m_items.size()) || index == m_index) return;
  TakeFields();
  if (!CommitNarration()) return;
  m_index = index;
  m_durationValue = std::max(Current().nDuration, 0);
  LoadNarration(true);
  UpdateControls(true);
  if (wxWindow* frame = GetDlgItem(kPreview)) frame->Refresh();
}

void CSlidePropertiesDlg::OnDuration(int id) {
  SLIDEENTRY& s = Current();
  // Choosing seconds brings back the last number from m_durationValue, which is kept while default
  // or narration is selected.
  s.nDuration = id == kDurationDefault ? slideshow::kDurationDefault
                : id == kDurationNarration ? slideshow::kDurationNarration
                                           : m_durationValue;
  m_changed = true;
  UpdateControls(false);
}

void CSlidePropertiesDlg::OnSource(int id) {
  SLIDEENTRY& s = Current();
  s.nNarrationSource = id - kSourceExif;
  // A recording needs a target name, so an empty one gets the slide's default; a name already
  // entered is kept.
  if (id == kSourceRecording && s.strNarration.empty()) s.strNarration = RecordingName(s.strPath);
  m_changed = true;
  LoadNarration(false);
  UpdateControls(false);
}

void CSlidePropertiesDlg::OnNarrationFlag() {
  SLIDEENTRY& s = Current();
  s.bNarration = IsDlgButtonChecked(kHasNarration) == BST_CHECKED;
  if (s.bNarration && s.nNarrationSource == kNarrationRecording && s.strNarration.empty())
    s.strNarration = RecordingName(s.strPath);
  m_changed = true;
  UpdateControls(false);
}

void CSlidePropertiesDlg::OnBrowse() {
  std::string filter = platform::LoadResourceString(AfxGetResourceHandle(), kTextAudioFilter);
  std::string patterns = appcore::GetAudioPatternList();
  filter += " (" + patterns + ")|" + patterns + "||";
  // The file dialog expects its filter as zero-separated pairs closed by a double zero. "Sound
  // (*.wav)|*.wav||" becomes a label, a pattern and that closing; the std::string holds the zeros
  // inside.
  for (char& ch : filter)
    if (ch == '|') ch = '\0';
  char file[MAX_PATH] = {};
  // At most MAX_PATH - 1 characters are copied into the zeroed array, so the final zero remains.
  GetDlgItemText(kNarrationPath).copy(file, MAX_PATH - 1);
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = GetSafeHwnd();
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.Flags = OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_FILEMUSTEXIST;
  if (kGetOpenFileName(&ofn)) {
    SLIDEENTRY& s = Current();
    s.strNarration = file;
    SetDlgItemText(kNarrationPath, file);
    // Only with the file source does the chosen file become the sound to play and set the
    // duration. With another source just the path changes.
    if (s.nNarrationSource == kNarrationFile) {
      LoadNarration(false);
      s.nDuration = slideshow::kDurationNarration;
    }
    UpdateControls(false);
  }
  m_changed = true;
}

// Keeps the field within 1 to 999 as the user types. Text that is not a number counts as 0 and so
// becomes 1.
void CSlidePropertiesDlg::OnSecondsChanged() {
  if (m_settingSeconds || m_items.empty()) return;
  const std::string text = GetDlgItemText(kSeconds);
  long long value = 0;
  if (!platform::ParseDlgInt(text, true, value)) value = 0;
  value = std::clamp<long long>(value, 1, 999);
  m_durationValue = int(value);
  const std::string shown = std::to_string(m_durationValue);
  if (text != shown) {
    auto* edit = dynamic_cast<wxTextCtrl*>(GetDlgItem(kSeconds));
    // Replacing the text would lose the caret, so it is put back, but not past the new end: "007"
    // with the caret at 3 becomes "7" with the caret at 1.
    const long caret = edit ? edit->GetInsertionPoint() : 0;
    m_settingSeconds = true;
    SetDlgItemText(kSeconds, shown.c_str());
    m_settingSeconds = false;
    if (edit) {
      edit->SetInsertionPoint(std::min<long>(caret, long(shown.size())));
      edit->ShowPosition(edit->GetInsertionPoint());
    }
  }
  if (Current().nDuration >= 0) Current().nDuration = m_durationValue;
}

// Acts only while the seconds button is selected. The number goes to m_durationValue alone, and
// TakeFields carries it into the entry later.
void CSlidePropertiesDlg::OnSecondsLeft() {
  if (GetCheckedRadioButton(kDurationDefault, kDurationNarration) != kDurationSeconds) return;
  long long value = 0;
  platform::ParseDlgInt(GetDlgItemText(kSeconds), true, value);
  if (value == -1 || value >= 0) m_durationValue = int(std::min<long long>(value, 999));
  else m_durationValue = 0;
}

void CSlidePropertiesDlg::OnRecord() {
  if (!m_tempRecording.empty() && m_device.Record(m_tempRecording)) {
    // From here until the stop, m_recorded is true and m_saved false, which means a recording was
    // begun but is not yet complete.
    m_recorded = true;
    m_saved = false;
    m_timer.Start(kTimerMs);
  }
  Current().nDuration = slideshow::kDurationNarration;
  UpdateControls(false);
}

void CSlidePropertiesDlg::OnStop() {
  // The state has to be read before Stop() changes it. Only a recording is marked as saved and
  // becomes the file to play; stopping playback leaves m_loaded alone.
  const bool recording = m_device.GetState() == slideshowui::CNarrationDevice::kRecording;
  if (m_device.Stop()) {
    m_timer.Stop();
    if (recording) {
      m_saved = true;
      m_loaded = m_tempRecording;
    }
  }
  UpdateControls(false);
}

void CSlidePropertiesDlg::OnPlay() {
  // Typing a path changes the entry without reloading, so the file is chosen again just before
  // playing.
  if (Current().nNarrationSource == kNarrationFile) LoadNarration(false);
  if (Exists(m_loaded) && m_device.Play(m_loaded)) m_timer.Start(kTimerMs);
  UpdateControls(false);
}

void CSlidePropertiesDlg::OnVolume() {
  // The desktop's mixer, started by its argument vector.
  const std::string argv[] = {"pavucontrol"};
  // The handle is closed at once because nothing here waits for the mixer to end.
  if (HANDLE process = platform::SpawnProcess(argv)) CloseHandle(process);
}

// Polling first lets the device notice that playback has ended. When it is no longer busy, the
// timer stops itself and the buttons are enabled again.
void CSlidePropertiesDlg::OnTimer() {
  m_device.Poll();
  RefreshPosition();
  if (!IsBusy()) {
    m_timer.Stop();
    UpdateControls(false);
  }
}

// Settles the narration files of the current slide. Returns 1 when the dialog may go on and 0 when
// it must stay on this slide, after a cancelled question, a missing file or a failed write. For
// the recording source it saves the new sound; for the others it checks the file and may offer to
// delete an old recording.
int CSlidePropertiesDlg::CommitNarration() {
  SLIDEENTRY& s = Current();
  if (s.bNarration && s.nNarrationSource == kNarrationRecording) {
    // A running recording is ended first, so that m_saved is true when the copy below tests it.
    if (m_device.GetState() == slideshowui::CNarrationDevice::kRecording) OnStop();
    if (m_recorded) {
      std::string path = s.strNarration.empty() ? RecordingName(s.strPath) : s.strNarration;
      // The extension matters only when the name is already taken. An existing "song.mp3" leads to
      // a question, and after a yes the sound goes to "song.WAV".
      if (Exists(path)) {
        const fs::path p(path);
        if (p.has_extension() && !HasUpperWavExtension(path)) {
          if (Ask(kMsgNotWavExtension, MB_YESNO | MB_ICONQUESTION) == IDNO) return 0;
          path = fs::path(path).replace_extension(".WAV").string();
        } else if (!p.has_extension() && p.filename().string().find('.') == std::string::npos &&
                   path.find('.') != std::string::npos) {
          // A dot only in a folder's name: the file gets its extension.
          path += ".WAV";
        }
      }
      s.strNarration = path;
      SetDlgItemText(kNarrationPath, path.c_str());
      bool write = true;
      // The name may have changed above, so it is tested again. Answering no keeps the existing
      // file and still uses it as the narration; cancel stops the commit.
      if (Exists(path)) {
        const int answer = Ask(kMsgReplaceFile, MB_YESNOCANCEL | MB_ICONQUESTION, path);
        if (answer == IDCANCEL) return 0;
        write = answer == IDYES;
      }
      if (write && m_saved) {
        // The device may be playing the temporary file. It is copied rather than moved, and
        // CleanUp deletes it later.
        m_device.Stop();
        std::error_code ec;
        fs::copy_file(m_tempRecording, path, fs::copy_options::overwrite_existing, ec);
        if (ec) {
          Ask(kMsgCannotWrite, MB_OK | MB_ICONEXCLAMATION, path);
          return 0;
        }
      } else if (write) {
        // Recording was begun but is not marked complete, so there is nothing to copy and the
        // commit is refused.
        return 0;
      }
    } else if (!m_multi && !Exists(s.strNarration)) {
      // Without a new recording, a file that already exists under the entry's name is enough; only
      // its absence is reported.
      Ask(kMsgNoRecording, MB_OK | MB_ICONEXCLAMATION);
      return 0;
    }
  } else {
    if (!m_multi && s.bNarration && s.nNarrationSource == kNarrationFile) {
      if (s.strNarration.empty()) {
        Ask(kMsgNoNarrationFile, MB_OK | MB_ICONEXCLAMATION);
        return 0;
      }
      if (!Exists(s.strNarration)) {
        Ask(kMsgNarrationMissing, MB_OK | MB_ICONEXCLAMATION);
        return 0;
      }
    }
    const std::string old = RecordingName(s.strPath);
    // The offer to delete comes only after a change, and only when the duration no longer follows
    // the narration or the photo's own sound is used.
    if (m_changed && (s.nDuration != slideshow::kDurationNarration || s.nNarrationSource == kNarrationExif) &&
        Exists(old)) {
      const int answer = Ask(kMsgDeleteOldRecording, MB_YESNOCANCEL | MB_ICONQUESTION, old);
      if (answer == IDCANCEL) return 0;
      if (answer == IDYES) {
        m_device.Stop();
        if (!CVfsManager::Instance().DeleteFile(old, FALSE)) {
          Ask(kMsgCannotDelete, MB_OK | MB_ICONEXCLAMATION, old);
          return 0;
        }
        // The entry must not go on naming the file just deleted.
        if (s.strNarration == old) s.strNarration.clear();
      }
    }
  }
  // Cleared so that the next slide, or a second commit, does not repeat the questions or save this
  // recording again.
  m_changed = m_recorded = m_saved = false;
  return 1;
}

// CleanUp has to follow the commit, because the commit copies from a temporary file that CleanUp
// deletes.
void CSlidePropertiesDlg::OnOK() {
  TakeFields();
  if (!CommitNarration()) return;
  CleanUp();
  EndDialog(IDOK);
}

// Recordings saved or deleted while moving between slides stay that way; cancelling does not undo
// them.
void CSlidePropertiesDlg::OnCancel() {
  CleanUp();
  EndDialog(IDCANCEL);
}

// The device is stopped before its files are removed. Clearing the names makes a later call from
// the destructor harmless.
void CSlidePropertiesDlg::CleanUp() {
  m_timer.Stop();
  m_device.Stop();
  RemoveFile(m_tempExif);
  RemoveFile(m_tempRecording);
  m_tempExif.clear();
  m_tempRecording.clear();
}

// Uses two caches by slide index: the decoded picture, made once, and the last bitmap scaled from
// it. The pointer refers to the cached bitmap, so draw with it before asking for the same slide at
// another size. Null means there is nothing to draw.
const wxBitmap* CSlidePropertiesDlg::PictureOf(int index, const wxSize& cell) {
  const SLIDEENTRY& s = m_items[size_t(index)];
  if (s.nKind != kSlidePicture || s.bUnavailable || cell.x <= 2 || cell.y <= 2) return nullptr;
  auto found = m_scaled.find(index);
  // A scaled bitmap is reused when it fits and touches a side of the cell. One of 150 by 100 suits
  // a 200 by 100 cell, but in 200 by 160 it touches neither side and is made again.
  if (found != m_scaled.end() && found->second.GetWidth() <= cell.x && found->second.GetHeight() <= cell.y &&
      (found->second.GetWidth() == cell.x || found->second.GetHeight() == cell.y))
    return &found->second;
  auto picture = m_pictures.find(index);
  if (picture == m_pictures.end()) {
    // The picture as the show shows it: upright as the photo's orientation
    // says and turned as the slide is, made once for a box larger than any
    // cell of the dialog.
    constexpr int kPictureBox = 1024;
    wxImage image;
    // A copy is used so that making the large preview leaves the one in the entry untouched.
    slideshow::SLIDEENTRY slide = s;
    slide.preview.clear();
    if (Exists(s.strPath) && slide.UpdatePreview(kPictureBox, kPictureBox, false))
      image = platform::ui::DibToImage(slide.preview);
    // An invalid image is stored too, so a missing or unreadable file is not tried again at each
    // repaint.
    picture = m_pictures.emplace(index, image).first;
  }
  const wxImage& image = picture->second;
  if (!image.IsOk()) return nullptr;
  // Fitted into the cell, keeping the aspect ratio.
  const double scale = std::min(double(cell.x) / image.GetWidth(), double(cell.y) / image.GetHeight());
  // A 1024 by 768 picture in a 200 by 200 cell becomes 200 by 150. The minimum of 1 keeps very
  // narrow pictures from reaching zero.
  const int w = std::max(1, int(image.GetWidth() * scale)), h = std::max(1, int(image.GetHeight() * scale));
  m_scaled[index] = wxBitmap(image.Scale(w, h, wxIMAGE_QUALITY_BILINEAR));
  return &m_scaled[index];
}

void CSlidePropertiesDlg::PaintPreview(wxWindow* frame) {
  // The paint DC is created before the early return because a paint handler must always make one,
  // or the window keeps asking to be painted.
  wxPaintDC dc(frame);
  const wxSize size = frame->GetClientSize();
  if (m_items.empty()) return;
  auto draw = [&](int index, const wxRect& cell) {
    if (const wxBitmap* bitmap = PictureOf(index, cell.GetSize()))
      dc.DrawBitmap(*bitmap, cell.x + (cell.width - bitmap->GetWidth()) / 2,
                    cell.y + (cell.height - bitmap->GetHeight()) / 2);
  };
  if (!m_multi) {
    draw(m_index, wxRect(wxPoint(0, 0), size));
    return;
  }
  std::vector<int> selected;
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i].bSelected) selected.push_back(int(i));
  // Finds the smallest square grid that holds the selection, up to 4 by 4: five slides give 3 by
  // 3, and beyond sixteen only the first sixteen are shown.
  int side = 1;
  while (side * side < int(selected.size()) && side < 4) ++side;
  const int cw = size.x / side, ch = size.y / side;
  // Cells fill row by row; with three per row, k = 4 lands in the middle of the second row.
  for (int k = 0; k < int(selected.size()) && k < side * side; ++k)
    draw(selected[size_t(k)], wxRect((k % side) * cw, (k / side) * ch, cw, ch));
  dc.SetPen(*wxGREY_PEN);
  for (int i = 1; i < side; ++i) {
    dc.DrawLine(i * cw, 1, i * cw, size.y - 1);
    dc.DrawLine(1, i * ch, size.x - 1, i * ch);
  }
}
