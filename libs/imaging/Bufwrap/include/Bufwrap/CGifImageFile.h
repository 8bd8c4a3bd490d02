#pragma once
// CGifImageFile: the first frame of a GIF file as a 24-bit image buffer, with
// its transparent colour as an 8-bit mask buffer (0 transparent, 255 opaque).

#include "platform/WinTypes.h"

class CGifImageFile {
 public:
  // Nothing is read for a null path or a name not ending in ".gif" (any case).
  explicit CGifImageFile(const char* path);
  ~CGifImageFile() = default;

  // Reads the first frame (`frame` is not used): 0 with *image a new 24-bit
  // buffer and, when the frame names a transparent colour and mask is given,
  // *mask a new 8-bit buffer; E_FAIL when the file cannot be read.
  long fnReadFrameImage(int frame, void** image, void** mask);

 protected:
  long _fnReadGII();

 private:
  char m_szPath[MAX_PATH] = {};
  // What the file's header says: record size (20), width, height, bits a
  // pixel, and whether the header could be read.
  DWORD m_info[5] = {};
  DWORD m_frame[3] = {};
};
