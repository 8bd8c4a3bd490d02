#pragma once
// The music laid over ranges of slides: sections of a first and a last
// slide, the music files played in order while they show and a flag per
// slide (0 silences the music on it). Every change of the slide list moves
// the sections with it. The strip's window draws these and forwards its
// mouse here.

#include <climits>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "res/Vmb_Res.h"
#include "slideshow/SlideStrip.h"

namespace slideshow {

// The strip's popup menu and its commands.
constexpr UINT kMenuMusicStrip = 1050;
constexpr UINT kCmdMusicFlag = 1051;       // music on or off for the slide
constexpr UINT kCmdMusicList = 1052;       // the section's music list dialog
constexpr UINT kCmdRemoveMusic = 1053;     // the section
constexpr UINT kCmdRemoveAllMusic = 1054;  // every section
constexpr UINT kTextMusicOn = res::Vmb_Res::text::MusicOn;       // item 1051 for a silent slide
constexpr UINT kTextMusicOff = res::Vmb_Res::text::MusicOff;      // item 1051 for a slide with music
// Hit test modes.
constexpr int kHitAnyCell = 0;
constexpr int kHitSectionCell = 1;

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
  int FirstVisible() const { return m_firstVisible; }
  int LastVisible() const { return m_lastVisible; }

  // --- The strip on the screen ---
  void SetRect(const StripRect& rect) { m_rect = rect; }
  const StripRect& Rect() const { return m_rect; }
  // The visible cell under a point (each cell + gap wide, its right edge a
  // pixel less); in kHitSectionCell mode only cells inside a section. -1
  // for none; `cell` gets the cell's rectangle.
  int HitTest(int x, int y, StripRect* cell, int mode) const;
  // The rectangle of the cell of a slide (visible or not).
  StripRect CellRect(int slide) const;

  // The mouse, given by the pane; each answers whether to redraw. A press
  // on a section's music note moves the section; elsewhere in the section
  // it drags the section's start to the left or its end to the right.
  // Either starts once the pointer moved more than 3 pixels.
  bool OnLButtonDown(int x, int y);
  bool OnMouseMove(int x, int y, bool buttonDown);
  bool OnLButtonUp(int x, int y);
  // A right click in a section makes it and its slide the menu's: true when
  // the menu is to be shown.
  bool OnRButtonUp(int x, int y);
  bool IsMovingSection() const { return m_down && m_dragging && m_dragKind == 0; }
  // The pointer of a moving section (its note is drawn there less 8).
  int PointerX() const { return m_lastX; }
  int PointerY() const { return m_lastY; }
  int MenuSection() const { return m_menuSection; }
  int MenuSlide() const { return m_menuSlide; }

  // The menu's commands without a dialog (1051, 1053, 1054); false for others.
  bool ExecuteMenuCommand(UINT id);
  bool IsMenuCommandEnabled(UINT id) const;

 private:
  void DragEdge(int x, int y);
  void MoveSection(int position, int dropCell);
  void Receive(MUSICSECTION& section, const std::vector<std::string>& files, const std::vector<unsigned>& flags,
               bool append);

  std::vector<MUSICSECTION> m_sections;  // ordered by first slide
  int m_cellWidth = 80;
  int m_cellGap = 18;
  int m_firstVisible = 0;
  int m_lastVisible = INT_MAX;
  StripRect m_rect;
  // The mouse.
  bool m_down = false;
  bool m_dragging = false;
  int m_dragKind = 0;  // 0 the section by its note, 1 an edge
  int m_dragSection = -1;
  int m_dragFirst = 0, m_dragLast = 0;
  int m_pressX = 0, m_pressY = 0, m_lastX = 0, m_lastY = 0;
  int m_menuSection = -1;
  int m_menuSlide = -1;
};

}  // namespace slideshow
