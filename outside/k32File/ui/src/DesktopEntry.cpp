#include "k32File/DesktopEntry.h"

#include <cctype>

#include "res/k32FileRes.h"

namespace k32assoc {

namespace {

// What the desktop's menus show beside the name, and where they file it.
constexpr char kGenericName[] = "Photo Browser";
constexpr char kComment[] = "Browse, view and organise photos";
constexpr char kCategories[] = "Graphics;Photography;Viewer;";
// The words a desktop's search finds the program by, beside its names.
constexpr char kKeywords[] = "photo;picture;image;viewer;slideshow;album;EXIF;camera;";
// The program's icon in the desktop's icon theme (app/vmb installs it as
// hicolor/<size>/apps/vmb.png).
constexpr char kDesktopIconName[] = "vmb";

// A value as a desktop entry's string: the escapes its reader undoes.
std::string EscapedValue(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// One argument of the Exec key. Launchers that split the line on blanks
// alone run a plain path only, so an argument is quoted only when it holds
// a reserved character; inside the quotes '"', '`', '$' and '\' take a
// backslash. A percent sign is doubled either way (a field code otherwise).
std::string ExecArgument(const std::string& arg) {
  constexpr char kReserved[] = " \t\n\"'\\><~|&;$*?#()`";
  const bool quote = arg.empty() || arg.find_first_of(kReserved) != std::string::npos;
  std::string out = quote ? "\"" : "";
  for (char c : arg) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
    if (c == '%') out += '%';
  }
  if (quote) out += '"';
  return EscapedValue(out);
}

// One line of a desktop entry's value: no line breaks.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return EscapedValue(text);
}

}  // namespace

const std::vector<FileKind>& FileKinds() {
  namespace page = res::k32FileRes::AssociationPage;
  static const std::vector<FileKind> kinds = {
      {page::JpegPicturesJpgCheck, {"image/jpeg"}},
      {page::PngPicturesPngCheck, {"image/png"}},
      {page::TiffPicturesTifCheck, {"image/tiff"}},
      {page::GifPicturesGifCheck, {"image/gif"}},
      {page::WindowsBitmapsBmpCheck, {"image/bmp"}},
      // The RAW formats the reader knows that have a type of their own
      // (not X3F: the RAW reader cannot develop it).
      {page::CameraRawPicturesCheck,
       {"image/x-canon-crw", "image/x-canon-cr2", "image/x-canon-cr3", "image/x-nikon-nef", "image/x-nikon-nrw",
        "image/x-sony-arw", "image/x-sony-sr2", "image/x-sony-srf", "image/x-olympus-orf", "image/x-panasonic-rw2",
        "image/x-pentax-pef", "image/x-fuji-raf", "image/x-adobe-dng", "image/x-kodak-kdc", "image/x-kodak-dcr",
        "image/x-minolta-mrw"}},
  };
  return kinds;
}

std::string DesktopIdOf(std::string_view progId) {
  std::string id;
  for (char c : progId) {
    const unsigned char u = static_cast<unsigned char>(c);
    id += std::isalnum(u) ? static_cast<char>(std::tolower(u)) : '-';
  }
  if (id.empty()) id = "program";
  return id + ".desktop";
}

std::string DesktopEntryText(const std::string& appName, const std::string& program) {
  std::string types;
  for (const FileKind& k : FileKinds())
    for (const char* type : k.mimeTypes) types += std::string(type) + ";";
  return "[Desktop Entry]\nType=Application\nName=" + OneLine(appName.empty() ? "Pictures" : appName) +
         "\nGenericName=" + kGenericName + "\nComment=" + kComment + "\nIcon=" + kDesktopIconName +
         "\nExec=" + ExecArgument(program) + " %F\nMimeType=" + types + "\nCategories=" + kCategories +
         "\nKeywords=" + kKeywords + "\nTerminal=false\n";
}

}  // namespace k32assoc
