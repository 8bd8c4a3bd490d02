#pragma once
// What the time code field of the trim preview holds and how typing,
// stepping and the field cursor change it, without a window: four fields
// (hours, minutes, seconds, frames) kept within their limits and within a
// minimum and maximum frame count. A digit typed into a field waits for its
// partner; a step past a field's end carries into the next field up.
namespace klcutcf {

class CTimeCodeModel {
 public:
  enum Field { kHours = 0, kMinutes = 1, kSeconds = 2, kFrames = 3 };

  void SetTimeBase(int timeBase);
  int TimeBase() const { return m_timeBase; }
  void SetLimits(int minimum, int maximum);
  int Minimum() const { return m_min; }
  int Maximum() const { return m_max; }
  // Shows `frames`; a count outside the limits widens them.
  void SetValue(int frames);
  // The frame count of the four fields.
  int GetValue() const;
  int FieldValue(int field) const { return m_fields[field]; }
  int CurrentField() const { return m_current; }
  // While one digit of a field is typed: that digit, else -1.
  int TypedDigit() const { return m_waitingFirst ? -1 : m_pending; }

  // A digit key; true when the edit is complete (the owner is told).
  bool TypeDigit(int digit);
  // Up or down on the current field; a step past the field's end carries
  // into the first field whose unit still fits the range.
  void Step(bool up);
  // Left, Right (wrapping), Home (hours) and End (frames).
  void MoveField(int delta);
  void SetCurrentField(int field);
  // Ends a half-typed field (its one digit stands); true when there was one.
  bool CommitTyping();
  // At 29.97 the frame numbers 0 and 1 at the start of a minute (but every
  // tenth) do not exist: they become 2.
  void DropFrameFix();

  // The field's part of a frame count in plain (non-drop) arithmetic, and
  // the frames one unit of a field is worth.
  int FieldOf(int frames, int field) const;
  int FieldUnit(int field) const;

 private:
  int Limit(int field) const;
  // Keeps the current field within its limits and the total within the
  // minimum and maximum; true when it had to.
  bool ClampField(bool typing);
  // A step carried into the first field whose unit still fits; true when
  // the total changed.
  bool CarryStep(bool up);

  int m_timeBase = 0;
  int m_fields[4] = {0, 0, 0, 0};
  int m_current = kHours;
  int m_min = 0;
  int m_max = 27687210;
  bool m_waitingFirst = true;
  int m_pending = 0;
};

// The auto-repeat of a held spin button: a press steps at once (tick 1);
// the 250 ms timer's ticks 4 and 8 step again; tick 9 steps and switches the
// timer to 100 ms, and every later tick steps.
struct SpinRepeat {
  int tick = 0;
  // Counts one timer tick; answers whether to step. `fast` tells that the
  // timer now runs at 100 ms.
  bool OnTick(bool* fast);
};

}  // namespace klcutcf
