/*
 * Looks up the library's built-in texts by number. The export and the message box share one
 * lookup, which takes the decimal separator from the C locale and everything else from a fixed
 * table. An unknown number gives an empty text, which the message box replaces with "Error" and
 * the number.
 */
#include "k32Comm/Strings.h"

#include <algorithm>
#include <clocale>
#include <cstring>

namespace {

struct OwnText {
  int id;
  const char* text;
};

// Texts of the error codes that modules record. Each module records the code
// of what went wrong; the extra text given with it (a file name, a system
// message) is shown below these.
constexpr OwnText kTexts[] = {
    {1001, "Not enough memory to complete the operation."},
    {2000, "A file operation failed."},
    {2001, "There is not enough free disk space."},
    {3000, "The picture could not be converted to the required pixel format."},
    {3001, "A window could not be created or changed."},
    {3200, "The operation was called with arguments it cannot use."},
    {4000, "A system error occurred."},
    {4005, "The file cannot be read or holds no picture."},
    {4006, "No file format is available for saving still pictures."},
    {4007, "The file was not found."},
    {4014, "The path of the settings file is too long."},
    {4015, "The file name prefix holds a character that file names cannot use."},
    {4019, "The file format is not recognised."},
    {4020, "The video file is not supported."},
    {4021, "The file could not be copied."},
    {4029, "A plug-in library could not be loaded."},
    {5000, "The operation failed."},
    {5200, "The operation was cancelled."},
    {5206, "The operation was stopped."},
    {5404, "The picture is too small for this operation."},
    {19002, "The audio could not be read."},
    {19011, "The video system reported an error."},
};

// Asked anew on each call, so it follows a later setlocale; a dot stands in when the locale names
// no separator.
std::string DecimalSeparator() {
  const std::lconv* conv = std::localeconv();
  if (conv && conv->decimal_point && conv->decimal_point[0]) return std::string(1, conv->decimal_point[0]);
  return ".";
}

}  // namespace

namespace k32comm {

std::string LoadOwnString(int id) {
  if (id == C32_STR_DECIMAL_SEPARATOR) return DecimalSeparator();
  const auto* end = std::end(kTexts);
  // A linear search, so the table needs no particular order; of two entries with the same id the
  // first would win.
  const auto* it = std::find_if(std::begin(kTexts), end, [id](const OwnText& t) { return t.id == id; });
  return it == end ? std::string() : std::string(it->text);
}

}  // namespace k32comm

extern "C" int c32GetString(int id, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  const std::string text = k32comm::LoadOwnString(id);
  // Code 4007 has a text of 23 bytes: a 9-byte buffer receives "The file" and the zero, and the
  // answer is 8.
  const size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}
