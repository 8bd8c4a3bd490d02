/*
 * Chooses a slide's caption, lays it out as a coverage mask and blends that mask into a picture.
 * CaptionOf picks the text, LayoutCaption turns it into a CaptionMask placed for one picture size,
 * and either DrawCaption puts the mask on RGB bytes or on a video frame. A mask holds one coverage
 * byte per pixel for the text and one for its shadow, so it can be drawn repeatedly without
 * touching the font again. When no font can be opened the mask stays empty, and drawing an empty
 * mask does nothing.
 */
#include "CaptionText.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace vmbslide {
namespace {

// The player's caption sits 24 pixels above the bottom of an 800 x 600 screen.
constexpr double kBottomGapOf600 = 24.0;

// The file of the desktop's sans-serif face, looked up once.
struct FaceFile {
  std::string path;
  int index = 0;
};
const FaceFile& SansFace() {
  static FaceFile face;
  static std::once_flag once;
  // A failed look-up counts as done too: the path then stays empty for the life of the process and
  // captions are left out.
  std::call_once(once, [] {
    // A configuration of our own, gone after the look-up: the program's
    // toolkit keeps the process's one.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    if (!pattern) {
      FcConfigDestroy(config);
      return;
    }
    // Fontconfig expects both substitutions on a pattern before it is matched.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
      FcChar8* file = nullptr;
      int index = 0;
      // The string belongs to the match, so it is copied into the path before the match is
      // destroyed.
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
        face.path = reinterpret_cast<const char*>(file);
      if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) face.index = index;
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
  });
  return face;
}

// UTF-8 into code points; a byte that starts no valid sequence reads as U+FFFD.
std::u32string CodePoints(const std::string& utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // The lead byte's top bits give the number of bytes that follow, -1 for a byte that cannot
    // lead. For C3 A9, C3 announces one more byte and leaves 3; adding the low six bits of A9
    // gives U+00E9.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    // Checked before the loop reads ahead, so a sequence cut off by the end of the text is not
    // read past it.
    bool ok = extra >= 0 && i + size_t(extra) < utf8.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(utf8[i + size_t(k)]);
      if ((d >> 6) != 2) ok = false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (ok) {
      out.push_back(cp);
      i += size_t(extra) + 1;
    } else {
      out.push_back(0xFFFD);
      // Only one byte is skipped, so a good character right after a broken one is still found. A
      // lone E2 82 at the end gives two U+FFFD.
      ++i;
    }
  }
  return out;
}

// One FreeType face for one layout (FreeType's objects are not shared
// between threads).
class Face {
 public:
  Face() {
    const FaceFile& file = SansFace();
    // Each failure leaves m_face null, which is what operator bool reports; the other methods use
    // the face unchecked and need that test first.
    if (file.path.empty() || FT_Init_FreeType(&m_library) != 0) return;
    if (FT_New_Face(m_library, file.path.c_str(), file.index, &m_face) != 0) m_face = nullptr;
  }
  ~Face() {
    // The face goes before the library that made it.
    if (m_face) FT_Done_Face(m_face);
    if (m_library) FT_Done_FreeType(m_library);
  }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
  explicit operator bool() const { return m_face != nullptr; }

