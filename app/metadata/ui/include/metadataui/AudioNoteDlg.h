#pragma once
// The voice-note dialog (316): gives each chosen JPEG picture a note from
// the WAV file beside it, a chosen WAV file or a recording, or removes its
// note. 601 the picture's path, 602 its preview, 505-508 the note's source
// (the picture's own note, the WAV beside it, a chosen file, a recording),
// 543 the chosen or recorded file, 585 choose a file, 586-588 record, stop,
// play, 589 the volume control, 591 remove the picture's note, 606 the
// position, 581-584 first, previous, next, last picture. A note is stored
// (after the questions) when the user leaves a picture or presses OK.

#include <memory>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/timer.h>

#include "metadata/NoteAudio.h"
#include "platform/uiframe/Dialog.h"

struct AudioNoteItem {
  std::string path;         // the local JPEG file
  std::string displayPath;  // as the browser shows it
  int duration = -3;        // the note controls are live for -3 only
  int source = 0;           // 0 keep, 1 the WAV beside it, 2 a chosen file, 3 a recording
  std::string notePath;     // the chosen file or the recording's name
};

class CAudioNoteDlg : public CDialog {
 public:
  static constexpr int kSourceKeep = 0, kSourceCompanion = 1, kSourceFile = 2, kSourceRecording = 3;

  explicit CAudioNoteDlg(wxWindow* parent = nullptr,
                         metadata::NoteAudioDeviceFactory device = metadata::MakeSystemNoteAudioDevice);
  ~CAudioNoteDlg() override;

  void SetItems(std::vector<AudioNoteItem> items, int start, bool multi, int mode);
  const std::vector<AudioNoteItem>& Items() const { return m_items; }
  metadata::CNoteAudio& Audio() { return *m_audio; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  void LoadAudio(bool extract);
  int CommitAudio();
  void UpdateControls(bool focus);

 private:
  AudioNoteItem& Item() { return m_items[static_cast<size_t>(m_index)]; }
  bool Busy() const { return m_audio->State() != 0; }
  void SetSource(int source);
  void ChooseFile();
  void Record();
  void Stop();
  void Play();
  void RemoveNote();
  void GoTo(int index);
  void CleanUp();
  void OnTick();
  void MakePreview();
  void PaintPreview();
  void ShowPosition();
  int Prompt(UINT id, const std::string& arg, UINT style);

  std::vector<AudioNoteItem> m_items;
  int m_index = 0;
  bool m_multi = false;
  int m_mode = 0;
  std::unique_ptr<metadata::CNoteAudio> m_audio;
  wxTimer m_timer;
  bool m_recorded = false, m_saved = false, m_changed = false;
  bool m_embedded = false, m_extracted = false, m_companion = false;
  std::string m_extractFile, m_recordFile;  // the two temporary files
  wxBitmap m_preview;
};
