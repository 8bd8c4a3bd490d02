#pragma once
// The editing behind the music list dialog: copies of one music section's
// two lists and flags, the selected entry, moving it up or down, removing
// it, and what the dialog's buttons may do for the selection.

#include <string>
#include <vector>

#include "slideshow/MusicSectionStrip.h"

namespace slideshow {

class CMusicListEdit {
 public:
  explicit CMusicListEdit(const MUSICSECTION& section)
      : music(section.music), musicCopy(section.musicCopy), flags(section.flags), selected(music.empty() ? -1 : 0) {}

  bool CanMoveUp() const { return selected > 0; }
  bool CanMoveDown() const { return selected >= 0 && selected + 1 < int(music.size()); }
  bool CanRemove() const { return selected >= 0 && selected < int(music.size()); }
  // Each keeps the moved entry selected; false when nothing changed.
  bool MoveUp();
  bool MoveDown();
  // The selection stays at its place, or goes to the new last entry.
  bool Remove();
  void Select(int index) { selected = index >= 0 && index < int(music.size()) ? index : -1; }

  // Stores the lists and flags back into the section at `position`; a
  // section left without music is removed.
  void StoreInto(CMusicSectionStrip& strip, int position) const;

  std::vector<std::string> music;
  std::vector<std::string> musicCopy;
  std::vector<unsigned> flags;
  int selected;
};

}  // namespace slideshow
