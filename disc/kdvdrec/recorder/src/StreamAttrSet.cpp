/*
 * Decides whether a title's stream attributes fit a set that may already hold others, and merges
 * them if they do. OfferStreamAttrs works on copies of both sides and writes them back only when
 * video, audio and subpictures all fit, so a refused offer changes neither side. MergeSlots tells
 * each offered stream its slot through `assigned`.
 */
#include "kdvdrec/recorder/StreamAttrSet.h"

namespace kdvdrec {
namespace {

bool SameAudio(const AttrAudioSlot& a, const AttrAudioSlot& b) {
  return a.attr0 == b.attr0 && a.attr1 == b.attr1 && a.language == b.language &&
         a.codeExtension == b.codeExtension && a.application == b.application;
}

bool SameSubpicture(const AttrSubpictureSlot& a, const AttrSubpictureSlot& b) {
  return a.language == b.language && a.codeExtension == b.codeExtension && a.attr0 == b.attr0;
}

// Places every used slot of `offered` into `slots` (first those that ask for
// a number, then the rest); false when a number is asked twice, is out of
// range, holds other attributes, or no slot is left.
template <class Slot, std::size_t N, class Same>
bool MergeSlots(std::array<Slot, N>& slots, std::int32_t& count, std::array<Slot, N>& offered, Same same) {
  // Slots claimed by this offer, so two equal streams of one title get two slots instead of
  // sharing one.
  std::array<bool, N> taken{};
  auto place = [&](Slot& source, std::size_t index) {
    taken[index] = true;
    if (!slots[index].used) {
      slots[index] = source;
      slots[index].used = true;
      slots[index].assigned = -1;
    }
    source.assigned = static_cast<std::int32_t>(index);
    // The count is one past the highest slot placed: a lone stream that asks for number 3 makes it
    // 4.
    if (count < static_cast<std::int32_t>(index) + 1) count = static_cast<std::int32_t>(index) + 1;
  };
  // Numbered streams go first, or an unnumbered one could take the slot they ask for.
  for (Slot& source : offered) {
    if (!source.used || source.streamNumber < 0) continue;
    const auto index = static_cast<std::size_t>(source.streamNumber);
    if (index >= N || taken[index]) return false;
    if (slots[index].used && !same(slots[index], source)) return false;
    place(source, index);
  }
  for (Slot& source : offered) {
    if (!source.used || source.streamNumber >= 0) continue;
    std::size_t index = 0;
    while (index < N && (taken[index] || (slots[index].used && !same(slots[index], source)))) ++index;
    if (index == N) return false;
    place(source, index);
  }
  return true;
}

}  // namespace

bool OfferStreamAttrs(StreamAttrSet& set, StreamAttrSet& offered) {
  if (!offered.defined) return true;
  StreamAttrSet merged = set;
  StreamAttrSet incoming = offered;
  if (merged.defined) {
    if (incoming.group != merged.group) return false;
    if (incoming.video && merged.video) {
      // Of video1 only bits 3 to 5 must agree; a difference in the other bits doesn't refuse the
      // offer.
      if (incoming.video0 != merged.video0 || (incoming.video1 & 0x38) != (merged.video1 & 0x38) ||
          incoming.standard != merged.standard) {
        return false;
      }
      if (incoming.video1 != merged.video1) {
        merged.video1 = static_cast<std::uint8_t>(merged.video1 | (incoming.video1 & 0xC0));
        // Bits 0 and 2 survive only if both sides have them: 0x05 offered 0x01 clears 0x04 and
        // leaves 0x01. Bits 6 and 7, above, are kept if either side has them.
        merged.video1 = static_cast<std::uint8_t>(merged.video1 & ~(0x05 & ~incoming.video1));
      }
    } else if (incoming.video) {
      merged.video = true;
      merged.video0 = incoming.video0;
      merged.video1 = incoming.video1;
      merged.standard = incoming.standard;
    }
  } else {
    // The first offer sets everything but the streams, which are cleared so that MergeSlots places
    // them by the same rules and fills in `assigned`.
    merged = incoming;
    merged.audioCount = 0;
    merged.audio = {};
    merged.subpictureCount = 0;
    merged.subpicture = {};
  }
  if (!MergeSlots(merged.audio, merged.audioCount, incoming.audio, SameAudio)) return false;
  if (!MergeSlots(merged.subpicture, merged.subpictureCount, incoming.subpicture, SameSubpicture)) return false;
  set = merged;
  offered = incoming;
  return true;
}

}  // namespace kdvdrec
