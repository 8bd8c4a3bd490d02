// End-to-end picture tests of the picture engines: every numbered folder
// beside this file is one case. Its case.txt names the engine, the input
// picture, the options in key = value form (mapped here onto the engine's
// option block or settings), the expected picture and the tolerance; the
// engine's result is compared with the expected picture. The actual picture
// is written under the build's pictures/ folder for a look. With
// VMB_PICTURE_TESTS_WRITE=1 a case without an expected picture gets one
// written instead (README.md).
//
// Engines: "effect" (the effect engine, k32FeAction/k32FeActionEx),
// "adjust" (the Adjust Image tool replaying one recorded adjustment without
// a window, as the main window's batch does) and "raw" (camera RAW
// development through the options, as a file reader does).

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Retouchkit/AdjustCore.h"
#include "Retouchkit/BasicEditing.h"
#include "Retouchkit/EffectPanelsCore.h"
#include "Retouchkit/Tone.h"
#include "Retouchkit/Variations.h"
#include "adjtools/EditTools.h"
#include "k32Base/k32Base.h"
#include "k32Fe/k32Fe.h"
#include "k32RawAdjust/RawAdjustEngine.h"
#include "k32RawOption/RawFileReader.h"
#include "k32RawOption/RawOption.h"
#include "platform/ComAutomation.h"
#include "platform/LastError.h"
#include "testing/RawDng.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"

namespace fs = std::filesystem;

namespace {

// Each case becomes one parameterised test whose body, RunCase, drives everything: it reads the
// keys, loads the input and hands both to the runner that Engines() holds for the case's engine. A
// runner translates keys into its engine's own options, runs it and gives back a plain Picture, so
// the comparison does not depend on which engine ran. The Keys object is the state they share:
// taking a key marks it, and the runner rejects unmarked ones before the engine does its work, so
// RunCase has to take its own keys first. Faults in a case or a run travel as CaseError to the
// test body, which reports them under the case's name.
const fs::path kCasesDir = VMB_PICTURE_CASES;
const fs::path kOutputDir = VMB_PICTURE_OUTPUT;
constexpr char kCaseFile[] = "case.txt";
constexpr char kWriteVariable[] = "VMB_PICTURE_TESTS_WRITE";

// A fault of the case itself (a bad key or value) or of the engine's run.
struct CaseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Carriage return counts as blank here, so a file with CRLF line ends gives the same keys and
// values as one with plain LF. Text that is all blanks comes back empty.
std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The keys of a case file; each key the runner reads is marked, so a key
// that nothing reads (a typing error) fails the case.
class Keys {
 public:
  static Keys Read(const fs::path& file) {
    if (!fs::is_regular_file(file)) throw CaseError("no " + file.string());
    std::istringstream in(vmbtest::ReadFile(file));
    Keys keys;
    std::string line;
    // The count is stepped in the loop header, so blank and comment lines that are skipped still
    // count and the numbers in messages match an editor's.
    for (int number = 1; std::getline(in, line); ++number) {
      line = Trim(line);
      // A # starts a comment only as the first character of the trimmed line; further on it is
      // part of the value.
      if (line.empty() || line[0] == '#') continue;
      // The first equals sign splits the line, so a value may itself contain more of them.
      const auto eq = line.find('=');
      const std::string key = eq == std::string::npos ? "" : Trim(line.substr(0, eq));
      // This covers both a missing equals sign and an empty key. It has to come before the value
      // is cut out: with eq at npos, eq + 1 wraps to 0 and the whole line would be taken as the
      // value.
      if (key.empty())
        throw CaseError(file.filename().string() + " line " + std::to_string(number) + ": not key = value");
      // emplace keeps the first value and reports false for a repeated key, so a duplicate stops
      // the case instead of being dropped unnoticed. An empty value is stored as it is and left to
      // whoever reads the key.
      if (!keys.m_values.emplace(key, Trim(line.substr(eq + 1))).second)
        throw CaseError(file.filename().string() + " line " + std::to_string(number) + ": " + key + " given twice");
    }
    return keys;
  }

  // Only a key that is present gets marked; asking for an absent one gives nullopt and leaves the
  // default to the caller.
  std::optional<std::string> Take(const std::string& key) {
    auto it = m_values.find(key);
    if (it == m_values.end()) return std::nullopt;
    m_used.push_back(key);
    return it->second;
  }
  std::string Need(const std::string& key) {
    auto v = Take(key);
    if (!v) throw CaseError("the case names no " + key);
    return *v;
  }
  // Fails on a key that no step of the case read, naming the keys it knows.
  void CheckAllUsed(const std::string& known) const {
    // Whether a key is accepted depends on m_used alone; the known text only serves the message.
    // The map is sorted, so with several stray keys the alphabetically first is the one named.
    for (const auto& [key, value] : m_values)
      if (std::find(m_used.begin(), m_used.end(), key) == m_used.end())
        throw CaseError("unknown key '" + key + "' (this engine reads: " + known + ")");
  }

