#include "slideshow/MusicSectionStrip.h"

#include <algorithm>

namespace slideshow {

namespace {

void FitFlags(std::vector<unsigned>& flags, int first, int last) {
  flags.resize(size_t(last - first + 1), 1u);
}

}  // namespace

int CMusicSectionStrip::AddSection(int first, int last, const std::vector<std::string>& files, unsigned value,
                                   bool append) {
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

void CMusicSectionStrip::AddSections(int offset, const CMusicSectionStrip& other) {
  for (const MUSICSECTION& s : other.m_sections)
    AddSectionEx(s.first + offset, s.last + offset, s.music, s.flags, true);
}

void CMusicSectionStrip::InsertSlides(bool extendAtStart, int index, int count, unsigned value) {
  if (count <= 0) return;
  for (MUSICSECTION& s : m_sections) {
    if (s.first >= index) {
      if (s.first == 0 && extendAtStart) {
        s.flags.insert(s.flags.begin(), size_t(count), value);
      } else {
        s.first += count;
      }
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
        m_sections.erase(m_sections.begin() + std::ptrdiff_t(i));
        continue;
      }
    }
    ++i;
  }
}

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

MUSICSECTION* CMusicSectionStrip::GetSection(int position) {
  return position >= 0 && position < GetCount() ? &m_sections[size_t(position)] : nullptr;
}

const MUSICSECTION* CMusicSectionStrip::GetSection(int position) const {
  return position >= 0 && position < GetCount() ? &m_sections[size_t(position)] : nullptr;
}

void CMusicSectionStrip::SelectSection(int position) {
  for (int i = 0; i < GetCount(); ++i) m_sections[size_t(i)].current = i == position ? 1 : 0;
}

int CMusicSectionStrip::SectionOfSlide(int slide) const {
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

}  // namespace slideshow
