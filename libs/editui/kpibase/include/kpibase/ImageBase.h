#pragma once
// In-memory images for image algorithms: a raster of interleaved samples in
// one block with its width, height, bytes per pixel and bytes per line.
//
// CImageBase keeps 8-bit samples in a zero-filled block and moves them to and
// from buffers of the buffer library; CdbImage keeps doubles from 0 to 1 with
// two Laplacian-type operators over mirrored borders; CIppImageBase and the
// typed CIppImage_<type>_<channels> classes keep padded rows (bytes per line
// may exceed width x bytes per pixel).
//
// Each image owns its rows: copying an image is refused (move one with Swap).
// Pixel addresses are checked: a point outside the image answers null.

#include <cstddef>
#include <cstdint>

#include "platform/WinTypes.h"

class CImageBase {
 public:
  CImageBase() = default;
  virtual ~CImageBase();
  CImageBase(const CImageBase&) = delete;
  CImageBase& operator=(const CImageBase&) = delete;

  // A zero-filled raster of w x h pixels of bpp bytes; 1 when it exists.
  // Call Free first when the image already holds rows.
  virtual int Alloc(int width, int height, int bytesPerPixel);
  virtual void Free();
  // Takes size and pixels of a buffer; 0 (and no rows) on failure.
  virtual int AllocByBuf(void* buffer);
  // Writes the pixels into a buffer of the same size.
  virtual int MergeToBuf(void* buffer);
  // this = alpha x other + (1 - alpha) x this, byte by byte, alpha clamped
  // to 0..1; 0 when the sizes or pixel formats differ.
  virtual int Merge(CImageBase& other, double alpha);

  int Alloc2(CImageBase& other) {
    return Alloc(other.m_nWidth, other.m_nHeight, other.m_nBytesPerPixel);
  }
  void Swap(CImageBase& other);

  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  int GetBytesPerPixel() const { return m_nBytesPerPixel; }
  int GetBytesPerLine() const { return m_nBytesPerLine; }
  unsigned char* GetMem() const { return m_pMem; }
  // Address of pixel (x, y); null outside the image or without rows. The
  // point one past the last pixel of a row (x == width) is allowed.
  unsigned char* GetPointAddr(int x, int y) const;

 protected:
  // Releases rows that Alloc made.
  void ReleaseBlock();

  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nBytesPerPixel = 0;
  int m_nBytesPerLine = 0;
  unsigned char* m_pMem = nullptr;
};

class CdbImage : public CImageBase {
 public:
  CdbImage() = default;

  // Channels in place of bytes per pixel; samples are doubles.
  int Alloc(int width, int height, int channels) override;
  int AllocByBuf(void* buffer) override;
  // Samples are written as truncate(v x 255 + 0.5) clamped to 0..255.
  int MergeToBuf(void* buffer) override;

  double* GetMem() const { return reinterpret_cast<double*>(m_pMem); }
  // Sample x + y x width of the sample array; null outside it.
  double* GetPointAddr(int x, int y) const;
  // Mirrored addressing: |c|, then c >= n becomes 2n - c - 1. Valid for
  // -n < c < 2n; null outside that or without rows.
  double* GetPointAddr2(int x, int y) const;

  double Diff_Laplacian(int x, int y) const;
  double Diff_NineNeighbor(int x, int y) const;

 private:
  double Sample(int x, int y) const;
};

class CIppImageBase : public CImageBase {
 public:
  CIppImageBase() = default;
  ~CIppImageBase() override;

  // Stores the size only (the typed classes allocate).
  int Alloc(int width, int height, int bytesPerPixel) override;
  void Free() override;

  // Describes rows this image does not own: never released by it.
  void AttachMem(void* memory, int width, int height, int bytesPerPixel, int bytesPerLine);
  // Empties the image and hands its rows back.
  void* DetachMem();
  int OwnsMemory() const { return m_bOwnMem; }

 protected:
  // Padded rows of `rowBytes` bytes each for the typed classes.
  int AllocRows(int rowBytes);
  int CloneRows(const CIppImageBase& source, int rowBytes);

  int m_bOwnMem = 0;
};

#define KPIBASE_IPP_IMAGE(ClassName, SampleType, Channels)                  \
  class ClassName : public CIppImageBase {                                   \
   public:                                                                   \
    ClassName() = default;                                                   \
    int Alloc(int width, int height, int bytesPerPixel) override;            \
    int Clone(ClassName& source);                                            \
    SampleType* GetMem() const { return reinterpret_cast<SampleType*>(m_pMem); } \
    static constexpr int kChannels = Channels;                               \
    using Sample = SampleType;                                               \
  };

KPIBASE_IPP_IMAGE(CIppImage_8u_C1, unsigned char, 1)
KPIBASE_IPP_IMAGE(CIppImage_8u_C3, unsigned char, 3)
KPIBASE_IPP_IMAGE(CIppImage_16u_C1, unsigned short, 1)
KPIBASE_IPP_IMAGE(CIppImage_16u_C3, unsigned short, 3)
KPIBASE_IPP_IMAGE(CIppImage_16s_C1, short, 1)
KPIBASE_IPP_IMAGE(CIppImage_16s_C3, short, 3)
KPIBASE_IPP_IMAGE(CIppImage_32f_C1, float, 1)
#undef KPIBASE_IPP_IMAGE
