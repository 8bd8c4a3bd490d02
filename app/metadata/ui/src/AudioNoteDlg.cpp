/*
 * Lets the user give pictures a voice note: keep the embedded one, take a WAV companion or a
 * chosen file, or record a new one, with a small preview of the picture. The shown item decides
 * what m_audio holds: LoadAudio opens the sound for its source, and UpdateControls then derives
 * the state of the buttons from the item and the audio. CommitAudio stores the note of the shown
 * item and has to run before the dialog leaves that item, so GoTo and OnOK stop there unless it
 * returns 1. Two temporary files, one for the extracted note and one for the recording, live from
 * OnInitDialog until CleanUp.
 */
#include "metadataui/AudioNoteDlg.h"

#include <unistd.h>

#include <filesystem>

#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/log.h>

#include "VmbComm/FileDialogs.h"
#include "VmbExif/VmbExif.h"
#include "appcore/AppResources.h"
#include "appcore/MessageBoxes.h"
#include "metadata/AudioNotes.h"
#include "platform/Files.h"
#include "platform/MessageBoxCodes.h"
#include "platform/Process.h"
#include "platform/ResourceLibrary.h"
#include "platform/uiframe/DialogControls.h"
#include "platform/KernelObject.h"
#include "res/Vmb_Res.h"
#include "vfs/VfsManager.h"
#include "platform/ui/ImageHandlers.h"

using namespace metadata;

namespace {
constexpr int kNotePath = res::Vmb_Res::AudioNoteDialog::Path, kNotePreview = res::Vmb_Res::AudioNoteDialog::Preview;
constexpr int kSourceFirst = res::Vmb_Res::AudioNoteDialog::SourceFirst,
              kSourceLast = res::Vmb_Res::AudioNoteDialog::SourceLast;
constexpr int kNoteFile = res::Vmb_Res::AudioNoteDialog::File;
constexpr int kChooseWav = res::Vmb_Res::AudioNoteDialog::ChooseWav, kRecord = res::Vmb_Res::AudioNoteDialog::Record,
              kStop = res::Vmb_Res::AudioNoteDialog::Stop, kPlay = res::Vmb_Res::AudioNoteDialog::Play,
              kVolume = res::Vmb_Res::AudioNoteDialog::Volume, kRemoveNote = res::Vmb_Res::AudioNoteDialog::RemoveNote;
constexpr int kNoteLive1 = res::Vmb_Res::AudioNoteDialog::Live1, kNoteLive2 = res::Vmb_Res::AudioNoteDialog::Live2,
              kPosition = res::Vmb_Res::AudioNoteDialog::Position;
constexpr int kNoteFirst = res::Vmb_Res::AudioNoteDialog::First,
              kNotePrevious = res::Vmb_Res::AudioNoteDialog::Previous, kNoteNext = res::Vmb_Res::AudioNoteDialog::Next,
              kNoteLast = res::Vmb_Res::AudioNoteDialog::Last;
// One less than MAX_PATH (260), which leaves room for the terminating zero.
constexpr size_t kNotePathChars = 259;
constexpr UINT kTextAudioFilter = res::Vmb_Res::text::AudioFilter;
// While a note plays or records, the position text is renewed four times a second.
constexpr int kTickMs = 250;

// The error_code overload makes a path that cannot be examined count as absent instead of
// throwing.
bool Exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// Gives an empty string when there is no temporary root or no name could be made. The users of
// m_extractFile and m_recordFile test for empty first, so the dialog still opens without them.
std::string MakeTempName() {
  const std::string root = CVfsManager::Instance().GetTempRoot();
  char name[MAX_PATH] = {};
  return !root.empty() && GetTempFileNameA(root.c_str(), "vmb", 0, name) ? std::string(name) : std::string();
}
}  // namespace

