// The file information dialog: what kVideoGetFileInfo found in a video or
// sound file, one labelled row a fact.

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "K32VIDEO/K32Video.h"

namespace {

// 3,723,045 ms gives "1:02:03.045". Hours are not wrapped into days.
std::string Length(DWORD ms) {
  const DWORD seconds = ms / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%u:%02u:%02u.%03u", seconds / 3600, seconds / 60 % 60, seconds % 60, ms % 1000);
  return text;
}

// Reads the code from its low byte up, so 0x34363248 gives "H264". If any of the four bytes is not
// printable ASCII, the whole code is shown as a decimal number instead; 0 gives "0".
std::string FourCC(DWORD code) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>((code >> (8 * i)) & 0xFF);
    if (c < 0x20 || c > 0x7E) return std::to_string(code);
    text += c;
  }
  return text;
}

}  // namespace

extern "C" int kVideoShowFileInfo(HWND /*owner*/, const KVIDEOFILEINFO* info) {
  // A record with neither pictures nor sound has nothing to show, so no dialog opens and the
  // caller gets 0.
  if (!info || (!info->bHasVideo && !info->bHasAudio)) return 0;
  std::vector<std::pair<std::string, std::string>> rows;
  // The length is bounded by the array, so a name that fills it without a closing zero is not read
  // past its end.
  std::string name(info->szFileName, strnlen(info->szFileName, sizeof info->szFileName));
  if (const size_t slash = name.find_last_of('/'); slash != std::string::npos) name.erase(0, slash + 1);
  rows.emplace_back("File name:", name);
  KVIDEOFORMATINFO format{};
  format.dwSize = sizeof format;
  // When the format index is not known, the row is left out and the others still appear.
  if (kVideoGetFormatInfo(static_cast<int>(info->nFormatIndex), &format))
    rows.emplace_back("Format:", std::string(format.szName, strnlen(format.szName, sizeof format.szName)));
  rows.emplace_back("Length:", Length(info->dwDurationMs));
  if (info->bHasVideo) {
    char text[96];
    std::snprintf(text, sizeof text, "%u x %u pixels", unsigned(info->nWidth), unsigned(info->nHeight));
    rows.emplace_back("Picture size:", text);
    std::snprintf(text, sizeof text, "%.3f frames a second", info->dwFrameRate / double(KVIDEO_FRAME_RATE_SCALE));
    rows.emplace_back("Frame rate:", text);
    rows.emplace_back("Frames:", std::to_string(info->nFrames));
    rows.emplace_back("Video compression:", FourCC(info->dwCompression));
  }
  if (info->bHasAudio) {
    char text[96];
    std::snprintf(text, sizeof text, "%u Hz, %u channel%s", unsigned(info->nSampleRate), unsigned(info->nChannels),
                  info->nChannels == 1 ? "" : "s");
    rows.emplace_back("Sound:", text);
    // A zero means there is no sample size to tell, so the row is left out.
    if (info->nBitsPerSample) rows.emplace_back("Bits per sample:", std::to_string(info->nBitsPerSample));
  }
  wxDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxID_ANY, "Media File Information");
  // With two columns, adding label and value in turn puts each pair on its own row.
  auto* grid = new wxFlexGridSizer(2, 6, 12);
  for (const auto& [label, value] : rows) {
    grid->Add(new wxStaticText(&dialog, wxID_ANY, wxString::FromUTF8(label)));
    grid->Add(new wxStaticText(&dialog, wxID_ANY, wxString::FromUTF8(value)));
  }
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(grid, 0, wxALL, 12);
  auto* ok = new wxButton(&dialog, IDOK, "OK");
  ok->SetDefault();
  dialog.SetAffirmativeId(IDOK);
  // Escape and the window's close button act as OK too, since the dialog has only this one button.
  dialog.SetEscapeId(IDOK);
  sizer->Add(ok, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 12);
  dialog.SetSizerAndFit(sizer);
  // The dialog lives on the stack and deletes its child controls and sizers when it goes out of
  // scope.
  dialog.ShowModal();
  return 1;
}