 private:
  std::map<std::string, std::string> m_values;
  std::vector<std::string> m_used;
};

// Whole numbers in decimal or 0x hexadecimal (colours are 0x00BBGGRR).
int32_t ParseInt(const std::string& key, const std::string& text) {
  // strtoll sets errno on overflow but does not clear it on success, so a value left by an earlier
  // call would otherwise fail a good number.
  errno = 0;
  char* end = nullptr;
  // Base 0 lets the prefix choose the base: 0x1F reads as 31, and a leading 0 means octal, so 010
  // reads as 8.
  const long long v = std::strtoll(text.c_str(), &end, 0);
  // The range joins those of int32_t and uint32_t, so both -5 and a full 32-bit pattern such as
  // 0xFFFFFFFF are accepted. The test on end refuses trailing text, as in 12px.
  if (text.empty() || *end != '\0' || errno != 0 || v < INT32_MIN || v > UINT32_MAX)
    throw CaseError(key + " = '" + text + "' is not a whole number");
  // Going through uint32_t keeps the low 32 bits: 0xFFFFFFFF is stored as -1 and -5 stays -5.
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}

// strtod also understands inf and nan and turns 1e999 into infinity; the finite check refuses all
// of these, so callers get an ordinary number.
double ParseDouble(const std::string& key, const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !std::isfinite(v)) throw CaseError(key + " = '" + text + "' is not a number");
  return v;
}

// Splits on white space, so empty text gives an empty list and no error; the caller has to check
// the count.
std::vector<int32_t> ParseInts(const std::string& key, const std::string& text) {
  std::istringstream in(text);
  std::vector<int32_t> values;
  for (std::string word; in >> word;) values.push_back(ParseInt(key, word));
  return values;
}

// ---- pictures and buffers ----

using vmbtest::Picture;

struct BufferDeleter {
  // unique_ptr calls its deleter only for a non-null pointer, so a Buffer may hold null, as for an
  // effect without a mask.
  void operator()(HBUF32__* b) const { buf32Free(b); }
};
using Buffer = std::unique_ptr<HBUF32__, BufferDeleter>;

// The depth follows from the channel count, 8 bits for grey and 24 for RGB. The returned Buffer
// owns the handle.
Buffer ToBuffer(const Picture& p) {
  HBUF32 b = nullptr;
  if (!buf32Alloc(&b, 8 * p.channels, p.width, p.height, BUF32_KIND_PLAIN, nullptr) ||
      !buf32MergeMem(b, 0, 0, p.pixels.data(), p.width, p.height)) {
    // No Buffer owns the handle yet, so when the allocation worked but the copy did not, it must
    // be freed by hand before the throw.
    if (b) buf32Free(b);
    throw CaseError("no buffer for the input picture");
  }
  return Buffer(b);
}

// Copies the pixels out and leaves the handle with the caller, who still has to free it. The bytes
// per pixel become the channel count, which is why other depths than 1 and 3 are refused.
Picture FromBuffer(HBUF32 b) {
  Picture p;
  int bytes = 0;
  if (!b || !buf32GetWHU(b, &p.width, &p.height, &bytes) || (bytes != 1 && bytes != 3))
    throw CaseError("the engine's result is no 8-bit grey or 24-bit colour buffer");
  p.channels = bytes;
  p.pixels.resize(size_t(p.width) * size_t(p.height) * size_t(bytes));
  if (!buf32GetMem(b, 0, 0, p.width, p.height, p.pixels.data())) throw CaseError("the result's pixels cannot be read");
  return p;
}

Picture ToGrey(const Picture& p) {
  if (p.channels == 1) return p;
  Picture g{p.width, p.height, 1, std::vector<uint8_t>(size_t(p.width) * size_t(p.height))};
  for (size_t i = 0; i < g.pixels.size(); ++i) {
    const uint8_t* c = &p.pixels[i * size_t(p.channels)];
    // The weights add up to 1000 and the 500 rounds to nearest, so white stays 255 and pure red
    // gives (76245 + 500) / 1000 = 76. A fourth channel would not enter the sum.
    g.pixels[i] = uint8_t((c[0] * 299 + c[1] * 587 + c[2] * 114 + 500) / 1000);
  }
  return g;
}

// A PNG file as 8-bit grey or RGB pixels, whatever its own form (a palette,
// 16 bits, alpha laid over black), so a picture saved by another program
// reads too.
Picture ReadPng(const fs::path& file) {
  const std::string bytes = vmbtest::ReadFile(file);
  png_image image{};
  // libpng's simplified reader expects a zeroed struct with its version set before the first call.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    throw CaseError(file.string() + " is no PNG picture");
  // The file's own colour flag decides between one channel and three, so a grey expected picture
  // can match a grey result. The format must be set before the buffer is sized, because
  // PNG_IMAGE_SIZE is worked out from it.
  const bool grey = !(image.format & PNG_FORMAT_FLAG_COLOR);
  image.format = grey ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
  Picture p{int(image.width), int(image.height), grey ? 1 : 3, std::vector<uint8_t>(PNG_IMAGE_SIZE(image))};
  // With no background colour given, libpng lays transparent pixels over what the output buffer
  // already holds. The vector starts as zeros, and that is the black under the alpha. A stride of
  // 0 means tightly packed rows, as Picture::Row expects.
  if (!png_image_finish_read(&image, nullptr, p.pixels.data(), 0, nullptr)) {
    // This releases the decoder's state but not the message, which is stored in the struct itself
    // and can still be quoted below.
    png_image_free(&image);
    throw CaseError(file.string() + " cannot be decoded: " + image.message);
  }
  return p;
}