CAudioNoteDlg::CAudioNoteDlg(wxWindow* parent, NoteAudioDeviceFactory device)
    : CDialog(res::Vmb_Res::dialog::AudioNoteDialog, parent),
      m_audio(std::make_unique<CNoteAudio>(std::move(device))),
      m_timer(this) {
  // The source number is the button's distance from kSourceFirst, so the ids must stay consecutive
  // and in the order of the kSource constants: the button kSourceFirst + 2 sets source 2.
  for (int id = kSourceFirst; id <= kSourceLast; ++id)
    OnControl(id, BN_CLICKED, [this, id] { SetSource(id - kSourceFirst); });
  OnControl(kChooseWav, BN_CLICKED, [this] { ChooseFile(); });
  OnControl(kRecord, BN_CLICKED, [this] { Record(); });
  OnControl(kStop, BN_CLICKED, [this] { Stop(); });
  OnControl(kPlay, BN_CLICKED, [this] { Play(); });
  OnControl(kVolume, BN_CLICKED, [] {
    const std::string argv[] = {"pavucontrol"};
    // Closing the handle only gives up our reference; the mixer keeps running on its own.
    if (HANDLE process = platform::SpawnProcess(argv)) CloseHandle(process);
  });
  OnControl(kRemoveNote, BN_CLICKED, [this] { RemoveNote(); });
  // Typing changes only the item's path. The audio is not reopened on each keystroke; Play and
  // CommitAudio pick up the new path when they need it.
  OnControl(kNoteFile, EN_CHANGE, [this] {
    if (!m_items.empty()) Item().notePath = GetDlgItemText(kNoteFile).substr(0, kNotePathChars);
  });
  OnControl(kNoteFirst, BN_CLICKED, [this] { GoTo(0); });
  // At the first item this passes -1, and GoTo ignores an index outside the list.
  OnControl(kNotePrevious, BN_CLICKED, [this] { GoTo(m_index - 1); });
  OnControl(kNoteNext, BN_CLICKED, [this] { GoTo(m_index + 1); });
  OnControl(kNoteLast, BN_CLICKED, [this] { GoTo(static_cast<int>(m_items.size()) - 1); });
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnTick(); });
}

CAudioNoteDlg::~CAudioNoteDlg() { CleanUp(); }

void CAudioNoteDlg::SetItems(std::vector<AudioNoteItem> items, int start, bool multi, int mode) {
  m_items = std::move(items);
  // A start outside the list moves to the nearest item: 7 with three items gives 2. The empty list
  // is handled apart because std::clamp needs an upper bound that is not below the lower one.
  m_index = m_items.empty() ? 0 : std::clamp(start, 0, static_cast<int>(m_items.size()) - 1);
  m_multi = multi;
  m_mode = mode;
}

int CAudioNoteDlg::Prompt(UINT id, const std::string& arg, UINT style) {
  return appcore::FormatMessageBox(GetSafeHwnd(), id, style, arg.c_str());
}

BOOL CAudioNoteDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_recorded = m_saved = m_changed = false;
  // Both names must exist before LoadAudio, which writes the embedded note into m_extractFile.
  m_extractFile = MakeTempName();
  m_recordFile = MakeTempName();
  if (wxWindow* frame = GetDlgItem(kNotePreview)) frame->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { PaintPreview(); });
  if (m_items.empty()) {
    UpdateControls(false);
    return TRUE;
  }
  LoadAudio(true);
  platform::LimitEditText(GetDlgItem(kNoteFile), kNotePathChars);
  UpdateControls(false);
  MakePreview();
  return TRUE;
}

