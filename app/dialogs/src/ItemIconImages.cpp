/*
 * Supplies the special icons for the indexes -2 to -9 and draws device-independent bitmaps into a
 * cell. GetSpecialIcon loads an icon on first use and keeps it in a shared table, which
 * AddSpecialIcons reads and DestroySpecialIcons empties.
 */
#include "appdialogs/ItemIconImages.h"

#include <wx/artprov.h>
#include <wx/utils.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "appcommon/DibFile.h"
#include "appcommon/DibHelpers.h"
#include "appcommon/ItemIcons.h"
#include "platform/ResourceLibrary.h"
#include "platform/ResourceUi.h"
#include "platform/ui/DibImage.h"

namespace {

constexpr int kFirst = -2;
constexpr int kLast = -9;

std::array<wxIcon, 8>& Table() {
  static std::array<wxIcon, 8> icons;
  return icons;
}

}  // namespace

wxIcon GetSpecialIcon(int index) {
  if (index > kFirst || index < kLast) return wxIcon();
  // The index counts downwards, so -2 maps to slot 0 and -9 to slot 7.
  wxIcon& icon = Table()[static_cast<size_t>(kFirst - index)];
  // A failed load leaves the slot empty, and the next call tries again.
  if (!icon.IsOk()) icon = platform::LoadResourceIcon(AfxGetResourceHandle(), GetSpecialIconResource(index));
  return icon;
}

void AddSpecialIcons(wxImageList& list) {
  int w = 0, h = 0;
  list.GetSize(0, w, h);
  for (int index = kFirst; index >= kLast; --index) {
    wxIcon icon = GetSpecialIcon(index);
    if (!icon.IsOk()) icon = wxArtProvider::GetIcon(wxART_EXECUTABLE_FILE, wxART_OTHER, wxSize(w, h));
    list.Add(icon);
  }
}

void DestroySpecialIcons() {
  // The slots are only emptied, so a later GetSpecialIcon loads the icon again.
  for (auto& icon : Table()) icon = wxIcon();
}

// Returns height when the bitmap was drawn, and 0 for an empty cell, an unreadable header or a
// failed step.
int DrawDibToDevice(wxDC& dc, int x, int y, int width, int height, std::span<const uint8_t> dib) {
  platform::ui::DibInfo info;
  if (width <= 0 || height <= 0 || !platform::ui::ParseDibHeader(dib, info)) return 0;
  const wxRect cell(x, y, width, height);
  if (info.width == width || info.height == height) {
    return platform::ui::DrawDib(dc, cell, dib) ? height : 0;
  }
  // A private copy is resampled to the cell and drawn pixel for pixel.
  HGLOBAL copy = std::malloc(info.totalSize);
  if (!copy) return 0;
  std::memcpy(copy, dib.data(), info.totalSize);
  // ResampleDib receives the address of the pointer and may change the block, so its size and
  // header are read afresh afterwards.
  if (!ResampleDib(&copy, width, height)) return 0;
  platform::ui::DibInfo resampled;
  const std::span<const uint8_t> bytes(static_cast<const uint8_t*>(copy), GlobalBlockSize(copy));
  int rows = 0;
  if (platform::ui::ParseDibHeader(bytes, resampled) && platform::ui::DrawDib(dc, cell, bytes)) rows = height;
  FreeGlobal(copy);
  return rows;
}

void EndWaitCursor() {
  // wxWidgets expects each end call to match a begin call; the test makes an extra call here
  // harmless.
  if (wxIsBusy()) wxEndBusyCursor();
}