// A centred disc, soft at its rim (255 selected).
Picture DiscMask(int w, int h) {
  Picture m{w, h, 1, std::vector<uint8_t>(size_t(w) * size_t(h))};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The signed distance to the rim in pixels, negative inside; the radius is a third of the
      // shorter side, about 21.3 for a 96 x 64 picture.
      const double d = std::hypot(x - w / 2.0, y - h / 2.0) - std::min(w, h) / 3.0;
      // The rim itself gets 128 and each pixel of distance changes that by 32, so the soft edge
      // runs from full 255 about 4 pixels inside to 0 at 4 pixels outside.
      m.Row(y)[x] = uint8_t(std::clamp(128.0 - d * 32.0, 0.0, 255.0));
    }
  return m;
}

// ---- inputs ----

// A picture file of inputs/, or a file a generator made for the case.
struct Input {
  fs::path file;
  // Filled only for a .png file of inputs/. For other inputs it stays empty and the runner has to
  // work from the path, as RunRaw does.
  std::optional<Picture> picture;
};

// A camera RAW file of a colour chart: six patches over a grey ramp.
fs::path RawChart(const fs::path& dir) {
  rawtest::DngSpec spec;
  spec.width = 96;
  spec.height = 64;
  spec.scene = [](float u, float v, float rgb[3]) {
    static const float kPatches[6][3] = {{0.70f, 0.20f, 0.15f}, {0.20f, 0.60f, 0.20f}, {0.15f, 0.25f, 0.70f},
                                         {0.80f, 0.75f, 0.20f}, {0.65f, 0.30f, 0.60f}, {0.25f, 0.65f, 0.70f}};
    // The lowest quarter, rows 48 to 63 of 64, is the ramp, which rises from 0.05 at the left to
    // just under 0.95 at the right.
    if (v >= 0.75f) {
      rgb[0] = rgb[1] = rgb[2] = 0.05f + 0.9f * u;
      return;
    }
    // The rest is two rows of three patches, split at 0.375, half of the 0.75 they share. Pixel
    // (40, 30) has u = 0.417 and v = 0.469, so column 1 plus 3 picks patch 4. The min keeps u = 1
    // within the last column.
    const float* c = kPatches[std::min(2, int(u * 3)) + (v < 0.375f ? 0 : 3)];
    std::copy(c, c + 3, rgb);
  };
  const fs::path file = dir / "raw-chart-96x64.dng";
  if (!rawtest::WriteDng(file, spec)) throw CaseError("the RAW chart could not be written");
  return file;
}

// Keyed by the part of the input name after "generated:". A generator writes its file into the
// folder it is given and returns the path; an entry added here is also listed in LoadInput's error
// message.
const std::map<std::string, std::function<fs::path(const fs::path&)>>& Generators() {
  static const std::map<std::string, std::function<fs::path(const fs::path&)>> table = {
      {"raw-chart-96x64", RawChart},
  };
  return table;
}

Input LoadInput(const std::string& name) {
  const std::string kGenerated = "generated:";
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  if (name.rfind(kGenerated, 0) == 0) {
    const auto it = Generators().find(name.substr(kGenerated.size()));
    if (it == Generators().end()) {
      std::string known;
      for (const auto& [n, g] : Generators()) known += (known.empty() ? "" : ", ") + kGenerated + n;
      throw CaseError("no generator for input '" + name + "' (known: " + known + ")");
    }
    // The file goes into a fresh scratch folder of the test's private world, so it disappears with
    // that world and cannot clash with another case's input.
    return {it->second(vmbtest::MakeScratchDir("input")), std::nullopt};
  }
  // A file of inputs/, never one outside it.
  const fs::path relative = fs::path(name).lexically_normal();
  // Normalising first folds inner steps, so sub/../a.png passes as a.png while sub/../../a.png
  // becomes ../a.png and is refused by its first part. The empty check must stay in front, as an
  // empty path has no first part to look at.
  if (relative.empty() || relative.is_absolute() || *relative.begin() == "..")
    throw CaseError("input '" + name + "' is not a file of " + (kCasesDir / "inputs").string());
  Input in{kCasesDir / "inputs" / relative, std::nullopt};
  if (!fs::is_regular_file(in.file)) throw CaseError("no input " + in.file.string());
  // The comparison is exact, so a file with another extension keeps its path only and the effect
  // and adjust engines then refuse it.
  if (in.file.extension() == ".png") in.picture = ReadPng(in.file);
  return in;
}

// The reference points into the Input, which must outlive its use; RunCase keeps the Input alive
// for the whole run.
const Picture& NeedPicture(const Input& in) {
  if (!in.picture) throw CaseError("this engine takes a PNG picture as input, not " + in.file.filename().string());
  return *in.picture;
}

// ---- the effect engine ----

