#pragma once
// CTxEngine: resize and rotation of image buffers through the transform
// engine, for callers that hold buffer handles and image type codes.

#include "k32Base/k32Base.h"

class CTxEngine {
 public:
  // progress, extra and a are the caller's and not used;
  // method is the quality code: 1 nearest neighbour, 2 area averaging (resize)
  // or bilinear (rotation), 4 cubic.
  CTxEngine(void* /*progress*/, int method, void* /*extra*/, int /*a*/, int b) : m_nMethod(method), m_nOption(b) {}

  // Non-zero on success, with a new buffer in *out.
  int Resize(HBUF32 source, int imageType, HBUF32* out, int width, int height);
  // Clockwise on screen, in degrees; the corners take black.
  int Rotate(HBUF32 source, int imageType, HBUF32* out, double angle);

  void SetOption(int option) { m_nOption = option; }

 private:
  int m_nMethod;
  int m_nOption;
};
