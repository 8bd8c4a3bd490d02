#include "K32SCAN/K32SCAN.h"

#include <pthread.h>
#include <signal.h>
#include <sane/sane.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int kDefaultDpi = 300;
constexpr char kResolutionOption[] = "resolution";

struct ScanState {
  bool saneUp = false;
  K32SCANINIT init{};
  bool sixteenBit = false;
  std::string source;
  BYTE sourceType = 0;
  std::map<std::string, std::string> options;  // of the current source
  K32SCANCHOOSEPROC chooser = nullptr;
};

ScanState& State() {
  static ScanState state;
  return state;
}

// SANE's backends read a scan in a thread of their own and end it, once the
// page is read or the scan is cancelled, with an asynchronous cancellation:
// the thread stops wherever it is. The first thread of a process that ends
// through pthread_exit or a cancellation makes the C library load its stack
// unwinder (libgcc_s) with dlopen, which holds the dynamic loader's locks
// meanwhile. A reader cancelled inside that dlopen (it ends the first page as
// the frontend cancels it) dies holding those locks, and the next thread
// creation, the next page's reader, waits for them forever. One thread of
// our own ended through pthread_exit before SANE starts has the unwinder
// loaded outside any reader.
void LoadThreadUnwinder() {
  static std::once_flag once;
  std::call_once(once, [] {
    pthread_t thread;
    if (pthread_create(&thread, nullptr, [](void*) -> void* { pthread_exit(nullptr); }, nullptr) == 0)
      pthread_join(thread, nullptr);
  });
}

// Many of SANE's backends set SIGTERM (and some SIGINT) back to its default
// in their reader, as a reader process of their own would do; in the reader
// thread that is the whole process's disposition, and the program's polite
// end on those signals would be gone after the first scan. What the process
// had comes back once the scan is over.
class SignalDispositions {
 public:
  SignalDispositions() {
    for (size_t i = 0; i < std::size(kSignals); ++i) kept_[i] = sigaction(kSignals[i], nullptr, &saved_[i]) == 0;
  }
  ~SignalDispositions() {
    for (size_t i = 0; i < std::size(kSignals); ++i)
      if (kept_[i]) sigaction(kSignals[i], &saved_[i], nullptr);
  }
  SignalDispositions(const SignalDispositions&) = delete;
  SignalDispositions& operator=(const SignalDispositions&) = delete;

 private:
  static constexpr int kSignals[] = {SIGTERM, SIGINT};
  struct sigaction saved_[std::size(kSignals)] {};
  bool kept_[std::size(kSignals)] = {};
};

bool EnsureSane() {
  ScanState& s = State();
  if (s.saneUp) return true;
  LoadThreadUnwinder();
  SANE_Int version = 0;
  s.saneUp = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
  return s.saneUp;
}

BYTE TypeOf(const SANE_Device* d) {
  return d->type && std::strstr(d->type, "camera") ? K32SCAN_TYPE_CAMERA : K32SCAN_TYPE_SCANNER;
}

std::vector<K32SCANSOURCE> Sources() {
  std::vector<K32SCANSOURCE> out;
  const SANE_Device** devices = nullptr;
  if (!EnsureSane() || sane_get_devices(&devices, SANE_TRUE) != SANE_STATUS_GOOD || !devices) return out;
  for (int i = 0; devices[i]; ++i) {
    // A name that does not fit the entry could not be opened again by it.
    if (std::strlen(devices[i]->name) >= K32SCAN_NAME_CHARS) continue;
    K32SCANSOURCE e{};
    std::strcpy(e.name, devices[i]->name);
    e.type = TypeOf(devices[i]);
    out.push_back(e);
  }
  return out;
}