// Reopens m_audio to match the item's source. With `extract` the embedded note is read again into
// m_extractFile; without it m_extracted keeps its last value, which is enough while the picture
// itself has not changed.
void CAudioNoteDlg::LoadAudio(bool extract) {
  if (m_items.empty()) return;
  AudioNoteItem& item = Item();
  CVmbExifObj exif;
  m_embedded = exif.fnIsAudioExist(item.path.c_str(), 0) != FALSE;
  std::string companion;
  // A companion only fills an empty path, so a path the user typed or chose is not replaced.
  // Finding one here also sets m_companion, which UpdateControls needs to offer the companion
  // button.
  if ((item.source == kSourceCompanion || item.source == kSourceFile) && item.notePath.empty() &&
      FindWavCompanion(item.path, companion)) {
    item.notePath = companion;
    m_companion = true;
  }
  if (extract) {
    CVmbExifObj note;
    m_extracted = !m_extractFile.empty() && note.fnIsAudioExist(item.path.c_str(), 1) &&
                  note.fnGetAudioToFile(m_extractFile.c_str());
  }
  // An unsaved recording is written out before Close and before another sound is opened. A user
  // who records, switches to the embedded note and comes back thus gets the recording again from
  // m_recordFile.
  if (m_recorded && !m_saved && !m_recordFile.empty() && m_audio->Save(m_recordFile)) m_saved = true;
  m_audio->Close();
  switch (item.source) {
    case kSourceKeep:
      if (m_extracted) m_audio->Open(m_extractFile);
      break;
    case kSourceRecording:
      // The saved recording goes first, then an existing file at the item's path, and only then a
      // new, empty sound.
      if (m_saved) m_audio->Open(m_recordFile);
      else if (!Exists(item.notePath)) m_audio->New();
      else m_audio->Open(item.notePath);
      break;
    default:
      if (Exists(item.notePath)) m_audio->Open(item.notePath);
      break;
  }
}

// Sets every control from the present state, so it is called after each change of item, source or
// audio. `focus` moves the focus to the first source button, which GoTo wants after showing
// another picture.
void CAudioNoteDlg::UpdateControls(bool focus) {
  const bool any = !m_items.empty();
  const bool busy = Busy();
  if (any && !m_multi) {
    SetDlgItemText(kNotePath, Item().displayPath.c_str());
    EnableDlgItem(kNotePath, TRUE);
  } else {
    SetDlgItemText(kNotePath, "...");
    EnableDlgItem(kNotePath, FALSE);
  }
  const int count = static_cast<int>(m_items.size());
  EnableDlgItem(kNoteFirst, !m_multi && !busy && m_index > 0);
  EnableDlgItem(kNotePrevious, !m_multi && !busy && m_index > 0);
  EnableDlgItem(kNoteNext, !m_multi && !busy && m_index + 1 < count);
  EnableDlgItem(kNoteLast, !m_multi && !busy && m_index + 1 < count);
  // Only an item whose duration is -3, shown singly, can have its note edited; the other controls
  // stay disabled otherwise.
  const bool live = any && !m_multi && Item().duration == -3;
  const int source = any ? Item().source : 0;
  if (any) {
    CheckRadioButton(kSourceFirst, kSourceLast, kSourceFirst + source);
    // The text is set only when it differs, so that an update while the user types does not
    // rewrite the edit.
    if (GetDlgItemText(kNoteFile) != Item().notePath) SetDlgItemText(kNoteFile, Item().notePath.c_str());
  }
  const bool canPlay = m_audio->CanPlay();
  EnableDlgItem(kSourceFirst, live && !busy);
  EnableDlgItem(kSourceFirst + 1, live && !busy && m_companion);
  for (int id : {kSourceFirst + 2, kSourceLast, kNoteLive1, kNoteFile, kChooseWav}) EnableDlgItem(id, live && !busy);
  for (int id : {kNoteLive2, kVolume}) EnableDlgItem(id, live);
  EnableDlgItem(kRecord, live && source == kSourceRecording && !busy);
  EnableDlgItem(kStop, live && busy && (canPlay || m_audio->State() == 1));
  // With "keep" as the source there is something to play only if the embedded note was extracted.
  EnableDlgItem(kPlay, live && canPlay && !busy && (source != kSourceKeep || m_extracted));
  EnableDlgItem(kRemoveNote, live && !busy && m_embedded);
  if (live && !busy && focus)
    if (wxWindow* first = GetDlgItem(kSourceFirst)) first->SetFocus();
  ShowPosition();
}

void CAudioNoteDlg::ShowPosition() {
  SetDlgItemText(kPosition, NotePositionText(m_audio->PositionMs(), m_audio->LengthMs()).c_str());
}