  bool SetSize(int points, double pixelAspect) {
    // Points become pixels at 96 to the inch: 18 points are 24 pixels high. With a pixel aspect of
    // 2 the glyphs are set 12 wide, so they look right once the picture is stretched.
    const double pixels = points * 96.0 / 72.0;
    const auto y = FT_UInt(std::max(1L, std::lround(pixels)));
    const auto x = FT_UInt(std::max(1L, std::lround(pixels / pixelAspect)));
    return FT_Set_Pixel_Sizes(m_face, x, y) == 0;
  }
  // The pen's advance over the text, in pixels.
  int Advance(const std::u32string& text) {
    long pen = 0;
    FT_UInt previous = 0;
    for (char32_t c : text) {
      const FT_UInt glyph = FT_Get_Char_Index(m_face, c);
      pen += Kerning(previous, glyph);
      if (FT_Load_Glyph(m_face, glyph, FT_LOAD_DEFAULT) == 0) pen += m_face->glyph->advance.x;
      previous = glyph;
    }
    // FreeType counts in 1/64 pixel; a started pixel counts as a whole one, so 65 gives 2.
    return int((pen + 63) >> 6);
  }
  int Ascender() const { return int((m_face->size->metrics.ascender + 63) >> 6); }
  int LineHeight() const {
    return int((m_face->size->metrics.ascender - m_face->size->metrics.descender + 63) >> 6);
  }
  // Calls draw(bitmap, left, top) for each glyph with the pen at x from 0.
  template <class Draw>
  void Render(const std::u32string& text, Draw draw) {
    long pen = 0;
    FT_UInt previous = 0;
    for (char32_t c : text) {
      const FT_UInt glyph = FT_Get_Char_Index(m_face, c);
      pen += Kerning(previous, glyph);
      previous = glyph;
      // A glyph that fails to load moves the pen no further, just as in Advance, so the drawn text
      // keeps the measured width.
      if (FT_Load_Glyph(m_face, glyph, FT_LOAD_RENDER) != 0) continue;
      const FT_GlyphSlot slot = m_face->glyph;
      if (slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
        draw(slot->bitmap, int(pen >> 6) + slot->bitmap_left, slot->bitmap_top);
      pen += slot->advance.x;
    }
  }

 private:
  long Kerning(FT_UInt left, FT_UInt right) const {
    FT_Vector k{0, 0};
    // Glyph 0 stands for the start of the text or a character the face lacks; neither is kerned.
    if (left && right && FT_HAS_KERNING(m_face)) FT_Get_Kerning(m_face, left, right, FT_KERNING_DEFAULT, &k);
    return k.x;
  }
  FT_Library m_library = nullptr;
  FT_Face m_face = nullptr;
};

// The share of a pixel that the colour covers, for a coverage and a
// transparency in percent, in 1/65025.
int Weight(uint8_t coverage, int transparency) { return coverage * 255 * (100 - transparency) / 100; }

uint8_t Over(uint8_t under, uint8_t colour, int weight) {
  // A weight of 0 keeps the old value and 65025 is full cover. From 100 towards 200 at weight
  // 32512 the result is 150.
  return uint8_t(under + ((int(colour) - int(under)) * weight + 32512) / 65025);
}

}  // namespace

std::string CaptionOf(const CSliderItem& item, const CSliderData& settings) {
  // A caption of its own wins over the file name. The lengths are bounded by the fields, so text
  // that fills one without a closing zero is still read correctly.
  if (settings.m_bShowCaption && item.m_szCaption[0])
    return std::string(item.m_szCaption, strnlen(item.m_szCaption, sizeof item.m_szCaption));
  if (settings.m_bShowFileName && item.m_nKind != SLIDE_KIND_BLANK && item.m_szPath[0]) {
    const std::string path(item.m_szPath, strnlen(item.m_szPath, sizeof item.m_szPath));
    // Both separators count, whichever system wrote the path: "a\b.jpg" gives "b.jpg".
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
  }
  return {};
}

CaptionMask LayoutCaption(const std::string& utf8, int width, int height, const CaptionStyle& style) {
  CaptionMask mask;
  const std::u32string text = CodePoints(utf8);
  if (text.empty() || width <= 0 || height <= 0) return mask;
  Face face;
  if (!face) return mask;
  const int margin = std::clamp(style.margin, 0, 40);
  const int left = width * margin / 100, right = width - left;
  // At 800 x 600 with a margin of 5 the text runs from 40 to 760 and ends at 600 - 30 - 24 = 546.
  const int bottom = height - height * margin / 100 - int(std::lround(kBottomGapOf600 * height / 600.0));
  const int room = right - left - 1;  // the shadow takes one pixel more
  const int smallest = std::clamp(style.minimumPoints, 1, std::max(1, style.points));
  int advance = 0;
  // Shrinks a point at a time until the text fits. The minimum is held to at most the wanted size,
  // so at least one size is tried; if none fits, the smallest stays set.
  for (int points = std::max(style.points, 1); points >= smallest; --points) {
    if (!face.SetSize(points, style.pixelAspect > 0 ? style.pixelAspect : 1.0)) return mask;
    advance = face.Advance(text);
    if (advance <= room) break;
  }
  const int lineHeight = face.LineHeight();
  const int top = std::max(0, bottom - lineHeight);
  const int baseline = top + face.Ascender();
  // Text that fits is centred; text still too long starts at the left margin and is cut at the
  // right.
  const int start = advance <= room ? left + (room - advance) / 2 : left;

  mask.x = left;
  mask.y = top;
  mask.width = right - left;
  mask.height = std::min(height, top + lineHeight + 1) - top;
  if (mask.Empty()) return mask;
  mask.text.assign(size_t(mask.width) * size_t(mask.height), 0);
  face.Render(text, [&](const FT_Bitmap& bitmap, int x0, int rise) {
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      const int y = baseline - rise + int(row) - mask.y;
      if (y < 0 || y >= mask.height) continue;
      const uint8_t* from = bitmap.buffer + ptrdiff_t(row) * bitmap.pitch;
      for (unsigned col = 0; col < bitmap.width; ++col) {
        const int x = start + x0 + int(col) - mask.x;
        if (x < 0 || x >= mask.width - 1) continue;  // cut at the margin, room left for the shadow
        uint8_t& cell = mask.text[size_t(y) * size_t(mask.width) + size_t(x)];
        // Neighbouring glyphs can overlap, so the stronger coverage stays instead of the later
        // glyph wiping out the earlier.
        cell = std::max(cell, from[col]);
      }
    }
  });
  // The shadow: the text one pixel right and down.
  mask.shadow.assign(mask.text.size(), 0);
  for (int y = 1; y < mask.height; ++y)
    for (int x = 1; x < mask.width; ++x)
      mask.shadow[size_t(y) * size_t(mask.width) + size_t(x)] = mask.text[size_t(y - 1) * size_t(mask.width) + size_t(x - 1)];
  return mask;
}

