/*
 * Keeps the marked ranges as one flat ascending list of frames, an in mark at each even index and
 * its out mark at the odd index after it, and turns mark-in and mark-out commands into changes of
 * that list. The editor remembers one pending mark in m_state: 0 for none, 1 for a waiting in, 2
 * for a waiting out. When the other half arrives, AddClip merges the pair into the list and the
 * listener hears of it.
 */
#include "klcutcf/CutMarks.h"

#include <algorithm>

namespace klcutcf {

void CCutMarks::Reset(int rangeStart, int rangeEnd) {
  m_marks.clear();
  m_rangeStart = rangeStart;
  m_rangeEnd = rangeEnd;
}

int CCutMarks::GetMarkIn(int clip) const {
  return clip >= 0 && clip < GetClipCount() ? m_marks[2 * clip] : -1;
}

int CCutMarks::GetMarkOut(int clip) const {
  return clip >= 0 && clip < GetClipCount() ? m_marks[2 * clip + 1] : -1;
}

// Gives the nearest mark strictly before n, or the range start. The early exit relies on ascending
// order: with marks 10, 20, 30, 40, PrevMark(20) is 10.
int CCutMarks::PrevMark(int n) const {
  int found = m_rangeStart;
  for (int m : m_marks) {
    if (m >= n) break;
    found = m;
  }
  return found;
}

int CCutMarks::NextMark(int n) const {
  for (int m : m_marks)
    if (m > n) return m;
  return m_rangeEnd;
}

int CCutMarks::FindMark(int n) const {
  auto it = std::find(m_marks.begin(), m_marks.end(), n);
  return it == m_marks.end() ? -1 : static_cast<int>(it - m_marks.begin());
}

int CCutMarks::GetTotalLength() const {
  int total = 0;
  // Both ends belong to the clip, hence the + 1: 10 to 19 is 10 frames.
  for (int k = 0; k < GetClipCount(); ++k) total += GetMarkOut(k) - GetMarkIn(k) + 1;
  return total;
}

void CCutMarks::SetClip(int clip, int in, int out) {
  m_marks[2 * clip] = in;
  m_marks[2 * clip + 1] = out;
}

void CCutMarks::InsertClip(int clip, int in, int out) {
  m_marks.insert(m_marks.begin() + 2 * clip, {in, out});
  if (m_listener) m_listener->OnClipInserted(clip);
}

void CCutMarks::DeleteClip(int clip) {
  if (clip < 0 || 2 * clip + 1 >= static_cast<int>(m_marks.size())) return;
  m_marks.erase(m_marks.begin() + 2 * clip, m_marks.begin() + 2 * clip + 2);
  if (m_listener) m_listener->OnClipDeleted(clip);
}

void CCutMarks::DeleteAllClips() {
  // Running backwards keeps the remaining indexes valid while clips disappear.
  for (int k = GetClipCount() - 1; k >= 0; --k) DeleteClip(k);
}

int CCutMarks::AddClip(int in, int out) {
  // A reversed pair collapses onto its in mark and is then widened: 50 and 30 become 50 to 51.
  if (in > out) out = in;
  if (in == out) {
    // A clip is at least two frames long.
    if (out < m_rangeEnd)
      ++out;
    else
      --in;
  }
  if (!m_marks.empty() && !m_scanning) {
    // A clip that shares or directly follows a boundary is joined.
    for (int n : {in, in - 1}) {
      const int i = FindMark(n);
      if (i >= 0 && i % 2 == 1) {
        in = m_marks[i - 1];
        break;
      }
    }
    for (int n : {out, out + 1}) {
      const int i = FindMark(n);
      if (i >= 0 && i % 2 == 0) {
        out = m_marks[i + 1];
        break;
      }
    }
  }
  // The marks strictly inside the new range decide what happens. One inside means one clip is
  // overlapped, several mean the clips from first to last, none means a gap or the inside of a
  // clip. Overlapped clips are replaced, not united: with 10-20 and 30-40, adding 15-35 leaves
  // only 15-35.
  const int next = NextMark(in);
  const int prev = PrevMark(out);
  int result = -1;
  if (next == prev) {
    const int i = FindMark(next);
    if (i >= 0) {
      result = i / 2;
      SetClip(result, in, out);
    }
  } else if (next < prev) {
    const int first = FindMark(next) / 2;
    const int last = FindMark(prev) / 2;
    for (int k = last; k > first; --k) DeleteClip(k);
    result = first;
    SetClip(result, in, out);
  }
  if (result < 0) {
    const int i = FindMark(prev);
    if (i < 0) {
      result = 0;
      InsertClip(0, in, out);
    } else if (i % 2 == 0) {
      // An in mark just before means the new range lies within that clip, which shrinks to it.
      result = i / 2;
      SetClip(result, in, out);
    } else {
      // An out mark just before means a gap, so the new clip follows that one.
      result = i / 2 + 1;
      InsertClip(result, in, out);
    }
  }
  if (m_listener) m_listener->OnClipSelected(result);
  return 1;
}

void CMarkEditor::MarkIn(int position) {
  // During a replay the cut-out branch is passed over, since the pieces are to be added as
  // ordinary clips.
  if (m_cutOut && !m_replaying)
    CutOutRange(1, position);
  else
    PlainMarkIn(position);
}

void CMarkEditor::MarkOut(int position) {
  if (m_cutOut && !m_replaying)
    CutOutRange(2, position);
  else
    PlainMarkOut(position);
}

void CMarkEditor::PlainMarkIn(int position) {
  if (m_state == 2) {
    m_marks.AddClip(position, m_pending);
    if (m_listener) m_listener->ShowPendingMarker(-1);
    m_state = 0;
  } else {
    if (m_listener) m_listener->ShowPendingMarker(position);
    m_state = 1;
  }
  m_pending = position;
  if (m_listener && !m_replaying) m_listener->EnableCutOutMode(false);
}

void CMarkEditor::PlainMarkOut(int position) {
  if (m_state == 1) {
    m_marks.AddClip(m_pending, position);
    if (m_listener) m_listener->ShowPendingMarker(-1);
    m_state = 0;
  } else {
    if (m_listener) m_listener->ShowPendingMarker(position);
    m_state = 2;
  }
  m_pending = position;
  if (m_listener && !m_replaying) m_listener->EnableCutOutMode(true);
}

void CMarkEditor::CutOutRange(int kind, int position) {
  if (kind == 1) {
    // The last frame kept before the removal; position + 1 below is the first one kept after it.
    // In 30 and out 50 give b = 29 and a = 51, so a clip 10-60 leaves the pieces 10-29 and 51-60.
    m_cutBefore = position - 1;
    m_state = 1;
    m_pending = position;
    if (m_listener) {
      m_listener->ShowPendingMarker(position);
      m_listener->EnableNormalMode(false);
    }
    return;
  }
  // A mark-out without a mark-in before it has no range to remove.
  if (kind != 2 || m_state != 1) return;
  const int b = m_cutBefore;
  const int a = position + 1;
  m_state = 0;
  const auto finish = [this] {
    if (m_listener) {
      m_listener->ShowPendingMarker(-1);
      m_listener->EnableNormalMode(true);
    }
  };
  if (a < b) {
    finish();
    return;
  }
  const int start = m_marks.RangeStart();
  const int end = m_marks.RangeEnd();
  if (b < start && a > end) {
    m_marks.DeleteAllClips();
    finish();
    return;
  }
  // The kept frames are the clips, or the whole range while there are none;
  // the removal [b + 1, a - 1] is taken out of them. Clips it does not touch
  // stay as they are: a removal in a gap between clips changes nothing.
  std::vector<std::pair<int, int>> kept;
  for (int k = 0; k < m_marks.GetClipCount(); ++k) kept.emplace_back(m_marks.GetMarkIn(k), m_marks.GetMarkOut(k));
  const bool none = kept.empty();
  if (none) kept.emplace_back(start, end);
  std::vector<int> sequence;
  // Going from the last clip down keeps the indexes for DeleteClip valid, and putting pieces at
  // the front keeps the sequence ascending.
  for (int k = static_cast<int>(kept.size()) - 1; k >= 0; --k) {
    const auto [in, out] = kept[static_cast<size_t>(k)];
    if (out <= b || in >= a) continue;  // untouched
    if (!none) m_marks.DeleteClip(k);
    std::vector<int> pieces;
    if (in <= b) pieces.insert(pieces.end(), {in, b});
    if (out >= a) pieces.insert(pieces.end(), {a, out});
    sequence.insert(sequence.begin(), pieces.begin(), pieces.end());
  }
  // m_state is 0 here, so each in and out of the sequence forms a pair of its own.
  m_replaying = true;
  for (size_t i = 0; i + 1 < sequence.size(); i += 2) {
    PlainMarkIn(sequence[i]);
    PlainMarkOut(sequence[i + 1]);
  }
  m_replaying = false;
  m_state = 0;
  if (m_listener) {
    m_listener->MoveTo(std::min(a, end));
    m_listener->EnableNormalMode(true);
  }
}

void CMarkEditor::SceneCut(int position) {
  if (position < 0) return;
  // Cuts take turns as in and out marks. Outside cut-out mode, cuts at 100, 200 and 300 give the
  // clip 100-200 and a waiting in at 300, which SceneDone closes.
  if (m_sceneNextIn)
    MarkIn(position);
  else
    MarkOut(position);
  m_sceneNextIn = !m_sceneNextIn;
}

void CMarkEditor::SceneDone(int position) {
  if (!m_sceneNextIn) MarkOut(position);
  m_sceneNextIn = true;
  m_state = 0;
}

}  // namespace klcutcf