// Sets one option of an open device from its text.
void ApplyOption(SANE_Handle h, const std::string& name, const std::string& value) {
  SANE_Int count = 0;
  if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return;
  for (SANE_Int i = 1; i < count; ++i) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
    if (!d || !d->name || name != d->name || !SANE_OPTION_IS_SETTABLE(d->cap) || !SANE_OPTION_IS_ACTIVE(d->cap)) continue;
    SANE_Int info = 0;
    if (d->type == SANE_TYPE_STRING) {
      std::vector<char> text(static_cast<size_t>(std::max<SANE_Int>(d->size, 1)), 0);
      std::strncpy(text.data(), value.c_str(), text.size() - 1);
      sane_control_option(h, i, SANE_ACTION_SET_VALUE, text.data(), &info);
    } else if (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_BOOL) {
      SANE_Word v = static_cast<SANE_Word>(std::strtol(value.c_str(), nullptr, 10));
      if (d->size == static_cast<SANE_Int>(sizeof(SANE_Word))) sane_control_option(h, i, SANE_ACTION_SET_VALUE, &v, &info);
    } else if (d->type == SANE_TYPE_FIXED) {
      SANE_Word v = SANE_FIX(std::strtod(value.c_str(), nullptr));
      if (d->size == static_cast<SANE_Int>(sizeof(SANE_Word))) sane_control_option(h, i, SANE_ACTION_SET_VALUE, &v, &info);
    }
    return;
  }
}

int ResolutionOf(SANE_Handle h) {
  SANE_Int count = 0;
  if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return kDefaultDpi;
  for (SANE_Int i = 1; i < count; ++i) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
    if (!d || !d->name || std::strcmp(d->name, kResolutionOption) != 0 || d->size != sizeof(SANE_Word)) continue;
    SANE_Word v = 0;
    if (sane_control_option(h, i, SANE_ACTION_GET_VALUE, &v, nullptr) != SANE_STATUS_GOOD) break;
    const double dpi = d->type == SANE_TYPE_FIXED ? SANE_UNFIX(v) : v;
    return dpi >= 1 ? static_cast<int>(dpi + 0.5) : kDefaultDpi;
  }
  return kDefaultDpi;
}

class Device {
 public:
  explicit Device(const std::string& name) {
    if (sane_open(name.c_str(), &h_) != SANE_STATUS_GOOD) h_ = nullptr;
  }
  ~Device() {
    if (h_) {
      sane_cancel(h_);
      sane_close(h_);
    }
  }
  SANE_Handle Get() const { return h_; }

 private:
  SANE_Handle h_ = nullptr;
};

