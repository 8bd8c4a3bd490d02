#pragma once
// The music laid over ranges of slides: sections of a first and a last
// slide, the music files played in order while they show and a flag per
// slide (0 silences the music on it). Every change of the slide list moves
// the sections with it. The strip's window draws these and forwards its
// mouse here.

#include <climits>
#include <string>
#include <vector>

namespace slideshow {

struct MUSICSECTION {
  int first = 0;
  int last = 0;
  int current = 0;
  std::vector<unsigned> flags;         // one per slide, index slide - first
  std::vector<std::string> music;      // play order
  std::vector<std::string> musicCopy;  // kept in step with music
};

class CMusicSectionStrip {
 public:
  // Music over first..last with every flag set to `value`.
  int AddSection(int first, int last, const std::vector<std::string>& files, unsigned value, bool append);
  // Music over first..last with the given flags (cut or padded with 1 to
  // the range). Returns the position of the section that holds the music,
  // or -1 for an empty range.
  int AddSectionEx(int first, int last, const std::vector<std::string>& files, std::vector<unsigned> flags,
                   bool append);
  // Adds each of the other strip's sections shifted by `offset`, appending
  // their music.
  void AddSections(int offset, const CMusicSectionStrip& other);
  // `count` slides were inserted at `index`; new slides inside a section
  // get the flag `value`.
  void InsertSlides(bool extendAtStart, int index, int count, unsigned value);
  void RemoveSlide(int index);
  // Removes a section; the section before it takes over its slides.
  void RemoveSection(int position);
  void RemoveAll() { m_sections.clear(); }

  int GetCount() const { return int(m_sections.size()); }
  MUSICSECTION* GetSection(int position);
  const MUSICSECTION* GetSection(int position) const;
  const std::vector<MUSICSECTION>& Sections() const { return m_sections; }
  void SelectSection(int position);
  // The position of the section that holds the slide, -1 for none (or for a
  // slide after the last visible one).
  int SectionOfSlide(int slide) const;
  // The slide's flag; 1 outside sections.
  int GetMusicFlag(int slide) const;
  // Flips the flag of a slide inside a section.
  void ToggleMusicFlag(int slide);

  void SetVisibleRange(int first, int last) {
    m_firstVisible = first;
    m_lastVisible = last;
  }
  void SetCellLayout(int cellWidth, int cellGap) {
    m_cellWidth = cellWidth;
    m_cellGap = cellGap;
  }
  int CellWidth() const { return m_cellWidth; }
  int CellGap() const { return m_cellGap; }

 private:
  void Receive(MUSICSECTION& section, const std::vector<std::string>& files, const std::vector<unsigned>& flags,
               bool append);

  std::vector<MUSICSECTION> m_sections;  // ordered by first slide
  int m_cellWidth = 80;
  int m_cellGap = 18;
  int m_firstVisible = 0;
  int m_lastVisible = INT_MAX;
};

}  // namespace slideshow
