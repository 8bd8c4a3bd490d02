// The format table, names and extensions, and the filter object.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "Codec.h"
#include "platform/LastError.h"
#include "platform/TextCodec.h"

namespace k32file {

// The table is built on the first call and lives until the process ends, so the span and the entry
// pointers that CodecById hands out stay valid.
std::span<const Codec> Codecs() {
  static const Codec table[] = {kJpegCodec, kTiffCodec, kPngCodec, kBmpCodec, kGifCodec, kRawCodec};
  return table;
}

const Codec* CodecById(int id) {
  for (const Codec& c : Codecs())
    if (c.id == id) return &c;
  return nullptr;
}

namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
  return platform::EqualsNoCaseAscii(a, b);
}

// The filter object: flags it was made with and its pattern text.
struct Filter {
  DWORD flags = 0;
  bool prepared = false;
  std::string patterns;
};

}  // namespace
}  // namespace k32file

using namespace k32file;

extern "C" {

int kfFileGetFileFmtNum() { return static_cast<int>(Codecs().size()); }

// Gives 0 for null, "", "." or an unknown name, without setting the last error; the second
// argument is ignored. For ".jpeg" the dot goes, "JPG" fails to match, then the second entry of
// "JPG;JPEG;JPE;JFIF" matches whatever the case.
int k32FileGetFormatID(const char* name, int) {
  if (!name) return 0;
  std::string_view n(name);
  if (!n.empty() && n.front() == '.') n.remove_prefix(1);
  if (n.empty()) return 0;
  for (const Codec& c : Codecs()) {
    if (EqualNoCase(n, c.name)) return c.id;
    std::string_view list(c.extensions);
    while (!list.empty()) {
      const size_t end = list.find(';');
      if (EqualNoCase(n, list.substr(0, end))) return c.id;
      // The test for npos must come first: npos + 1 wraps to 0, and the loop would start the same
      // list again without end.
      list = end == std::string_view::npos ? std::string_view{} : list.substr(end + 1);
    }
  }
  return 0;
}

// The buffer must have room for MAX_PATH bytes, as no size is passed. Mode 0 gives the short name,
// any other mode the whole list with its semicolons.
BOOL kfFileGetFormatExt(int formatId, char* buffer, int mode) {
  const Codec* c = CodecById(formatId);
  if (!c || !buffer) return platform::FailWith(ERROR_INVALID_PARAMETER);
  std::string_view text = mode ? std::string_view(c->extensions) : std::string_view(c->name);
  text = text.substr(0, MAX_PATH - 1);
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return TRUE;
}

// The handle is the Filter's own address. Callers create, prepare, read the patterns, then free;
// asking for patterns before preparing fails with ERROR_INVALID_HANDLE.
INT_PTR FilterAction(HANDLE filter, int op, DWORD flags) {
  auto* f = static_cast<Filter*>(filter);
  switch (op) {
    case FILTER_CREATE: {
      auto made = std::make_unique<Filter>();
      made->flags = flags;
      // From here the caller owns the object, until FILTER_FREE deletes it.
      return reinterpret_cast<INT_PTR>(made.release());
    }
    case FILTER_FREE:
      if (!f) return platform::FailWith(ERROR_INVALID_HANDLE);
      delete f;
      return TRUE;
    case FILTER_PREPARE: {
      if (!f) return platform::FailWith(ERROR_INVALID_HANDLE);
      // Every format the library reads, each extension as "*.EXT".
      f->patterns.clear();
      for (const Codec& c : Codecs()) {
        std::string_view list(c.extensions);
        while (!list.empty()) {
          const size_t end = list.find(';');
          // Put before each extension but the first, so "JPG;JPEG" becomes "*.JPG;*.JPEG" with no
          // semicolon at either end.
          if (!f->patterns.empty()) f->patterns += ';';
          f->patterns += "*.";
          f->patterns += list.substr(0, end);
          list = end == std::string_view::npos ? std::string_view{} : list.substr(end + 1);
        }
      }
      f->prepared = true;
      return TRUE;
    }
    case FILTER_PATTERNS:
      if (!f || !f->prepared) return platform::FailWith(ERROR_INVALID_HANDLE);
      // The text still belongs to the filter: preparing again or freeing it invalidates this
      // pointer.
      return reinterpret_cast<INT_PTR>(f->patterns.c_str());
    default:
      return platform::FailWith(ERROR_INVALID_FUNCTION);
  }
}

}  // extern "C"
