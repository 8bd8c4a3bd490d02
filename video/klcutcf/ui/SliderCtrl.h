#pragma once
// The preview's position slider: a thumb over the range of positions and
// the progress fill of a scene detection, drawn here over the geometry of
// CSliderModel. Each change is told to the owner (part, code, value) as the
// slider's notification: part 9 the thumb, 10 the mark-in, 11 the mark-out;
// code 13 a drag starts, 15 it moves, 14 it ends, 0 a click on the track.
#include <functional>

#include <wx/window.h>

#include "klcutcf/SliderModel.h"

namespace klcutcf::ui {

enum SliderPart { kSliderThumb = 9, kSliderMarkIn = 10, kSliderMarkOut = 11, kSliderElsewhere = 12 };
enum SliderCode { kSliderClick = 0, kSliderDragStart = 13, kSliderDragEnd = 14, kSliderDragMove = 15 };

constexpr int kSliderThumbWidth = 11;
constexpr int kSliderMarkerWidth = 9;

class CuSlider : public wxWindow {
 public:
  using Notify = std::function<void(int part, int code, int value)>;
  CuSlider(wxWindow* parent, int id, const wxPoint& at, const wxSize& size);
  void SetNotify(Notify notify) { m_notify = std::move(notify); }
  CSliderModel& Model() { return m_model; }
  void SetRange(int count, bool keep);
  void SetPosClamped(int p);
  int GetPos() const { return m_model.GetPos(); }
  void ShowMarks(bool on);
  void SetProgress(int percent);
  // 9 the thumb, 10 and 11 the markers, 12 elsewhere in the client, -1 outside.
  int HitTestPart(const wxPoint& p) const;

 private:
  void OnPaint();
  void OnDown(wxMouseEvent& e);
  void OnMove(wxMouseEvent& e);
  void OnUp();
  void Send(int part, int code, int value);
  int TrackTop() const;
  CSliderModel m_model;
  Notify m_notify;
  bool m_marksVisible = false;
  int m_dragging = 0;  // the part being dragged
};

}  // namespace klcutcf::ui