struct EffectField {
  // The key in the case file; offset is in bytes from the start of the effect's block.
  const char* name;
  int offset;
  // How many consecutive 32-bit numbers the key takes. All of them must be given: a kernel with
  // fewer than K32FE_KERNEL_CELLS numbers fails the case.
  int count = 1;
};
struct EffectRow {
  const char* name;
  int index;
  std::vector<EffectField> fields;
};

// Each effect's name in case files and the fields of its block (k32Fe.h),
// every one a 32-bit number at its offset. Warping is left out: the engine
// takes its grid from the dialog, never from a stored block.
const std::vector<EffectRow>& EffectTable() {
  // A field without a count takes one number. A row with an empty field list accepts no options
  // beyond effect, picture and mask. The offsets must agree with the engine's block layout;
  // RunEffect can only check that a field ends within the block.
  static const std::vector<EffectRow> table = {
      {"add-noise", K32FE_ADD_NOISE, {{"tag", 0}, {"distribution", 4}, {"variance", 8}, {"monochromatic", 12}}},
      {"average", K32FE_AVERAGE, {{"size", 0}}},
      {"blur", K32FE_BLUR, {{"level", 0}}},
      {"cool", K32FE_COOL, {{"color", 0}, {"level", 4}}},
      {"custom-filter", K32FE_CUSTOM_FILTER,
       {{"divisor", 0}, {"offset", 4}, {"invert", 8}, {"symmetry", 12}, {"kernel", 16, K32FE_KERNEL_CELLS}}},
      {"despeckle", K32FE_DESPECKLE, {}},
      {"emphasize-edges", K32FE_EMPHASIZE_EDGE, {{"level", 0}}},
      {"emboss", K32FE_EMBOSS, {{"direction", 0}, {"depth", 4}, {"color", 8}}},
      {"facet", K32FE_FACET, {{"tag", 0}, {"size", 4}, {"shift", 8}, {"seed", 12}}},
      {"fat", K32FE_FAT, {{"carried", 0}, {"level", 4}}},
      {"find-edges", K32FE_FIND_EDGE, {}},
      {"gaussian-blur", K32FE_GAUSSIAN_BLUR, {{"tag", 0}, {"radius", 4}, {"expand", 8}, {"carried", 12}}},
      {"mosaic", K32FE_MOSAIC, {{"width", 0}, {"height", 4}, {"square", 8}}},
      {"motion-blur", K32FE_MOTION_BLUR, {{"offset", 0}, {"angle", 4}, {"kind", 8}, {"expand", 12}}},
      {"pinch", K32FE_PINCH, {{"power", 0}, {"carried", 4}}},
      {"punch", K32FE_PUNCH, {{"power", 0}, {"carried", 4}}},
      {"puzzle", K32FE_PUZZLE, {{"tag", 0}, {"size", 4}, {"background", 8}, {"seed", 12}}},
      {"ripple", K32FE_RIPPLE, {{"amplitude", 0}, {"frequency", 4}, {"direction", 8}}},
      {"sharpen", K32FE_SHARPEN, {{"tag", 0}, {"level", 4}, {"noise_reduction", 8}, {"noise_level", 12}}},
      {"sphere", K32FE_SPHERE, {{"light", 0}}},
      {"thin", K32FE_THIN, {{"carried", 0}, {"level", 4}}},
      {"tile", K32FE_TILE, {{"tag", 0}, {"size", 4}, {"shift", 8}, {"background", 12}, {"seed", 16}}},
      {"custom-mapper", K32FE_CUSTOM_MAPPER, {{"size", 0}, {"show_points", 4}, {"points", 8}}},
      {"watercolor", K32FE_WATERCOLOR, {{"stroke", 0}, {"moisture", 4}}},
      {"whirlpool", K32FE_WHIRLPOOL, {{"degrees", 0}, {"direction", 4}}},
      {"blast", K32FE_BLAST, {{"tag", 0}, {"carried", 4}, {"direction", 8}, {"offset", 12}, {"seed", 16}}},
      {"stagger", K32FE_STAGGER, {{"tag", 0}, {"carried", 4}, {"direction", 8}, {"offset", 12}, {"seed", 16}}},
      {"windy", K32FE_WINDY, {{"tag", 0}, {"carried", 4}, {"direction", 8}, {"offset", 12}, {"seed", 16}}},
      {"warm", K32FE_WARM, {{"color", 0}, {"level", 4}}},
      {"ntsc", K32FE_NTSC, {}},
      {"remove-moire", K32FE_REMOVE_MOIRE, {}},
      {"pal", K32FE_PAL, {}},
      {"unsharp-mask", K32FE_UNSHARP, {{"tag", 0}, {"radius", 4}, {"amount", 8}, {"threshold", 12}}},
      {"two-color", K32FE_TWO_COLOR,
       {{"size", 0}, {"color1", 4}, {"level1", 8}, {"color2", 12}, {"level2", 16}, {"two_color", 20},
        {"original_color", 24}, {"yellow_filter", 28}, {"yellow_filter_value", 32}, {"preset", 36}}},
      {"monochrome", K32FE_MONOCHROME, {}},
  };
  return table;
}