// Reads one frame into a new buffer; null on failure.
HBUF32 ReadPage(SANE_Handle h, bool sixteenBit, DWORD* type) {
  if (sane_start(h) != SANE_STATUS_GOOD) return nullptr;
  SANE_Parameters p{};
  if (sane_get_parameters(h, &p) != SANE_STATUS_GOOD || p.lines < 1 || p.pixels_per_line < 1 || !p.last_frame)
    return nullptr;
  const bool colour = p.format == SANE_FRAME_RGB;
  if (!colour && p.format != SANE_FRAME_GRAY) return nullptr;
  if (p.depth != 1 && p.depth != 8 && p.depth != 16) return nullptr;
  const int channels = colour ? 3 : 1;
  const int w = p.pixels_per_line, lines = p.lines;
  const size_t lineBytes = static_cast<size_t>(p.bytes_per_line);
  const size_t expected = p.depth == 1 ? (static_cast<size_t>(w) + 7) / 8 : static_cast<size_t>(w) * channels * (p.depth / 8);
  if (lineBytes < expected) return nullptr;
  std::vector<SANE_Byte> data(lineBytes * lines);
  size_t got = 0;
  while (got < data.size()) {
    SANE_Int n = 0;
    const SANE_Status st = sane_read(h, data.data() + got, static_cast<SANE_Int>(std::min<size_t>(data.size() - got, 1 << 20)), &n);
    if (st == SANE_STATUS_EOF) break;
    if (st != SANE_STATUS_GOOD) return nullptr;
    got += static_cast<size_t>(n);
  }
  const int rows = static_cast<int>(got / lineBytes);
  if (rows < 1) return nullptr;

  int bits;
  if (p.depth == 1) {
    bits = 1, *type = IMGTYPE_BILEVEL;
    // SANE's line art has set bits black; buffers have set bits white.
    for (SANE_Byte& b : data) b = static_cast<SANE_Byte>(~b);
  } else if (p.depth == 16 && sixteenBit) {
    bits = colour ? 48 : 16, *type = colour ? IMGTYPE_RGB48 : IMGTYPE_GREY16;
  } else {
    bits = colour ? 24 : 8, *type = colour ? IMGTYPE_RGB24 : IMGTYPE_GREY8;
  }
  HBUF32 out = nullptr;
  if (!buf32Alloc(&out, bits, w, rows, BUF32_KIND_PLAIN, nullptr)) return nullptr;
  std::vector<SANE_Byte> row;
  for (int y = 0; y < rows; ++y) {
    const SANE_Byte* src = data.data() + static_cast<size_t>(y) * lineBytes;
    if (p.depth == 16 && !sixteenBit) {
      // The high byte of each native 16-bit sample.
      row.resize(static_cast<size_t>(w) * channels);
      for (size_t i = 0; i < row.size(); ++i) {
        uint16_t v;
        std::memcpy(&v, src + 2 * i, 2);
        row[i] = static_cast<SANE_Byte>(v >> 8);
      }
      src = row.data();
    }
    if (!buf32MergeMem(out, 0, y, src, w, 1)) {
      buf32Free(out);
      return nullptr;
    }
  }
  return out;
}

}  // namespace

