#pragma once
// The marks of a trim: an ascending list of time-base frame numbers in which
// entries 2k and 2k+1 are the mark-in and mark-out of clip k, and the rules
// by which a new mark-in and mark-out become a clip. Touching clips made by
// hand are joined; a clip that overlaps others replaces them (never their
// union). While a scene detection runs nothing is joined, so that
// consecutive scenes stay separate clips.

#include <vector>

namespace klcutcf {

// What the windows over the marks are told; every hook does nothing unless
// overridden.
class CCutMarksListener {
 public:
  virtual ~CCutMarksListener() = default;
  virtual void OnClipInserted(int /*clip*/) {}
  virtual void OnClipDeleted(int /*clip*/) {}
  // The clip that a new mark pair made or changed.
  virtual void OnClipSelected(int /*clip*/) {}
};

class CCutMarks {
 public:
  // Empties the marks and sets the offered range (inclusive, time-base frames).
  void Reset(int rangeStart, int rangeEnd);
  void SetListener(CCutMarksListener* listener) { m_listener = listener; }

  int RangeStart() const { return m_rangeStart; }
  int RangeEnd() const { return m_rangeEnd; }
  const std::vector<int>& Marks() const { return m_marks; }
  int GetClipCount() const { return static_cast<int>(m_marks.size() / 2); }
  int GetMarkIn(int clip) const;
  int GetMarkOut(int clip) const;

  // The last mark below n, else the range start.
  int PrevMark(int n) const;
  // The first mark above n, else the range end.
  int NextMark(int n) const;
  // Index of the first mark equal to n (even: a mark-in), -1 when none.
  int FindMark(int n) const;
  // Frames in all clips, both ends counted.
  int GetTotalLength() const;

  // The clip rule; answers 1.
  int AddClip(int in, int out);
  // Removes clip k (nothing for an index beyond the list).
  void DeleteClip(int clip);
  void DeleteAllClips();

  // While set, touching clips are not joined.
  void SetScanning(bool scanning) { m_scanning = scanning; }
  bool IsScanning() const { return m_scanning; }

 private:
  void SetClip(int clip, int in, int out);
  void InsertClip(int clip, int in, int out);

  std::vector<int> m_marks;
  int m_rangeStart = 0;
  int m_rangeEnd = 0;
  bool m_scanning = false;
  CCutMarksListener* m_listener = nullptr;
};

// What the mark editor asks of the window it works in.
class CMarkEditorListener {
 public:
  virtual ~CMarkEditorListener() = default;
  // The pending marker of the mark bar: a position, or -1 to clear it.
  virtual void ShowPendingMarker(int /*position*/) {}
  // The mode radios: 6021 normal marks, 6022 cut out.
  virtual void EnableNormalMode(bool /*enable*/) {}
  virtual void EnableCutOutMode(bool /*enable*/) {}
  // The preview's position after a cut out.
  virtual void MoveTo(int /*position*/) {}
};

// Mark-in and mark-out commands as the preview receives them: a mark waits
// for its partner, then the pair becomes a clip; in cut out mode the pair is
// a range removed from the kept clips. Scene detection feeds its cuts
// through SceneCut and SceneDone.
class CMarkEditor {
 public:
  CMarkEditor(CCutMarks& marks, CMarkEditorListener* listener = nullptr)
      : m_marks(marks), m_listener(listener) {}

  // 0 nothing pending, 1 a mark-in, 2 a mark-out.
  int PendingState() const { return m_state; }
  int PendingPosition() const { return m_pending; }
  void ClearPending() { m_state = 0; }

  void SetCutOutMode(bool on) { m_cutOut = on; }
  bool IsCutOutMode() const { return m_cutOut; }

  void MarkIn(int position);
  void MarkOut(int position);
  // kind 1 mark-in, 2 mark-out.
  void CutOutRange(int kind, int position);

  // A scene cut: alternately a mark-in and a mark-out.
  void SceneCut(int position);
  // The end of a detection: a clip still open ends at `position`.
  void SceneDone(int position);
  bool SceneNextIsMarkIn() const { return m_sceneNextIn; }

 private:
  void PlainMarkIn(int position);
  void PlainMarkOut(int position);

  CCutMarks& m_marks;
  CMarkEditorListener* m_listener;
  int m_state = 0;
  int m_pending = 0;
  bool m_cutOut = false;
  bool m_replaying = false;
  int m_cutBefore = 0;  // last kept frame before a removal
  bool m_sceneNextIn = true;
};

}  // namespace klcutcf
