/*
 * Holds a time code as four editable fields and keeps its frame count between m_min and m_max
 * while the user steps, types or changes field. The fields are the stored value: GetValue combines
 * them and SetValue splits a frame count into them. Step and TypeDigit change the current field,
 * let ClampField bring it back into range, and finish with DropFrameFix. Typing takes two digits,
 * with m_waitingFirst and m_pending carrying the state between them.
 */
#include "klcutcf/TimeCodeModel.h"

#include <algorithm>

#include "klcutcf/TimeCode.h"

namespace klcutcf {

void CTimeCodeModel::SetTimeBase(int timeBase) {
  // Read under the old time base, because the same fields mean another count under the new one.
  // The frame count is kept and not the time shown: 50 frames are 0:00:02:00 at 25 and 0:00:01:20
  // at 30.
  const int frames = GetValue();
  m_timeBase = timeBase;
  SetValue(frames);
}

void CTimeCodeModel::SetLimits(int minimum, int maximum) {
  m_min = std::max(0, minimum);
  m_max = std::max(m_min, maximum);
}

void CTimeCodeModel::SetValue(int frames) {
  frames = std::max(0, frames);
  const TimeCode tc = FramesToTimeCode(frames, m_timeBase);
  m_fields[kHours] = tc.hours;
  m_fields[kMinutes] = tc.minutes;
  m_fields[kSeconds] = tc.seconds;
  m_fields[kFrames] = tc.frames;
  // A value outside the limits widens them, so callers that must stay inside clamp before they
  // call.
  if (m_max < frames) m_max = frames;
  if (m_min > frames) m_min = frames;
}

int CTimeCodeModel::GetValue() const {
  TimeCode tc;
  tc.hours = m_fields[kHours];
  tc.minutes = m_fields[kMinutes];
  tc.seconds = m_fields[kSeconds];
  tc.frames = m_fields[kFrames];
  return TimeCodeToFrames(tc, m_timeBase);
}

int CTimeCodeModel::Limit(int field) const {
  switch (field) {
    case kHours: return 99;
    case kMinutes:
    case kSeconds: return 59;
    default: return TimeBaseFrames(m_timeBase) - 1;
  }
}

// Plain division without the drop-frame correction, so at 29.97 the field can differ from the one
// SetValue stores; ClampField therefore checks its result again.
int CTimeCodeModel::FieldOf(int frames, int field) const {
  const int r = TimeBaseFrames(m_timeBase);
  const int s = frames / r;
  switch (field) {
    case kHours: return s / 3600;
    case kMinutes: return s / 60 % 60;
    case kSeconds: return s % 60;
    default: return frames % r;
  }
}

int CTimeCodeModel::FieldUnit(int field) const {
  const int r = TimeBaseFrames(m_timeBase);
  switch (field) {
    case kHours: return 3600 * r;
    case kMinutes: return 60 * r;
    case kSeconds: return r;
    default: return 1;
  }
}

// Corrects the current field alone and returns true when the input was not accepted as it stood.
bool CTimeCodeModel::ClampField(bool typing) {
  int& v = m_fields[m_current];
  const int limited = std::clamp(v, 0, Limit(m_current));
  const bool clamped = limited != v;
  v = limited;
  if (GetValue() > m_max) {
    v = FieldOf(m_max, m_current);
    // The other fields can still push the total over the limit. At 25 a second with a maximum of
    // 0:01:10:00, minutes 5 in 0:05:20:00 become 1, and as 0:01:20:00 is still too much, 0.
    if (GetValue() > m_max && v > 0) --v;
    return true;
  }
  if (GetValue() < m_min) {
    bool result = true;
    if (!clamped && typing && v >= 0 && v <= 9) {
      m_pending = v;
      // A first digit below the minimum is accepted if it can begin a large enough number. With a
      // minimum of 25 in this field, 2 stays pending while 25 is shown, and a following 7 makes
      // 27; a 1 is refused.
      result = v < FieldOf(m_min, m_current) / 10;
    }
    v = FieldOf(m_min, m_current);
    if (GetValue() < m_min) ++v;
    return result;
  }
  return clamped;
}

// Adds or subtracts one unit of the current field on the whole count, so 0:00:59:00 becomes
// 0:01:00:00. If that would leave the range it tries the fields after it up to kFrames, and the
// one that fits becomes current.
bool CTimeCodeModel::CarryStep(bool up) {
  const int t = GetValue();
  if (up ? t >= m_max : t <= m_min) return false;
  for (int i = m_current; i <= kFrames; ++i) {
    const int unit = FieldUnit(i);
    if (up ? t + unit <= m_max : t - unit >= m_min) {
      SetValue(up ? t + unit : t - unit);
      m_current = i;
      return true;
    }
  }
  return false;
}

void CTimeCodeModel::Step(bool up) {
  CommitTyping();
  if (m_current == kFrames) {
    SetValue(std::clamp(GetValue() + (up ? 1 : -1), m_min, m_max));
  } else {
    m_fields[m_current] += up ? 1 : -1;
    // Past the field's end (or the range's): the step carries.
    if (ClampField(false)) CarryStep(up);
  }
  DropFrameFix();
}

// Returns true once the second digit is in. A refused first digit leaves m_waitingFirst set, so
// the next digit counts as a first one again.
bool CTimeCodeModel::TypeDigit(int digit) {
  if (digit < 0 || digit > 9) return false;
  if (m_waitingFirst) {
    m_fields[m_current] = digit;
    m_pending = 0;
    if (!ClampField(true)) {
      if (m_pending == 0 && digit != 0) m_pending = digit;
      m_waitingFirst = false;
    }
    return false;
  }
  m_fields[m_current] = m_pending * 10 + digit;
  // An accepted pair moves on to the next field, wrapping after the fourth; a corrected one, such
  // as 75 seconds cut to 59, stays where it is.
  if (!ClampField(false)) m_current = (m_current + 1) % 4;
  m_waitingFirst = true;
  m_pending = 0;
  DropFrameFix();
  return true;
}

void CTimeCodeModel::MoveField(int delta) { SetCurrentField((m_current + delta + 4) % 4); }

void CTimeCodeModel::SetCurrentField(int field) {
  field = std::clamp(field, 0, 3);
  if (field == m_current) return;
  DropFrameFix();
  CommitTyping();
  m_current = field;
}

bool CTimeCodeModel::CommitTyping() {
  if (m_waitingFirst) return false;
  m_waitingFirst = true;
  m_pending = 0;
  return true;
}

// Numbers 0 and 1 do not exist at the start of these minutes. Left in place, 0:01:00.00 would
// count as frame 1798, which reads 0:00:59.28.
void CTimeCodeModel::DropFrameFix() {
  if (m_timeBase == kTimeBase2997 && m_fields[kSeconds] == 0 && m_fields[kFrames] < 2 &&
      m_fields[kMinutes] % 10 != 0)
    m_fields[kFrames] = 2;
}

// Asks for a step on ticks 4 and 8 and on every tick from 9 on, where fast is set as well. A tick
// of zero or less means that nothing is repeating.
bool SpinRepeat::OnTick(bool* fast) {
  if (tick <= 0) return false;
  ++tick;
  if (fast) *fast = tick >= 9;
  return tick == 4 || tick == 8 || tick >= 9;
}

}  // namespace klcutcf