void CAudioNoteDlg::SetSource(int source) {
  if (m_items.empty()) return;
  // The source is set first because LoadAudio chooses what to open by it.
  Item().source = source;
  m_changed = true;
  LoadAudio(false);
  UpdateControls(false);
}

void CAudioNoteDlg::ChooseFile() {
  // "<Audio>(*.wav;*.WAV)", then its patterns, each ended by a zero.
  std::string filter = appcore::LoadAppString(kTextAudioFilter) + "(*.wav;*.WAV)";
  // The filter is a list of zero-terminated strings closed by one more zero. The zeros are pushed
  // one by one, since appending a literal would stop at its first zero.
  filter.push_back('\0');
  filter += "*.wav;*.WAV";
  filter.push_back('\0');
  filter.push_back('\0');
  char file[MAX_PATH] = {};
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = GetSafeHwnd();
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  if (kGetOpenFileName(&ofn)) {
    Item().notePath = std::string(file).substr(0, kNotePathChars);
    SetDlgItemText(kNoteFile, Item().notePath.c_str());
    // Under another source the chosen path is only remembered; it is opened once the file source
    // is selected.
    if (Item().source == kSourceFile) {
      LoadAudio(false);
      UpdateControls(false);
    }
  }
  m_changed = true;
}

void CAudioNoteDlg::Record() {
  m_audio->Close();
  // Recording starts from an empty sound, not at the end of the one that was open.
  m_audio->New();
  if (m_audio->Record()) {
    m_recorded = true;
    // Marks the new recording as not yet in m_recordFile, so LoadAudio or CommitAudio writes it
    // there.
    m_saved = false;
    m_timer.Start(kTickMs);
  }
  UpdateControls(false);
}

void CAudioNoteDlg::Stop() {
  // If the audio refuses to stop, the timer goes on and OnTick ends it once the audio is idle.
  if (m_audio->Stop()) m_timer.Stop();
  UpdateControls(false);
}

void CAudioNoteDlg::Play() {
  // The path may have been edited since the last load, so the file is opened anew before playing.
  if (Item().source == kSourceFile) LoadAudio(false);
  if (m_audio->Play()) m_timer.Start(kTickMs);
  UpdateControls(false);
}

void CAudioNoteDlg::OnTick() {
  ShowPosition();
  if (!Busy()) {  // the note played to its end
    m_timer.Stop();
    UpdateControls(false);
  }
}

void CAudioNoteDlg::RemoveNote() {
  m_audio->Close();  // the extracted note is read from the picture again below
  // When the removal did not succeed, the picture's note is unchanged and the earlier extraction
  // can simply be reopened.
  if (!RemoveAudioNote(Item().path, Item().displayPath,
                       [this](UINT id, const std::string& arg, UINT style) { return Prompt(id, arg, style); })) {
    LoadAudio(false);
    UpdateControls(false);
    return;
  }
  LoadAudio(true);
  // The focus leaves the remove button before UpdateControls disables it.
  if (wxWindow* first = GetDlgItem(kSourceFirst)) first->SetFocus();
  UpdateControls(false);
}

// Stores the note of the shown item. Returns 1 when it was stored or there was nothing to store, 0
// when a recording could not be saved, and otherwise the result of StoreAudioNote; callers go on
// only with 1.
int CAudioNoteDlg::CommitAudio() {
  if (m_items.empty()) return 1;
  AudioNoteItem& item = Item();
  std::string note;
  switch (item.source) {
    case kSourceCompanion: FindWavCompanion(item.path, note); break;
    case kSourceFile: note = item.notePath; break;
    case kSourceRecording:
      if (item.duration == -3 && m_recorded) {
        if (Busy()) m_audio->Stop();
        // LoadAudio may already have written the recording, for instance when the source was
        // switched back and forth.
        if (!m_saved) {
          if (m_recordFile.empty() || !m_audio->Save(m_recordFile)) return 0;
          m_saved = true;
        }
        note = m_recordFile;
      }
      break;
    default: break;
  }
  // The "keep" source always ends here, since it names no file.
  if (note.empty()) return 1;
  // Only files from outside are to be checked as WAV; a recording comes from m_audio itself.
  const bool checkWav = item.source == kSourceCompanion || item.source == kSourceFile;
  m_audio->Close();  // the picture's own note may be the one open
  const int result = StoreAudioNote(item.path, item.displayPath, note, checkWav, m_extracted,
                                    [this](UINT id, const std::string& arg, UINT style) { return Prompt(id, arg, style); });
  // Clearing the flags keeps this recording from being stored into the next picture too. On any
  // other result the sound closed above is opened again.
  if (result == 1) m_changed = m_recorded = m_saved = false;
  else LoadAudio(false);
  return result;
}

