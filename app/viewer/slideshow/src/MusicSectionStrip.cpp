/*
 * Keeps the music sections of a show, each a range of slides with its music and one flag per
 * slide, and handles the mouse on the strip that shows them. Sections are kept in slide order
 * without overlap, and the searches and neighbour steps rely on that. Adding trims ranges to fit,
 * and inserting or removing slides shifts them. A press records the section and the kind of drag;
 * moves then change an edge at once, while a section dragged by its note is moved only on release.
 * A right click records the section and slide that the menu commands later act on.
 */
#include "slideshow/MusicSectionStrip.h"

#include <algorithm>
#include <cstdlib>

namespace slideshow {

namespace {

// Flags at the front are kept, surplus ones are cut from the end, and missing ones are added as 1.
void FitFlags(std::vector<unsigned>& flags, int first, int last) {
  flags.resize(size_t(last - first + 1), 1u);
}

}  // namespace

int CMusicSectionStrip::AddSection(int first, int last, const std::vector<std::string>& files, unsigned value,
                                   bool append) {
  // Checked before the vector is built, as a negative length would turn into a huge size.
  if (last < first) return -1;
  return AddSectionEx(first, last, files, std::vector<unsigned>(size_t(last - first + 1), value), append);
}

// A section that takes the music of a new one. Its flags stay one per slide
// of its own range: appended music keeps them, replacing music takes the
// new flags fitted to the range.
void CMusicSectionStrip::Receive(MUSICSECTION& section, const std::vector<std::string>& files,
                                 const std::vector<unsigned>& flags, bool append) {
  if (append) {
    section.music.insert(section.music.end(), files.begin(), files.end());
  } else {
    section.music = files;
    section.flags = flags;
    FitFlags(section.flags, section.first, section.last);
  }
  section.musicCopy = section.music;
}

// Returns the position of the section that now holds the music, or -1 for a bad range. The new
// range gives way to later sections but cuts the one it starts in: with sections 0-4 and 6-9,
// adding 3-7 leaves 0-2, 3-5 and 6-9.
int CMusicSectionStrip::AddSectionEx(int first, int last, const std::vector<std::string>& files,
                                     std::vector<unsigned> flags, bool append) {
  if (last < first || first < 0) return -1;
  FitFlags(flags, first, last);

  size_t place = m_sections.size();
  for (size_t i = 0; i < m_sections.size(); ++i) {
    MUSICSECTION& s = m_sections[i];
    if (s.first == first && s.last == last) {
      Receive(s, files, flags, append);
      return int(i);
    }
    if (s.first < first && s.last >= first) {
      s.last = first - 1;
      FitFlags(s.flags, s.first, s.last);
      if (i + 1 < m_sections.size() && m_sections[i + 1].first <= last) last = m_sections[i + 1].first - 1;
      place = i + 1;
      break;
    }
    if (s.first > first) {
      if (s.first <= last) last = s.first - 1;
      place = i;
      break;
    }
  }
  // A section that starts at the same slide but ends elsewhere passed through the loop above
  // untouched. It takes the music here and keeps its range: adding 0-9 to a section 0-4 leaves it
  // at 0-4.
  for (size_t i = 0; i < m_sections.size(); ++i) {
    MUSICSECTION& s = m_sections[i];
    const bool holdsFirst = s.first <= first && first <= s.last;
    const bool holdsLast = s.first <= last && last <= s.last;
    if (holdsFirst || holdsLast) {
      Receive(s, files, flags, append);
      return int(i);
    }
  }
  if (last < first) return -1;
  MUSICSECTION section;
  section.first = first;
  section.last = last;
  section.flags = std::move(flags);
  FitFlags(section.flags, first, last);
  section.music = files;
  section.musicCopy = files;
  m_sections.insert(m_sections.begin() + std::ptrdiff_t(place), std::move(section));
  return int(place);
}

// Music is appended where a section meets one with the same start. The other strip must not be
// this one, since inserting into the list would invalidate the loop over it.
void CMusicSectionStrip::AddSections(int offset, const CMusicSectionStrip& other) {
  for (const MUSICSECTION& s : other.m_sections)
    AddSectionEx(s.first + offset, s.last + offset, s.music, s.flags, true);
}

void CMusicSectionStrip::InsertSlides(bool extendAtStart, int index, int count, unsigned value) {
  if (count <= 0) return;
  for (MUSICSECTION& s : m_sections) {
    // A section starting at or behind the insertion point moves along; one that starts at slide 0
    // grows instead when extendAtStart is set.
    if (s.first >= index) {
      if (s.first == 0 && extendAtStart) {
        s.flags.insert(s.flags.begin(), size_t(count), value);
      } else {
        s.first += count;
      }
      // Slides inserted inside a section or right behind its end join it. Two slides inserted at 5
      // turn section 2-4 into 2-6, while inserted at 2 they shift it to 4-6.
      s.last += count;
    } else if (s.last + 1 >= index) {
      s.flags.insert(s.flags.begin() + (index - s.first), size_t(count), value);
      s.last += count;
    }
  }
}

void CMusicSectionStrip::RemoveSlide(int index) {
  for (size_t i = 0; i < m_sections.size();) {
    MUSICSECTION& s = m_sections[i];
    if (s.first > index) {
      --s.first;
      --s.last;
    } else if (index <= s.last) {
      s.flags.erase(s.flags.begin() + (index - s.first));
      --s.last;
      if (s.last < s.first) {
        // The next section slides into position i, so i must not advance.
        m_sections.erase(m_sections.begin() + std::ptrdiff_t(i));
        continue;
      }
    }
    ++i;
  }
}

// The section before takes over the removed range, along with any gap between them. Without a
// section before, the slides are left with no section.
void CMusicSectionStrip::RemoveSection(int position) {
  if (position < 0 || position >= GetCount()) return;
  const MUSICSECTION& removed = m_sections[size_t(position)];
  if (position > 0) {
    MUSICSECTION& before = m_sections[size_t(position) - 1];
    if (removed.last > before.last) {
      before.last = removed.last;
      FitFlags(before.flags, before.first, before.last);  // the slides it gains play the music
    }
  }
  m_sections.erase(m_sections.begin() + position);
}

// The pointer holds only until sections are added or removed, as it points into the vector.
MUSICSECTION* CMusicSectionStrip::GetSection(int position) {
  return position >= 0 && position < GetCount() ? &m_sections[size_t(position)] : nullptr;
}

const MUSICSECTION* CMusicSectionStrip::GetSection(int position) const {
  return position >= 0 && position < GetCount() ? &m_sections[size_t(position)] : nullptr;
}

// A position that does not exist, such as -1, leaves no section current.
void CMusicSectionStrip::SelectSection(int position) {
  for (int i = 0; i < GetCount(); ++i) m_sections[size_t(i)].current = i == position ? 1 : 0;
}

int CMusicSectionStrip::SectionOfSlide(int slide) const {
  // Slides past the visible end count as having no section here, unlike in the two flag functions
  // below.
  if (slide > m_lastVisible) return -1;
  for (int i = 0; i < GetCount(); ++i) {
    const MUSICSECTION& s = m_sections[size_t(i)];
    if (s.first <= slide && slide <= s.last) return i;
  }
  return -1;
}

int CMusicSectionStrip::GetMusicFlag(int slide) const {
  for (const MUSICSECTION& s : m_sections)
    if (s.first <= slide && slide <= s.last) return int(s.flags[size_t(slide - s.first)]);
  // A slide outside the sections reads as flag 1, the same value new slides of a section get.
  return 1;
}

void CMusicSectionStrip::ToggleMusicFlag(int slide) {
  for (MUSICSECTION& s : m_sections)
    if (s.first <= slide && slide <= s.last) {
      unsigned& flag = s.flags[size_t(slide - s.first)];
      flag = flag ? 0u : 1u;
      return;
    }
}

// --- The strip on the screen -------------------------------------------------------

StripRect CMusicSectionStrip::CellRect(int slide) const {
  const int pitch = m_cellWidth + m_cellGap;
  StripRect r;
  r.left = m_rect.left + (slide - m_firstVisible) * pitch;
  // The right side is exclusive and one pixel short of the next cell. With a pitch of 118, the
  // cell at offset 0 ends at 117 and the next starts at 118.
  r.right = r.left + pitch - 1;
  r.top = m_rect.top;
  r.bottom = m_rect.bottom;
  return r;
}

int CMusicSectionStrip::HitTest(int x, int y, StripRect* cell, int mode) const {
  const int pitch = m_cellWidth + m_cellGap;
  // Points left of the strip must be refused before the division, which rounds toward zero and
  // would put them in the first cell.
  if (pitch <= 0 || m_lastVisible < m_firstVisible || x < m_rect.left || y < m_rect.top || y >= m_rect.bottom)
    return -1;
  const long slide = long(m_firstVisible) + (x - m_rect.left) / pitch;
  if (slide > m_lastVisible) return -1;
  const StripRect r = CellRect(int(slide));
  if (x >= r.right) return -1;
  if (mode == kHitSectionCell && SectionOfSlide(int(slide)) < 0) return -1;
  if (cell) *cell = r;
  return int(slide);
}

bool CMusicSectionStrip::OnLButtonDown(int x, int y) {
  const int slide = HitTest(x, y, nullptr, kHitSectionCell);
  if (slide < 0) return false;
  const int position = SectionOfSlide(slide);
  SelectSection(position);
  const MUSICSECTION& s = m_sections[size_t(position)];
  const StripRect note = CellRect(s.first);
  m_down = true;
  m_dragging = false;
  m_dragSection = position;
  // Kind 0, a press on the 16 x 16 note in the section's first cell, moves the section; kind 1,
  // anywhere else in it, drags an edge.
  m_dragKind = x >= note.left && x < note.left + 16 && y >= note.top && y < note.top + 16 ? 0 : 1;
  m_dragFirst = s.first;
  m_dragLast = s.last;
  m_pressX = m_lastX = x;
  m_pressY = m_lastY = y;
  return true;
}

bool CMusicSectionStrip::OnMouseMove(int x, int y, bool buttonDown) {
  if (!m_down) return false;
  // If the button is already up, its release was not seen here, so the drag is finished now.
  if (!buttonDown) return OnLButtonUp(x, y);
  if (!m_dragging) {
    // Up to 3 pixels of movement in either direction still count as a click.
    if (std::abs(x - m_pressX) <= 3 && std::abs(y - m_pressY) <= 3) return false;
    m_dragging = true;
  }
  m_lastX = x;
  m_lastY = y;
  if (m_dragKind == 1) DragEdge(x, y);
  return true;
}

// Stretches the dragged section to the cell under the mouse, taking slides from the neighbour in
// the way. A cell inside the section changes nothing, so this never makes the dragged section
// smaller.
void CMusicSectionStrip::DragEdge(int x, int y) {
  int cell = HitTest(x, y, nullptr, kHitAnyCell);
  if (cell < 0 || m_dragSection < 0 || m_dragSection >= GetCount()) return;
  MUSICSECTION& s = m_sections[size_t(m_dragSection)];
  if (cell < s.first) {
    if (m_dragSection > 0) {
      MUSICSECTION& prev = m_sections[size_t(m_dragSection - 1)];
      // The section before keeps at least its first slide: a fast drag
      // over it stops there instead of covering it.
      if (cell <= prev.last) {
        cell = std::max(cell, prev.first + 1);
        if (cell > prev.last) return;
        prev.flags.resize(size_t(cell - prev.first));
        prev.last = cell - 1;
      }
    }
    if (cell >= s.first) return;
    s.flags.insert(s.flags.begin(), size_t(s.first - cell), 1u);
    s.first = cell;
  } else if (cell > s.last) {
    if (m_dragSection + 1 < GetCount()) {
      MUSICSECTION& next = m_sections[size_t(m_dragSection + 1)];
      if (cell >= next.first) {
        // The next section keeps at least its last slide: dragging 0-4 to cell 8 over a section
        // 5-8 gives 0-7 and 8-8. A neighbour of one slide cannot shrink, and the check below then
        // stops the drag.
        cell = std::min(cell, next.last - 1);
        if (cell < next.first) return;
        next.flags.erase(next.flags.begin(), next.flags.begin() + (cell + 1 - next.first));
        next.first = cell + 1;
      }
    }
    if (cell <= s.last) return;
    s.flags.insert(s.flags.end(), size_t(cell - s.last), 1u);
    s.last = cell;
  }
}

void CMusicSectionStrip::MoveSection(int position, int dropCell) {
  // Copied because the removals below erase the original. The position must be valid; OnLButtonUp
  // checks it.
  const MUSICSECTION moved = m_sections[size_t(position)];
  RemoveSection(position);
  if (position > 0) {
    const MUSICSECTION before = m_sections[size_t(position - 1)];
    RemoveSection(position - 1);
    // The section before is put back reaching as far as the next section or the visible end
    // allows, so the drop can cut it. With 0-2, 3-5 and 6-9, all visible, moving the middle one to
    // 4 first makes 0-5, then 0-3 and 4-5.
    AddSectionEx(before.first, std::max(m_lastVisible, before.first), before.music, before.flags, false);
  }
  const int at = AddSectionEx(dropCell, std::max(m_lastVisible, dropCell), moved.music, moved.flags, false);
  SelectSection(at);
}

bool CMusicSectionStrip::OnLButtonUp(int x, int y) {
  if (!m_down) return false;
  if (m_dragging && m_dragKind == 0 && m_dragSection >= 0 && m_dragSection < GetCount()) {
    const int drop = HitTest(x, y, nullptr, kHitAnyCell);
    // A release outside the cells leaves the sections as they were; the drag state is reset either
    // way.
    if (drop >= 0) MoveSection(m_dragSection, drop);
  }
  m_down = m_dragging = false;
  m_dragSection = -1;
  return true;
}

bool CMusicSectionStrip::OnRButtonUp(int x, int y) {
  const int slide = HitTest(x, y, nullptr, kHitAnyCell);
  const int position = slide >= 0 ? SectionOfSlide(slide) : -1;
  // A slide without a section gets no menu, and the slide and section of an earlier click stay
  // recorded.
  if (position < 0) return false;
  m_menuSection = position;
  m_menuSlide = slide;
  return true;
}

bool CMusicSectionStrip::IsMenuCommandEnabled(UINT id) const {
  switch (id) {
    case kCmdMusicFlag:
    case kCmdMusicList: return true;
    // Checked anew because the recorded section may have been removed since the click.
    case kCmdRemoveMusic: return GetSection(m_menuSection) != nullptr;
    case kCmdRemoveAllMusic: return GetCount() > 0;
    default: return false;
  }
}

bool CMusicSectionStrip::ExecuteMenuCommand(UINT id) {
  switch (id) {
    case kCmdMusicFlag: ToggleMusicFlag(m_menuSlide); return true;
    case kCmdRemoveMusic: RemoveSection(m_menuSection); return true;
    case kCmdRemoveAllMusic: RemoveAll(); return true;
    // This includes kCmdMusicList, which is enabled above but not carried out here; false tells
    // the caller that nothing was done.
    default: return false;
  }
}

}  // namespace slideshow
