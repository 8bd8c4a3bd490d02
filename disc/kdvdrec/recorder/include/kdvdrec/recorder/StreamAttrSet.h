#pragma once
// The stream attributes a title set, its menus or the manager's menus carry
// in common, and the offer by which a title or menu joins such a set: the
// video must match, and each audio and subpicture stream of the newcomer
// gets a stream number of the set (the one it asks for, or the lowest slot
// that is free or already holds the same attributes).

#include <array>
#include <cstdint>

namespace kdvdrec {

constexpr int kAudioSlots = 8;
constexpr int kSubpictureSlots = 32;

struct AttrAudioSlot {
  std::uint8_t attr0 = 0;     // coding mode, language type, application mode
  std::uint8_t attr1 = 0;     // quantisation, sampling rate, channels
  std::uint16_t language = 0;
  std::uint8_t codeExtension = 0;
  std::uint8_t application = 0;
  bool used = false;
  std::int32_t streamNumber = -1;  // asked for; -1 takes any
  std::int32_t assigned = -1;      // the set's stream number after an accepted offer
};

struct AttrSubpictureSlot {
  std::uint16_t language = 0;
  std::uint8_t codeExtension = 0;
  std::uint8_t attr0 = 0;  // coding mode, language type
  std::int32_t streamNumber = -1;
  bool used = false;
  std::int32_t assigned = -1;
};

struct StreamAttrSet {
  bool defined = false;
  bool video = false;
  std::uint8_t video0 = 0;
  std::uint8_t video1 = 0;
  std::int32_t audioCount = 0;
  std::array<AttrAudioSlot, kAudioSlots> audio{};
  std::int32_t subpictureCount = 0;
  std::array<AttrSubpictureSlot, kSubpictureSlots> subpicture{};
  std::uint16_t group = 0;      // 0 for titles; menus carry their record's value
  std::int16_t standard = -1;   // -1 unknown, 1 for 25 frames per second
};

// Offers `offered` to `set`. On acceptance the set takes the newcomer's
// streams and each used slot of `offered` records its set stream number in
// `assigned`; on refusal neither is changed.
bool OfferStreamAttrs(StreamAttrSet& set, StreamAttrSet& offered);

}  // namespace kdvdrec
