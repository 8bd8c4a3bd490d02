// The file information dialog: the facts of a file-data record as rows of
// text, shown by the dialog module.

#include <cstring>
#include <string>
#include <vector>

#include "DialogModule.h"
#include "k32Base/k32Base.h"
#include "k32File/FormatInfo.h"
#include "platform/LastError.h"

namespace k32file {
namespace {

// Stops at the end of the field, so a fixed-size field without a terminator is not read past its
// end.
std::string Text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// The bit depth always comes first; a colour space without a case of its own is shown as plain
// "colour".
std::string Colours(const KFIMAGEGROUP& g, LONG space) {
  std::string bits = std::to_string(g.nBitsPerPixel) + " bits per pixel";
  switch (space) {
    case KF_COLOUR_GREY: return bits + ", grey";
    case KF_COLOUR_CMYK: return bits + ", CMYK";
    case KF_COLOUR_INDEXED: return bits + ", indexed colours";
    default: return bits + ", colour";
  }
}

// Dots per inch from dpi x 10000, with two decimals only when it has them.
std::string Dpi(LONG value) {
  // 720000 gives "72", 725000 gives "72.50" and 300500 gives "30.05", where the extra zero keeps 5
  // hundredths from reading as 50. Smaller digits are cut, not rounded: 729999 gives "72.99".
  const long whole = value / 10000;
  const long hundredths = (value % 10000) / 100;
  std::string text = std::to_string(whole);
  if (hundredths) text += (hundredths < 10 ? ".0" : ".") + std::to_string(hundredths);
  return text;
}

}  // namespace

// Collects label and value pairs in the order they are shown. The strings are copies, so the rows
// do not depend on the record afterwards.
std::vector<std::pair<std::string, std::string>> FileDataRows(const IMAGEFILEINFO& info) {
  std::vector<std::pair<std::string, std::string>> rows;
  std::string name = Text(info.szPath, sizeof info.szPath);
  // Keeps only what follows the last slash; a path without one is shown whole.
  if (const size_t slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
  rows.emplace_back("File name:", name);
  std::string format = Text(info.szFormatName, sizeof info.szFormatName);
  // A format id of 0 means that no format was found, so nothing is looked up. The block belongs to
  // this function, and its text is copied out before it is freed.
  if (HGLOBAL block = info.dwFormatId ? kfFileGetFormatInfo(static_cast<int>(info.dwFormatId)) : nullptr) {
    const auto* f = static_cast<const KFFORMATINFO*>(block);
    const std::string description = Text(f->szDescription, sizeof f->szDescription);
    // The dash appears only between two texts, so a record without a name shows the description
    // alone.
    if (!description.empty()) format += (format.empty() ? "" : " - ") + description;
    kfFileFreeFormatInfo(block);
  }
  rows.emplace_back("Format:", format.empty() ? "Unknown" : format);
  rows.emplace_back("File size:", std::to_string(info.dwFileSize) + " bytes");
  // bSupported is set only after a codec has described the file; without it the picture fields
  // hold nothing to show.
  if (!info.bSupported) return rows;
  rows.emplace_back("Picture size:",
                    std::to_string(info.image.nWidth) + " x " + std::to_string(info.image.nHeight) + " pixels");
  rows.emplace_back("Colours:", Colours(info.image, info.nColourSpace));
  if (info.image.nXResolution > 0 || info.image.nYResolution > 0)
    rows.emplace_back("Resolution:", Dpi(info.image.nXResolution) + " x " + Dpi(info.image.nYResolution) + " dpi");
  // Single pictures get no row for pages, as a new record starts with a frame count of 1.
  if (info.nFrames > 1) rows.emplace_back("Pages:", std::to_string(info.nFrames));
  rows.emplace_back("Alpha channel:", info.nExtraChannels > 0 ? "Yes" : "No");
  rows.emplace_back("Embedded thumbnail:",
                    info.bThumbnail ? std::to_string(info.thumbnail.nWidth) + " x " +
                                          std::to_string(info.thumbnail.nHeight) + " pixels"
                                    : std::string("None"));
  return rows;
}

}  // namespace k32file

// Returns 1 once the dialog has been shown, and 0 for a null record or when the dialog module
// cannot be loaded.
extern "C" int kfFileShowDlgFileData(HINSTANCE, HWND, HGLOBAL fileData, int) {
  if (!fileData) {
    platform::FailWith(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // `rows` has to stay alive and unchanged until showFileData returns, because the two arrays
  // below only point into its strings.
  const auto rows = k32file::FileDataRows(*static_cast<const IMAGEFILEINFO*>(fileData));
  const k32file::DialogModule* ui = k32file::LoadDialogModule();
  if (!ui) return 0;
  std::vector<const char*> labels, values;
  for (const auto& [label, value] : rows) {
    labels.push_back(label.c_str());
    values.push_back(value.c_str());
  }
  // Both arrays hold one pointer for each row, so a single count serves for the two.
  ui->showFileData("File Information", static_cast<int>(rows.size()), labels.data(), values.data());
  return 1;
}