extern "C" {

BOOL k32ScanInit(const K32SCANINIT* init) {
  if (!init) return FALSE;
  State().init = *init;
  return EnsureSane() ? TRUE : FALSE;
}

BOOL k32ScanSet48Bit(BOOL on) {
  State().sixteenBit = on != 0;
  return TRUE;
}

BOOL k32ScanSetSource(const char* name, BYTE type, int) {
  if (!name || !*name) return FALSE;
  for (const K32SCANSOURCE& e : Sources())
    if (std::strcmp(e.name, name) == 0 && (type == 0 || e.type == type)) {
      ScanState& s = State();
      if (s.source != e.name) s.options.clear();
      s.source = e.name;
      s.sourceType = e.type;
      return TRUE;
    }
  return FALSE;
}

int k32ScanEnumSource(K32SCANSOURCE** list) {
  if (!list) return 0;
  *list = nullptr;
  const std::vector<K32SCANSOURCE> all = Sources();
  if (all.empty()) return 0;
  *list = static_cast<K32SCANSOURCE*>(std::calloc(all.size(), sizeof(K32SCANSOURCE)));
  if (!*list) return 0;
  std::memcpy(*list, all.data(), all.size() * sizeof(K32SCANSOURCE));
  return static_cast<int>(all.size());
}

void k32ScanFreeSourceList(K32SCANSOURCE* list) { std::free(list); }

void k32ScanSetChooser(K32SCANCHOOSEPROC chooser) { State().chooser = chooser; }

BOOL k32ScanSelectSource() {
  ScanState& s = State();
  const std::vector<K32SCANSOURCE> all = Sources();
  if (s.chooser && !all.empty()) {
    const int i = s.chooser(all.data(), static_cast<int>(all.size()), s.source.c_str());
    if (i >= 0 && i < static_cast<int>(all.size())) return k32ScanSetSource(all[i].name, all[i].type, 0);
  } else if (s.source.empty() && !all.empty()) {
    return k32ScanSetSource(all[0].name, all[0].type, 0);
  }
  return s.source.empty() ? FALSE : TRUE;
}

BOOL k32ScanGetSource(char* name, BYTE type) {
  const ScanState& s = State();
  if (!name || s.source.empty() || s.sourceType != type) return FALSE;
  std::memset(name, 0, K32SCAN_NAME_CHARS + 1);
  std::strncpy(name, s.source.c_str(), K32SCAN_NAME_CHARS);
  return TRUE;
}

BOOL k32ScanCloseSource() { return TRUE; }

BOOL k32ScanSetOption(const char* name, const char* value) {
  if (!name || !value || State().source.empty()) return FALSE;
  State().options[name] = value;
  return TRUE;
}

BOOL k32ScanAcquire(int) {
  ScanState& s = State();
  if (!EnsureSane()) return FALSE;
  if (s.source.empty() && !k32ScanSelectSource()) return FALSE;
  const SignalDispositions keep;  // restored after the device is closed
  Device device(s.source);
  if (!device.Get()) return FALSE;
  for (const auto& [name, value] : s.options) ApplyOption(device.Get(), name, value);
  if (s.init.onActivate) s.init.onActivate();
  DWORD type = 0;
  HBUF32 page = ReadPage(device.Get(), s.sixteenBit, &type);
  const int dpi = ResolutionOf(device.Get());
  BOOL ok = page != nullptr;
  if (page) {
    if (s.init.onImage) s.init.onImage(page, nullptr, dpi, type);
    else buf32Free(page);
  }
  if (s.init.onDone) s.init.onDone();
  return ok;
}

BOOL k32ScanMessageFilter(void*) { return FALSE; }

BOOL k32ScanGetOptions(std::vector<K32SCANOPTION>* options) {
  ScanState& s = State();
  if (!options || s.source.empty() || !EnsureSane()) return FALSE;
  options->clear();
  Device device(s.source);
  if (!device.Get()) return FALSE;
  for (const auto& [name, value] : s.options) ApplyOption(device.Get(), name, value);
  SANE_Int count = 0;
  if (sane_control_option(device.Get(), 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return FALSE;
  for (SANE_Int i = 1; i < count; ++i) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(device.Get(), i);
    if (!d || !d->name || !*d->name || !SANE_OPTION_IS_SETTABLE(d->cap) || !SANE_OPTION_IS_ACTIVE(d->cap)) continue;
    if (d->type != SANE_TYPE_STRING && d->size != static_cast<SANE_Int>(sizeof(SANE_Word))) continue;
    K32SCANOPTION o;
    o.name = d->name;
    o.title = d->title ? d->title : d->name;
    if (d->type == SANE_TYPE_STRING) {
      std::vector<char> text(static_cast<size_t>(std::max<SANE_Int>(d->size, 1)) + 1, 0);
      if (sane_control_option(device.Get(), i, SANE_ACTION_GET_VALUE, text.data(), nullptr) != SANE_STATUS_GOOD) continue;
      o.value = text.data();
      if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST)
        for (const SANE_String_Const* c = d->constraint.string_list; c && *c; ++c) o.choices.emplace_back(*c);
    } else if (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED || d->type == SANE_TYPE_BOOL) {
      SANE_Word v = 0;
      if (sane_control_option(device.Get(), i, SANE_ACTION_GET_VALUE, &v, nullptr) != SANE_STATUS_GOOD) continue;
      auto text = [d](SANE_Word w) {
        char buf[32];
        if (d->type == SANE_TYPE_FIXED) std::snprintf(buf, sizeof buf, "%g", SANE_UNFIX(w));
        else std::snprintf(buf, sizeof buf, "%d", w);
        return std::string(buf);
      };
      o.value = text(v);
      o.numeric = d->type != SANE_TYPE_BOOL;
      o.boolean = d->type == SANE_TYPE_BOOL;
      if (o.boolean) o.choices = {"0", "1"};
      if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list)
        for (SANE_Int k = 1; k <= d->constraint.word_list[0]; ++k) o.choices.push_back(text(d->constraint.word_list[k]));
    } else {
      continue;
    }
    options->push_back(std::move(o));
  }
  return TRUE;
}

}  // extern "C"
