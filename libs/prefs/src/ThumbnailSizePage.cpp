/*
 * Runs the page where the thumbnail width and height are set through edits, trackbars, preset
 * buttons and a lock that keeps both sides equal. The edits hold the values: a change there moves
 * the matching bar, and bars and presets write back into the edits. Because writing an edit raises
 * its own change notice, m_linking marks writes made by the page so they aren't copied back again.
 * Validation stores the sizes and may switch off Exif thumbnails through the state shared with
 * other pages.
 */
#include "prefs/ThumbnailSizePage.h"

#include "PageSupport.h"
#include "platform/MessageBoxCodes.h"
#include "res/Vmb_Res.h"

namespace prefs {

namespace {
constexpr int kPresetFirst = res::Vmb_Res::ThumbsizePage::Button581;
// Indexed by button id minus kPresetFirst, so the buttons need consecutive ids in this order.
constexpr int kPresets[] = {64, 80, 96, 128, 160, 192, 256};
constexpr UINT kIdsBadSize = res::Vmb_Res::text::BadSize;
constexpr UINT kIdsExifCaption = res::Vmb_Res::text::ExifCaption;
constexpr UINT kIdsExifQuestion = res::Vmb_Res::text::ExifQuestion;
constexpr int kMargin = 5;
}  // namespace

bool ParseThumbnailSide(const std::string& text, int& side) {
  return detail::ParseNumberIn(text, kMinThumbnailSide, kMaxThumbnailSide, side);
}

// Centres a w by h box in `area`, then pulls each edge to at least kMargin inside it, and returns
// whether an edge moved. With the area 10,20,210,170, a box of 320 x 60 starts as -50,65,270,125
// and ends as 15,65,205,125. Edges are pulled one by one, so the proportions aren't kept.
bool LayoutThumbnailPreview(const RECT& area, int w, int h, RECT& t) {
  const int areaW = area.right - area.left;
  const int areaH = area.bottom - area.top;
  t.left = area.left + areaW / 2 - w / 2;
  t.top = area.top + areaH / 2 - h / 2;
  t.right = t.left + w;
  t.bottom = t.top + h;
  bool pulled = false;
  auto atLeast = [&](LONG& v, LONG limit) {
    if (v < limit) v = limit, pulled = true;
  };
  auto atMost = [&](LONG& v, LONG limit) {
    if (v > limit) v = limit, pulled = true;
  };
  atLeast(t.left, area.left + kMargin);
  atMost(t.right, area.right - kMargin);
  atLeast(t.top, area.top + kMargin);
  atMost(t.bottom, area.bottom - kMargin);
  return pulled;
}

void CThumbnailSizePage::Open() {
  auto& c = m_controls;
  c.SetRange(kWidthBar, kMinThumbnailSide, kMaxThumbnailSide);
  c.SetRange(kHeightBar, kMinThumbnailSide, kMaxThumbnailSide);
  c.LimitText(kWidthEdit, 3);
  c.LimitText(kHeightEdit, 3);
  c.SetText(kWidthEdit, std::to_string(m_prefs.Width));
  c.SetText(kHeightEdit, std::to_string(m_prefs.Height));
  c.SetPos(kWidthBar, m_prefs.Width);
  c.SetPos(kHeightBar, m_prefs.Height);
  c.SetCheck(kLock, m_prefs.Lock != 0);
  m_linking = false;
}

// The other edit's change notice still moves its bar, but the flag stops it from copying the text
// back to the first edit.
void CThumbnailSizePage::CopyToOther(int fromEdit, const std::string& text) {
  m_linking = true;
  m_controls.SetText(fromEdit == kWidthEdit ? kHeightEdit : kWidthEdit, text);
  m_linking = false;
}

void CThumbnailSizePage::Command(int id, UINT code) {
  auto& c = m_controls;
  if ((id == kWidthEdit || id == kHeightEdit) && code == kCodeEditChange) {
    const std::string text = c.GetText(id);
    int side = 0;
    // Half-typed text such as "2" on the way to "200" is out of range, so the bar waits where it
    // is.
    if (ParseThumbnailSide(text, side)) c.SetPos(id == kWidthEdit ? kWidthBar : kHeightBar, side);
    // The raw text is copied, valid or not, so locked fields always show the same while typing.
    if (!m_linking && c.IsChecked(kLock)) CopyToOther(id, text);
    c.Redraw(kPreview);
    return;
  }
  if (code != kCodeClicked) return;
  if (id == kLock) {
    int side = 0;
    // Ticking the lock evens the height out to a valid width; an invalid
    // width leaves both fields for the validation to refuse.
    if (c.IsChecked(kLock) && ParseThumbnailSide(c.GetText(kWidthEdit), side))
      CopyToOther(kWidthEdit, std::to_string(side));
    return;
  }
  if (id >= kPresetFirst && id < kPresetFirst + static_cast<int>(std::size(kPresets))) {
    const std::string text = std::to_string(kPresets[id - kPresetFirst]);
    // Only the edits are written; their change notices bring the bars along.
    c.SetText(kWidthEdit, text);
    c.SetText(kHeightEdit, text);
  }
}

void CThumbnailSizePage::Scroll(int id) {
  if (id != kWidthBar && id != kHeightBar) return;
  auto& c = m_controls;
  const int edit = id == kWidthBar ? kWidthEdit : kHeightEdit;
  const std::string text = std::to_string(c.GetPos(id));
  // The flag keeps the edit's notice from copying too; the locked case below does that itself.
  m_linking = true;
  c.SetText(edit, text);
  m_linking = false;
  if (c.IsChecked(kLock)) {
    const int otherBar = id == kWidthBar ? kHeightBar : kWidthBar;
    CopyToOther(edit, text);
    c.SetPos(otherBar, c.GetPos(id));
  }
  c.Redraw(kPreview);
}

// The height is checked and stored first, so a refused width leaves the new height already in
// m_prefs.
int CThumbnailSizePage::Validate() {
  auto& c = m_controls;
  const std::string lo = std::to_string(kMinThumbnailSide), hi = std::to_string(kMaxThumbnailSide);
  int side = 0;
  if (!ParseThumbnailSide(c.GetText(kHeightEdit), side))
    return Refuse(kHeightEdit, kIdsBadSize, MB_OK, detail::Text(kIdsBadSize, {lo, hi}));
  m_prefs.Height = side;
  if (!ParseThumbnailSide(c.GetText(kWidthEdit), side))
    return Refuse(kWidthEdit, kIdsBadSize, MB_OK, detail::Text(kIdsBadSize, {lo, hi}));
  m_prefs.Width = side;
  m_prefs.Lock = c.IsChecked(kLock) ? 1 : 0;
  SharedPageState& shared = SharedPages();
  // One side over the limit is enough to ask. Only No changes anything, and resync then tells the
  // page showing the Exif setting to read it again; the sizes are accepted either way.
  if (shared.exifThumbnail && (m_prefs.Width > kExifThumbnailWidth || m_prefs.Height > kExifThumbnailHeight)) {
    if (c.Message(kIdsExifQuestion, MB_YESNO | MB_ICONQUESTION, detail::Text(kIdsExifQuestion),
                  detail::Text(kIdsExifCaption)) == IDNO) {
      shared.exifThumbnail = 0;
      shared.resync = 1;
    }
  }
  return 0;
}

}  // namespace prefs