Picture RunEffect(Keys& keys, const Input& input) {
  const std::string name = keys.Need("effect");
  const auto& table = EffectTable();
  const auto row = std::find_if(table.begin(), table.end(), [&](const EffectRow& r) { return name == r.name; });
  if (row == table.end()) {
    std::string known;
    for (const auto& r : table) known += (known.empty() ? "" : ", ") + std::string(r.name);
    throw CaseError("no effect '" + name + "' (known: " + known + ")");
  }
  int size = 0, typeMask = 0, actionParam = 0, flags = 0;
  // The first call asks for the block's size alone. The second, once the block is allocated, fills
  // in the defaults and fetches the type mask, the action parameter and the flags.
  if (!k32FeGetInfo(row->index, &size, nullptr, nullptr, nullptr, nullptr) || size <= 0)
    throw CaseError("k32FeGetInfo knows no effect " + std::to_string(row->index));
  // The effect's defaults, then the fields the case names.
  std::vector<uint8_t> block(size_t(size), 0);
  k32FeGetInfo(row->index, &size, block.data(), &typeMask, &actionParam, &flags);
  std::string known = "effect, picture, mask";
  for (const EffectField& f : row->fields) {
    // The name is added whether or not the case sets it, so the message about an unknown key lists
    // every field of this effect.
    known += std::string(", ") + f.name;
    const auto text = keys.Take(f.name);
    if (!text) continue;
    const auto values = ParseInts(f.name, *text);
    if (int(values.size()) != f.count)
      throw CaseError(std::string(f.name) + " takes " + std::to_string(f.count) + " number(s), not " +
                      std::to_string(values.size()));
    // Checked before the copy, which would otherwise write past the vector: a single number at
    // offset 16 needs a block of at least 20 bytes.
    if (f.offset + 4 * f.count > size) throw CaseError(std::string(f.name) + " lies outside the effect's block");
    std::memcpy(block.data() + f.offset, values.data(), 4 * values.size());
  }

  const std::string kind = keys.Take("picture").value_or("colour");
  if (kind != "colour" && kind != "grey") throw CaseError("picture = " + kind + ": colour or grey");
  const Picture source = kind == "grey" ? ToGrey(NeedPicture(input)) : NeedPicture(input);
  const int type = kind == "grey" ? int(IMGTYPE_GREY8) : int(IMGTYPE_RGB24);
  // typeMask has one bit for each pixel type the effect accepts, so a case asking for an
  // unsupported type fails here with a clear message and never reaches the engine.
  if (!(typeMask & type)) throw CaseError("effect " + name + " takes no " + kind + " picture");
  const std::string maskName = keys.Take("mask").value_or("none");
  if (maskName != "none" && maskName != "disc") throw CaseError("mask = " + maskName + ": none or disc");
  // The last key has been taken by now; calling this any earlier would report picture or mask as
  // unknown.
  keys.CheckAllUsed(known);

  Buffer image = ToBuffer(source);
  Buffer mask = maskName == "disc" ? ToBuffer(DiscMask(source.width, source.height)) : nullptr;
  void* result = nullptr;
  void* resultMask = nullptr;
  // The effect's own flags choose the entry point. Only the extended one can hand back a mask, so
  // resultMask stays null on the other path.
  const int ok = (flags & K32FE_FLAG_ACTION_EX)
                     ? k32FeActionEx(row->index, actionParam, block.data(), type, image.get(), mask.get(), &result,
                                     &resultMask, nullptr, nullptr, nullptr)
                     : k32FeAction(row->index, actionParam, block.data(), type, image.get(), mask.get(), &result,
                                   nullptr);
  // Both results get an owner before the outcome is checked, so they are freed even when the next
  // line throws.
  Buffer out(static_cast<HBUF32>(result));
  Buffer outMask(static_cast<HBUF32>(resultMask));
  if (!ok || !out) throw CaseError("the effect engine refused " + name + " (error " + std::to_string(GetLastError()) + ")");
  return FromBuffer(out.get());
}

// ---- Adjust Image ----

// The tool's component. Each case runs in a private world of its own, whose
// registry knows no component yet: the tools are registered for every case
// (a replay skips a record whose tool cannot be made).
struct ToolDeleter {
  // The tool is reference counted, so it is given back through Release and must not be deleted.
  void operator()(retouch::IBasicEditing* t) const { t->Release(); }
};
std::unique_ptr<retouch::IBasicEditing, ToolDeleter> MakeAdjustTool() {
  // The static makes CoInitialize run once, on the first call, however many cases follow. The
  // comma drops its result and yields true.
  static const bool comReady = (CoInitialize(nullptr), true);
  (void)comReady;
  void* out = nullptr;
  // The conditions run from left to right: both sets of tools have to be registered before the
  // component can be looked up by its ProgID.
  if (RegisterEditToolsIfMissing() != S_OK || RegisterAdjustToolsIfMissing() != S_OK ||
      platform::CoCreateInstanceByProgID(retouch::kBasicEditingProgId, nullptr, IAdjustTool::Iid(), &out) != S_OK ||
      !out)
    throw CaseError("the Adjust Image tool could not be made (modules of the program folder)");
  return std::unique_ptr<retouch::IBasicEditing, ToolDeleter>(static_cast<retouch::IBasicEditing*>(out));
}