void DrawCaption(const CaptionMask& mask, int transparency, uint8_t* rgb, int stride) {
  if (mask.Empty() || !rgb) return;
  // Stops at 99 so that a caption remains faintly drawn. The mask must have been laid out for this
  // picture's size, as the rows and columns are not checked against it here.
  transparency = std::clamp(transparency, 0, 99);
  for (int y = 0; y < mask.height; ++y) {
    uint8_t* row = rgb + ptrdiff_t(mask.y + y) * stride + ptrdiff_t(mask.x) * 3;
    for (int x = 0; x < mask.width; ++x) {
      const size_t at = size_t(y) * size_t(mask.width) + size_t(x);
      const int shadow = Weight(mask.shadow[at], transparency), text = Weight(mask.text[at], transparency);
      if (!shadow && !text) continue;
      // Shadow first, then text over it; the other way round the shadow would darken the letters.
      for (int c = 0; c < 3; ++c) row[x * 3 + c] = Over(Over(row[x * 3 + c], 0, shadow), 255, text);
    }
  }
}

// Works on 8-bit planar YUV with chroma halved both ways, in planes 0 to 2. Unlike the RGB form it
// cuts the mask at the frame's right and bottom edges.
void DrawCaption(const CaptionMask& mask, int transparency, AVFrame* frame) {
  if (mask.Empty() || !frame) return;
  transparency = std::clamp(transparency, 0, 99);
  const int bottom = std::min(mask.y + mask.height, frame->height);
  const int right = std::min(mask.x + mask.width, frame->width);
  // Luma: black 16 under white 235.
  for (int y = mask.y; y < bottom; ++y) {
    uint8_t* row = frame->data[0] + ptrdiff_t(y) * frame->linesize[0];
    for (int x = mask.x; x < right; ++x) {
      const size_t at = size_t(y - mask.y) * size_t(mask.width) + size_t(x - mask.x);
      const int shadow = Weight(mask.shadow[at], transparency), text = Weight(mask.text[at], transparency);
      if (shadow || text) row[x] = Over(Over(row[x], 16, shadow), 235, text);
    }
  }
  // Chroma goes grey as far as the four pixels it covers are drawn over.
  for (int cy = mask.y / 2; cy * 2 < bottom; ++cy) {
    for (int cx = mask.x / 2; cx * 2 < right; ++cx) {
      int weight = 0;
      for (int k = 0; k < 4; ++k) {
        const int x = cx * 2 + (k & 1), y = cy * 2 + (k >> 1);
        // An odd mask corner shares its chroma sample with pixels outside the mask. They add
        // nothing, yet the sum is still divided by four, so the colour there fades only in part.
        if (x < mask.x || y < mask.y || x >= right || y >= bottom) continue;
        const size_t at = size_t(y - mask.y) * size_t(mask.width) + size_t(x - mask.x);
        const int shadow = Weight(mask.shadow[at], transparency), text = Weight(mask.text[at], transparency);
        // What shadow and text cover together: all but the share both let through. The product can
        // reach 65025 x 65025, too much for 32 bits.
        weight += int(65025 - int64_t(65025 - shadow) * (65025 - text) / 65025);
      }
      if (!weight) continue;
      for (int plane = 1; plane <= 2; ++plane) {
        uint8_t& v = frame->data[plane][ptrdiff_t(cy) * frame->linesize[plane] + cx];
        v = Over(v, 128, weight / 4);
      }
    }
  }
}

}  // namespace vmbslide
