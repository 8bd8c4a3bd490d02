#pragma once
// The trim preview: a child window fitted into a control of the video dialog
// that shows the file's frames, plays them at the file's rate and keeps the
// trim selection (mark-in and mark-out frames).

#include <functional>
#include <string>

#include <wx/timer.h>
#include <wx/window.h>

#include "K32VIDEO/K32Video.h"
#include "PreviewSound.h"
#include "vmbvideo/PreviewMarks.h"

namespace vmbvideo::ui {

class CvePreviewPlayer {
 public:
  CvePreviewPlayer();
  ~CvePreviewPlayer();
  CvePreviewPlayer(const CvePreviewPlayer&) = delete;
  CvePreviewPlayer& operator=(const CvePreviewPlayer&) = delete;

  // Opens the file in a window fitted into `control`; false when the file
  // has no pictures that can be read.
  bool Open(const std::string& path, wxWindow* control);
  void Close();
  bool IsOpen() const { return m_open; }
  bool IsPlaying() const { return m_playing; }

  void Play();
  void PlaySelection();
  void Stop();
  void Seek(uint32_t position);
  uint32_t GetPosition() const { return m_position; }
  void StepForward(uint32_t position, uint32_t n);
  void StepBack(uint32_t position, uint32_t n);
  uint32_t NextMark(uint32_t position);
  uint32_t PrevMark(uint32_t position);
  void SetMarkIn(uint32_t position) { m_marks.SetMarkIn(position); }
  uint32_t SetMarkOut(uint32_t position) { return m_marks.SetMarkOut(position); }
  void RestoreMarks(uint32_t in, uint32_t out) { m_marks.Restore(in, out); }
  const CPreviewMarks& Marks() const { return m_marks; }

  uint32_t FrameCount() const { return m_marks.Count(); }
  double FramesPerSecond() const { return m_fps; }
  uint64_t FileSize() const { return m_fileSize; }
  std::string GetFormatName() const;
  wxWindow* Window() const { return m_window; }
  // Called on every frame shown while playing, and when playing ends.
  void SetOnTick(std::function<void()> tick) { m_onTick = std::move(tick); }

 private:
  void ShowFrame(uint32_t frame);
  void Paint();
  void OnTimer();

  KVIDEOFILEINFO m_info{};
  KVIDEOREADSTATE m_reader{};
  bool m_open = false, m_readerOpen = false, m_playing = false;
  CPreviewMarks m_marks;
  double m_fps = 25;
  uint64_t m_fileSize = 0;
  uint32_t m_position = 0, m_playEnd = 0;
  wxWindow* m_window = nullptr;
  wxBitmap m_picture;
  wxTimer m_timer;
  long long m_playStartMs = 0;
  uint32_t m_playStartFrame = 0;
  std::function<void()> m_onTick;
  CvePreviewSound m_sound;
};

}  // namespace vmbvideo::ui