// Copies a panel's values to the front of the record's fixed-size state; the bytes behind them
// keep what HistoryRecord starts with. A state too large for the record fails to compile.
template <size_t N>
retouch::HistoryRecord Record(int tab, const std::array<uint8_t, N>& state) {
  static_assert(N <= retouch::kHistoryStateSize);
  retouch::HistoryRecord r;
  r.tab = tab;
  std::memcpy(r.state.data(), state.data(), N);
  return r;
}

// One recorded adjustment: the tab and the values its panel records.
retouch::HistoryRecord AdjustRecord(Keys& keys, std::string* known) {
  const std::string tab = keys.Need("tab");
  // Reads an optional whole number and adds its key to the known list even when absent, so that
  // list always belongs to the chosen tab.
  const auto number = [&](const char* key, int32_t fallback) {
    *known += std::string(", ") + key;
    const auto text = keys.Take(key);
    return text ? ParseInt(key, *text) : fallback;
  };
  if (tab == "brightness-contrast") {
    retouch::BrightContrast v;
    v.autoAdjust = number("auto", 0);
    v.brightness = number("brightness", 0);
    v.contrast = number("contrast", 0);
    v.option = number("option", 0);
    return Record(retouch::kTabBrightness, retouch::BrightContrastState(v));
  }
  if (tab == "colour-balance") {
    retouch::Levels l;
    // The fallback is the struct's own starting value, so a channel the case leaves out stays as
    // Levels sets it.
    l.red = number("red", l.red);
    l.green = number("green", l.green);
    l.blue = number("blue", l.blue);
    return Record(retouch::kTabColourBalance, retouch::ColourBalanceState(l));
  }
  if (tab == "hue-saturation") {
    retouch::HueSat h;
    h.hue = number("hue", 0);
    h.saturation = number("saturation", 0);
    h.level = number("level", 0);
    return Record(retouch::kTabHueSat, retouch::HueSatState(h));
  }
  if (tab == "tone") {
    // Channel 0 is all colours; red_, green_ and blue_ name the others.
    retouch::ToneLevels t;
    // The prefix and the field name form the key: red_midtone sets the midtone of channel 1, while
    // plain midtone sets channel 0. The order of the prefixes is the order of the channels.
    const char* prefixes[retouch::kToneChannels] = {"", "red_", "green_", "blue_"};
    for (int c = 0; c < retouch::kToneChannels; ++c) {
      const std::string p = prefixes[c];
      t.highlight[size_t(c)] = number((p + "highlight").c_str(), t.highlight[size_t(c)]);
      t.midtone[size_t(c)] = number((p + "midtone").c_str(), t.midtone[size_t(c)]);
      t.shadow[size_t(c)] = number((p + "shadow").c_str(), t.shadow[size_t(c)]);
    }
    return Record(retouch::kTabTone, retouch::TonePayload(t));
  }
  if (tab == "focus") return Record(retouch::kTabFocus, retouch::FocusState(number("value", 0)));
  if (tab == "rotate") {
    *known += ", angle";
    // The angle may have a fraction, so it is read as a double instead of through number, and its
    // name is added to the known list by hand.
    const auto angle = keys.Take("angle");
    const int32_t mode = number("mode", 0);
    const auto block = retouch::RotateBlock(mode, angle ? ParseDouble("angle", *angle) : 0.0,
                                            uint32_t(number("fill", 0xFFFFFF)));
    std::array<uint8_t, retouch::kRotateStateSize> state{};
    // The history keeps only part of the rotate block, the kRotateStateSize bytes from offset 264,
    // so that slice is cut out here.
    std::memcpy(state.data(), block.data() + 264, state.size());
    return Record(retouch::kTabRotate, state);
  }
  throw CaseError("no tab '" + tab + "' (known: brightness-contrast, colour-balance, hue-saturation, tone, focus, rotate)");
}

Picture RunAdjust(Keys& keys, const Input& input) {
  std::string known = "tab";
  const retouch::HistoryRecord record = AdjustRecord(keys, &known);
  keys.CheckAllUsed(known);
  const Picture& source = NeedPicture(input);
  if (source.channels != 3) throw CaseError("Adjust Image takes a colour picture");
  const auto tool = MakeAdjustTool();
  // The history of a confirmed dialog, replayed without a window.
  if (!retouch::SaveHistory(retouch::HistoryPath(), {record}, record.tab))
    throw CaseError("the history file could not be written");
  Buffer image = ToBuffer(source);
  HBUF32 result = nullptr;
  // The adjustment is not an argument: it reaches the tool through the history file saved above,
  // so saving must come first. Only an answer of 1 together with a result buffer counts as
  // success.
  const LONG done = tool->DoWizardEx(image.get(), nullptr, &result, nullptr, 0);
  Buffer out(result);
  if (done != 1 || !out) throw CaseError("the Adjust Image replay failed (answer " + std::to_string(done) + ")");
  return FromBuffer(out.get());
}

