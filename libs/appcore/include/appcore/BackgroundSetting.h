#pragma once
// CBackgroundSetting: the viewer's background (window and full screen): a
// colour or a picture. The preferences own two and store each as one binary
// value of 528 bytes, laid out little-endian:
//   0    mode     (int32: 0 colour, non-zero picture)
//   4    colour   (COLORREF 0x00BBGGRR)
//   8    picture  (260 bytes: the picture file, zero-ended)
//   268  folder   (260 bytes: the folder the chooser last showed, zero-ended)

#include <cstdint>
#include <span>
#include <string>

#include "platform/WinTypes.h"

namespace appcore {

class CBackgroundSetting {
 public:
  static constexpr UINT kStoredSize = 528;

  explicit CBackgroundSetting(COLORREF colour = 0x999999) : m_colour(colour) {}

  // Takes the stored form. False (the setting unchanged) when the bytes are
  // not a whole stored form.
  bool Load(std::span<const uint8_t> stored);
  // Writes the stored form into `buffer` (at least kStoredSize bytes), or
  // with a null buffer only answers the size. Answers kStoredSize.
  UINT Save(uint8_t* buffer) const;

  int m_mode = 0;
  COLORREF m_colour;
  std::string m_picture;
  std::string m_folder;
};

}  // namespace appcore