void CAudioNoteDlg::GoTo(int index) {
  if (index < 0 || index >= static_cast<int>(m_items.size()) || index == m_index) return;
  if (Busy()) Stop();
  // Must come before m_index changes, because CommitAudio works on the shown item.
  if (CommitAudio() != 1) return;
  m_index = index;
  Item().source = kSourceKeep;
  // Belongs to the previous picture; LoadAudio sets it again when it finds a companion for this
  // one.
  m_companion = false;
  LoadAudio(true);
  UpdateControls(true);
  MakePreview();
}

void CAudioNoteDlg::OnOK() {
  if (Busy()) Stop();
  if (CommitAudio() != 1) return;
  CleanUp();
  EndDialog(IDOK);
}

// Drops only the shown item's pending note. Notes that GoTo stored on the way stay in their
// pictures.
void CAudioNoteDlg::OnCancel() {
  CleanUp();
  EndDialog(IDCANCEL);
}

// Runs from OnOK, OnCancel and the destructor. Emptying the names makes a second call harmless, as
// no file is unlinked twice.
void CAudioNoteDlg::CleanUp() {
  m_timer.Stop();
  if (m_audio) m_audio->Close();
  for (std::string* file : {&m_extractFile, &m_recordFile}) {
    if (!file->empty()) ::unlink(file->c_str());
    file->clear();
  }
}

void CAudioNoteDlg::MakePreview() {
  m_preview = wxBitmap();
  wxWindow* frame = GetDlgItem(kNotePreview);
  if (!frame || m_items.empty()) return;
  platform::ui::EnsureImageHandlers();
  // Keeps wxWidgets from reporting a picture it cannot load; the frame then just stays empty.
  wxLogNull quiet;
  wxImage image;
  if (image.LoadFile(wxString::FromUTF8(Item().path))) {
    const wxSize box = frame->GetClientSize() - wxSize(4, 4);
    if (box.x > 0 && box.y > 0) {
      // The larger ratio wins so that both sides fit: 4000 x 3000 in a 200 x 200 box gives 20 and
      // 15, hence 200 x 150. Small pictures are enlarged the same way. The minimum of 1 matters
      // for narrow ones: 10000 x 10 has scale 50, and 10 / 50 would round down to 0.
      const double scale = std::max(static_cast<double>(image.GetWidth()) / box.x, static_cast<double>(image.GetHeight()) / box.y);
      image.Rescale(std::max(1, static_cast<int>(image.GetWidth() / scale)),
                    std::max(1, static_cast<int>(image.GetHeight() / scale)), wxIMAGE_QUALITY_HIGH);
      m_preview = wxBitmap(image);
    }
  }
  frame->Refresh();
}

void CAudioNoteDlg::PaintPreview() {
  wxWindow* frame = GetDlgItem(kNotePreview);
  // The paint DC is created even when there is no preview, as wxWidgets requires in a paint
  // handler.
  wxPaintDC dc(frame);
  if (!m_preview.IsOk()) return;
  const wxSize size = frame->GetClientSize();
  dc.DrawBitmap(m_preview, (size.x - m_preview.GetWidth()) / 2, (size.y - m_preview.GetHeight()) / 2);
}