// ---- RAW development ----

Picture RunRaw(Keys& keys, const Input& input) {
  _RAW_OPTION o{};
  GetDefaultRawOption(&o);
  struct IntField {
    const char* name;
    int32_t* field;
  };
  // The pointers lead into o, so a key that is present overwrites the default fetched above and an
  // absent one leaves it alone.
  const IntField fields[] = {
      {"temperature", &o.temperature}, {"tint", &o.tint},
      {"brightness", &o.brightness},   {"saturation", &o.saturation},
      {"shadow", &o.shadow},           {"sharpness", &o.sharpness},
      {"luminance_noise", &o.luminanceNoise}, {"color_noise", &o.colorNoise},
      {"rotation", &o.rotation},       {"half_size", &o.halfSize},
      {"quick_interpolate", &o.quickInterpolate},
  };
  std::string known = "white_balance, exposure";
  for (const IntField& f : fields) {
    known += std::string(", ") + f.name;
    if (auto text = keys.Take(f.name)) *f.field = ParseInt(f.name, *text);
  }
  static const char* const kBalances[] = {"as-shot", "auto",        "daylight", "cloudy", "shade",
                                          "tungsten", "fluorescent", "flash",    "custom"};
  // The position in the list is the number stored in the option, so the names must keep the order
  // of the white balance constants. This check catches a wrong count but not a wrong order.
  static_assert(std::size(kBalances) == kWbCustom + 1);
  if (auto text = keys.Take("white_balance")) {
    const auto it = std::find(std::begin(kBalances), std::end(kBalances), *text);
    if (it == std::end(kBalances))
      throw CaseError("white_balance = " + *text + ": as-shot, auto, daylight, cloudy, shade, tungsten, "
                      "fluorescent, flash or custom");
    // For example, daylight is the third name and is stored as 2.
    o.whiteBalance = int32_t(it - std::begin(kBalances));
  }
  if (auto text = keys.Take("exposure")) o.exposure = float(ParseDouble("exposure", *text));
  keys.CheckAllUsed(known);
  // Set by the runner and not offered as a key, since FromBuffer accepts only 8-bit grey and
  // 24-bit colour.
  o.colorType = kRawColor24;
  // Starts at -1 so that the failure message has a defined value even if the reader does not set a
  // status.
  int status = -1;
  Buffer out(ReadRawFileToBuffer(input.file.c_str(), &o, FALSE, nullptr, nullptr, &status));
  if (!out) throw CaseError("the RAW development failed (status " + std::to_string(status) + ")");
  return FromBuffer(out.get());
}

// ---- cases ----

using EngineRun = Picture (*)(Keys&, const Input&);
// A new engine needs a runner with this signature and a row here; the list of engines in RunCase's
// error message is separate text and has to be extended as well.
const std::map<std::string, EngineRun>& Engines() {
  static const std::map<std::string, EngineRun> table = {
      {"effect", RunEffect}, {"adjust", RunAdjust}, {"raw", RunRaw}};
  return table;
}

// The case folders: names that start with a number, in name order.
std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  // With an error code, a folder that cannot be opened gives an empty list instead of an
  // exception. The list is made while the tests are being registered, when no test body is there
  // to catch one.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(kCasesDir, ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory() && !name.empty() && std::isdigit(static_cast<unsigned char>(name[0])))
      names.push_back(name);
  }
  // Directory order is unspecified, so sorting keeps the test order stable. It compares text, not
  // numbers: 10-x comes before 2-x unless the numbers are padded with zeros.
  std::sort(names.begin(), names.end());
  return names;
}

struct Comparison {
  int maxDifference = 0;
  int atX = 0, atY = 0, atChannel = 0;
  // Infinity stands for identical pictures and passes any min_psnr.
  double psnr = INFINITY;
};

// Both pictures must have the same size and channel count, which RunCase checks first; the loops
// take their bounds from actual and index expected with them.
Comparison Compare(const Picture& actual, const Picture& expected) {
  Comparison c;
  double squares = 0;
  for (int y = 0; y < actual.height; ++y)
    for (int x = 0; x < actual.width * actual.channels; ++x) {
      const int d = std::abs(int(actual.Row(y)[x]) - int(expected.Row(y)[x]));
      squares += double(d) * d;
      // The strict comparison keeps the first of several equal maxima in reading order. x counts
      // channel values, not pixels: in a colour picture x = 7 is pixel 2, channel 1, which is
      // green.
      if (d > c.maxDifference) {
        c.maxDifference = d;
        c.atX = x / actual.channels;
        c.atY = y;
        c.atChannel = x % actual.channels;
      }
    }
  const double mse = squares / double(actual.pixels.size());
  // Skipped at zero error to avoid dividing by zero. A mean squared error of 1 gives about 48.1
  // dB.
  if (mse > 0) c.psnr = 10 * std::log10(255.0 * 255.0 / mse);
  return c;
}

