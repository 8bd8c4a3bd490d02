#pragma once
// The one colour and texture scheme of the thumbnail list and the viewer:
// text colour, background colour or texture, thumbnail cell colour or
// texture, and a copy of the background texture already tiled over a
// rectangle, so that painting the background is a single copy of pixels.
// The preferences fill it; the list, the viewer and the frame read it.
// User-interface thread only.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/ui/Dib.h"

class CColorScheme {
 public:
  // Text and thumbnail colours are the classic button text and face colours
  // until the program hands the system's own (see the other constructor).
  CColorScheme();
  CColorScheme(COLORREF buttonText, COLORREF buttonFace);
  ~CColorScheme() = default;
  CColorScheme(const CColorScheme&) = delete;
  CColorScheme& operator=(const CColorScheme&) = delete;

  // The program's scheme.
  static CColorScheme& Instance();

  // Copies of a packed DIB (HGLOBAL: the address of the block, as the
  // conversion library hands them out). A block whose header does not make
  // sense is refused and leaves the texture empty. The caller keeps its block.
  void SetBackTexture(HGLOBAL dib);
  void SetThumbTexture(HGLOBAL dib);
  // The same for a block of known length (every size checked against it).
  void SetBackTexture(std::span<const uint8_t> dib);
  void SetThumbTexture(std::span<const uint8_t> dib);

  // Null while the plain colour is used (the textures stay stored).
  const BITMAPINFOHEADER* GetBackTexture() const;
  const BITMAPINFOHEADER* GetTiledBackTexture() const;
  const BYTE* GetTiledBackBits() const;
  const BITMAPINFOHEADER* GetThumbTexture() const;
  const BYTE* GetThumbTextureBits() const;
  // Bytes of the tiled background block (0 when there is none).
  size_t GetTiledBackSize() const { return m_tiled.size(); }

  void SetTextColor(const COLORREF* color) { if (color) m_crText = *color; }
  void SetBackColor(const COLORREF* color) { if (color) m_crBack = *color; }
  void SetThumbColor(const COLORREF* color) { if (color) m_crThumb = *color; }
  COLORREF GetTextColor() const { return m_crText; }
  COLORREF GetBackColor() const { return m_crBack; }
  COLORREF GetThumbColor() const { return m_crThumb; }
  void SetUseBackColor(BOOL use) { m_bUseBackColor = use; }
  void SetUseThumbColor(BOOL use) { m_bUseThumbColor = use; }
  BOOL GetUseBackColor() const { return m_bUseBackColor; }
  BOOL GetUseThumbColor() const { return m_bUseThumbColor; }

  // Header plus colour table: the colours-used count when the header holds
  // one, none above 8 bits per pixel, else 2 to the power of the depth.
  static size_t GetDibHeaderSize(const BITMAPINFOHEADER* header);
  // Bytes of one row: width times depth, rounded up to 4 bytes.
  static size_t GetDibRowSize(const BITMAPINFOHEADER* header);

  // Makes sure the tiled background covers a rectangle of that size: 1 when
  // it does, 0 without a background texture or when memory ran out.
  BOOL PrepareTiledBack(const RECT& rect);
  // The rectangle that SetBackTexture prepares for (the screen).
  void SetScreenRect(const RECT& rect) { m_screen = rect; }
  const RECT& GetScreenRect() const { return m_screen; }
  const RECT& GetCoveredRect() const { return m_covered; }

 private:
  bool CopyDib(std::span<const uint8_t> dib, std::vector<uint8_t>& out);

  std::vector<uint8_t> m_back;
  std::vector<uint8_t> m_thumb;
  std::vector<uint8_t> m_tiled;
  RECT m_covered{0, 0, 0, 0};
  COLORREF m_crText;
  COLORREF m_crBack = 0xFD7F7F;
  COLORREF m_crThumb;
  BOOL m_bUseBackColor = 0;
  BOOL m_bUseThumbColor = 1;
  RECT m_screen{0, 0, 1920, 1080};
};
