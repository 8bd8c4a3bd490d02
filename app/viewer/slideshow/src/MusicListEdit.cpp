/*
 * Edits a section's music list apart from the strip, keeping the selection on the moved track,
 * until StoreInto writes the result back.
 */
#include "slideshow/MusicListEdit.h"

#include <utility>

namespace slideshow {

namespace {
// Positions outside the list are ignored, because musicCopy may be shorter than music.
void SwapIn(std::vector<std::string>& list, int a, int b) {
  if (a >= 0 && b >= 0 && a < int(list.size()) && b < int(list.size())) std::swap(list[size_t(a)], list[size_t(b)]);
}
}  // namespace

bool CMusicListEdit::MoveUp() {
  if (!CanMoveUp()) return false;
  SwapIn(music, selected, selected - 1);
  SwapIn(musicCopy, selected, selected - 1);
  --selected;
  return true;
}

bool CMusicListEdit::MoveDown() {
  if (!CanMoveDown()) return false;
  SwapIn(music, selected, selected + 1);
  SwapIn(musicCopy, selected, selected + 1);
  ++selected;
  return true;
}

bool CMusicListEdit::Remove() {
  if (!CanRemove()) return false;
  music.erase(music.begin() + selected);
  if (selected < int(musicCopy.size())) musicCopy.erase(musicCopy.begin() + selected);
  // Removing the last of three tracks moves the selection from 2 to 1; an emptied list leaves it
  // at -1.
  if (selected >= int(music.size())) selected = int(music.size()) - 1;
  return true;
}

void CMusicListEdit::StoreInto(CMusicSectionStrip& strip, int position) const {
  MUSICSECTION* section = strip.GetSection(position);
  if (!section) return;
  section->music = music;
  section->musicCopy = musicCopy;
  // Flags of another length would break the rule of one flag per slide, so the section then keeps
  // its own.
  if (flags.size() == section->flags.size()) section->flags = flags;
  // This comes last because removing the section makes the pointer invalid.
  if (section->music.empty()) strip.RemoveSection(position);
}

}  // namespace slideshow