// Each channel's difference times eight, for a look at where a case failed.
Picture DifferencePicture(const Picture& actual, const Picture& expected) {
  // The copy supplies size and channels, and each value is then replaced. A difference of 10 shows
  // as 80, and from 32 on it is capped at 255.
  Picture d = actual;
  for (size_t i = 0; i < d.pixels.size(); ++i)
    d.pixels[i] = uint8_t(std::min(255, 8 * std::abs(int(actual.pixels[i]) - int(expected.pixels[i]))));
  return d;
}

class PictureCase : public ::testing::TestWithParam<std::string> {};

// Returns void because the FAIL and GTEST_SKIP macros return from the function they stand in.
void RunCase(const std::string& name) {
  const fs::path dir = kCasesDir / name;
  Keys keys = Keys::Read(dir / kCaseFile);
  const std::string engine = keys.Need("engine");
  const auto run = Engines().find(engine);
  if (run == Engines().end()) throw CaseError("no engine '" + engine + "' (known: effect, adjust, raw)");
  const std::string expectedName = keys.Take("expected").value_or("expected.png");
  const auto maxText = keys.Take("max_difference");
  const auto psnrText = keys.Take("min_psnr");
  // Without max_difference the pictures must match exactly. min_psnr is a further condition, not a
  // replacement: a case meant to be judged by PSNR has to raise max_difference too.
  const int maxDifference = maxText ? ParseInt("max_difference", *maxText) : 0;
  const std::optional<double> minPsnr = psnrText ? std::optional(ParseDouble("min_psnr", *psnrText)) : std::nullopt;
  const Input input = LoadInput(keys.Need("input"));
  const Picture actual = run->second(keys, input);

  const fs::path outDir = kOutputDir / name;
  fs::create_directories(outDir);
  const fs::path actualFile = outDir / "actual.png";
  // Written before any comparison, so the picture is there to look at even when the expected one
  // is missing or has another size.
  vmbtest::WriteFile(actualFile, vmbtest::EncodePng(actual));

  const fs::path expectedFile = dir / expectedName;
  if (!fs::exists(expectedFile)) {
    const char* write = std::getenv(kWriteVariable);
    if (write && std::string(write) == "1") {
      vmbtest::WriteFile(expectedFile, vmbtest::EncodePng(actual));
      // Reported as skipped and not as passed, because the result has been compared with nothing
      // yet.
      GTEST_SKIP() << name << ": wrote " << expectedFile << "; look at it before committing it";
    }
    FAIL() << name << ": no expected picture " << expectedFile << " (run once with " << kWriteVariable
           << "=1 to write it from " << actualFile << ")";
  }
  const Picture expected = ReadPng(expectedFile);
  if (expected.width != actual.width || expected.height != actual.height || expected.channels != actual.channels)
    FAIL() << name << ": the result is " << actual.width << " x " << actual.height << " with " << actual.channels
           << " channel(s), the expected picture " << expected.width << " x " << expected.height << " with "
           << expected.channels << "; actual picture: " << actualFile;
  const Comparison c = Compare(actual, expected);
  const bool overMax = c.maxDifference > maxDifference;
  // A PSNR equal to the limit passes, just as a difference equal to max_difference does.
  const bool underPsnr = minPsnr && c.psnr < *minPsnr;
  if (overMax || underPsnr) {
    const fs::path differenceFile = outDir / "difference.png";
    vmbtest::WriteFile(differenceFile, vmbtest::EncodePng(DifferencePicture(actual, expected)));
    // The first index is whether the picture has three channels, the second the channel, so a grey
    // picture uses only the first name of its row.
    static const char* const kChannels[2][3] = {{"grey", "", ""}, {"red", "green", "blue"}};
    std::ostringstream why;
    why << std::fixed << std::setprecision(2) << name << ":";
    if (overMax)
      why << " max channel difference " << c.maxDifference << " (at x " << c.atX << ", y " << c.atY << ", "
          << kChannels[actual.channels == 3][c.atChannel] << ") is over the case's max_difference "
          << maxDifference << " by " << c.maxDifference - maxDifference << ";";
    if (underPsnr)
      why << " PSNR " << c.psnr << " dB is below the case's min_psnr " << *minPsnr << " by " << *minPsnr - c.psnr
          << " dB;";
    why << " actual picture: " << actualFile << ", differences x8: " << differenceFile;
    ADD_FAILURE() << why.str();
  }
}

TEST_P(PictureCase, MatchesItsExpectedPicture) {
  // Catches CaseError as well as errors from the file system and the standard library, so that one
  // broken case fails under its own name and the others still run.
  try {
    RunCase(GetParam());
  } catch (const std::exception& e) {
    FAIL() << GetParam() << ": " << e.what();
  }
}

// GoogleTest accepts only letters, digits and underscores in parameter names, so 01-add-noise
// becomes 01_add_noise. Names must also stay unique, so two folders may not differ in punctuation
// alone.
std::string ParamName(const ::testing::TestParamInfo<std::string>& info) {
  std::string s = info.param;
  for (char& c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return s;
}

INSTANTIATE_TEST_SUITE_P(Pictures, PictureCase, ::testing::ValuesIn(CaseNames()), ParamName);
// Without this, GoogleTest would report a failure when CaseNames() finds no case folder and the
// suite has no instances.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PictureCase);

}  // namespace
