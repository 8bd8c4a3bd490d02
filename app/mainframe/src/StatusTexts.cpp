/*
 * Turns item facts, totals and durations into the numbers and texts of a status display. ItemOf
 * reduces browser facts to a StatusItem, and Summarise adds such items up. DurationText sends its
 * templates through FormatTemplate, which rebuilds each conversion in a checked form and lets
 * FormatOne print one argument with it. No state is kept between calls, so results depend on the
 * arguments alone.
 */
#include "mainframe/StatusTexts.h"

#include <cstdio>
#include <cstring>

#include "browser/BrowserItem.h"
#include "browser/ItemFacts.h"

namespace status {
namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The spec arrives as '%' with flags, width and precision but no conversion letter. The letter is
// added here, next to the value it has to match, so a template cannot make snprintf read an
// argument of another type. A missing argument gives an empty text.
std::string FormatOne(const std::string& spec, char conv, const FormatArg* arg) {
  if (!arg) return {};
  char buf[1100];  // widths and precisions stay below 1000
  std::string fmt = spec;
  if (conv == 's') {
    std::string s;
    if (const auto* str = std::get_if<std::string>(arg)) s = *str;
    else if (const auto* i = std::get_if<int64_t>(arg)) s = std::to_string(*i);
    else s = std::to_string(std::get<double>(*arg));
    // Width and precision of %s apply to the whole text, however long.
    fmt += 's';
    // The first call only measures. The second needs one byte more for the closing zero, which the
    // resize then drops.
    const int n = std::snprintf(nullptr, 0, fmt.c_str(), s.c_str());
    if (n < 0) return s;
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), fmt.c_str(), s.c_str());
    out.resize(static_cast<size_t>(n));
    return CutUtf8(out, out.size());
  }
  if (conv == 'f' || conv == 'g' || conv == 'e') {
    // A text argument matches neither branch and prints as 0.
    double v = 0;
    if (const auto* d = std::get_if<double>(arg)) v = *d;
    else if (const auto* i = std::get_if<int64_t>(arg)) v = static_cast<double>(*i);
    fmt += conv;
    std::snprintf(buf, sizeof buf, fmt.c_str(), v);
    return buf;
  }
  long long v = 0;
  if (const auto* i = std::get_if<int64_t>(arg)) v = *i;
  else if (const auto* d = std::get_if<double>(arg)) v = static_cast<long long>(*d);
  // The value is passed as long long, so the length must be "ll" whatever the template said: "%5i"
  // becomes "%5lld". A double was cut towards zero before, 2.9 to 2.
  fmt += "ll";
  fmt += conv == 'i' ? 'd' : conv;
  std::snprintf(buf, sizeof buf, fmt.c_str(), v);
  return buf;
}

}  // namespace

// Cuts between characters. text[end] is the first byte left out; while it is a continuation byte,
// the cut moves back to the lead byte. "aé" is 61 C3 A9: with maxBytes 2 the end moves from 2 to 1
// and "a" remains.
std::string CutUtf8(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  size_t end = maxBytes;
  while (end > 0 && IsContinuation(static_cast<unsigned char>(text[end]))) --end;
  return std::string(text.substr(0, end));
}

std::string PromptPart(std::string_view text, size_t maxBytes) {
  const size_t lf = text.find('\n');
  if (lf != std::string_view::npos) text = text.substr(0, lf);
  return CutUtf8(text, maxBytes);
}

// Arguments are used in order, one for each accepted conversion; "%%" uses none. The template
// itself never reaches snprintf, only the spec rebuilt here.
std::string FormatTemplate(std::string_view t, std::span<const FormatArg> args) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '%') {
      out += t[i];
      continue;
    }
    if (i + 1 < t.size() && t[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // %[flags][width][.precision][length]conversion; widths stay small.
    std::string spec = "%";
    size_t j = i + 1;
    while (j < t.size() && std::string_view("-+ #0").find(t[j]) != std::string_view::npos) spec += t[j++];
    int digits = 0;
    while (j < t.size() && t[j] >= '0' && t[j] <= '9') {
      // Surplus digits are skipped, not refused: "%12345d" gets width 123. This bound keeps
      // FormatOne's fixed buffer large enough.
      if (++digits <= 3) spec += t[j];
      ++j;
    }
    if (j < t.size() && t[j] == '.') {
      spec += t[j++];
      digits = 0;
      while (j < t.size() && t[j] >= '0' && t[j] <= '9') {
        if (++digits <= 2) spec += t[j];
        ++j;
      }
    }
    while (j < t.size() && std::string_view("hlLqjzt").find(t[j]) != std::string_view::npos) ++j;
    // A template that ends inside a conversion loses that unfinished tail.
    if (j >= t.size()) break;
    const char conv = t[j];
    if (std::string_view("diuxXsfgec").find(conv) == std::string_view::npos) {
      // '*' lands here too, so "%*d" stays as written and takes no argument.
      out.append(t.substr(i, j - i + 1));  // not a conversion of ours: kept as written
      i = j;
      continue;
    }
    const FormatArg* arg = next < args.size() ? &args[next] : nullptr;
    ++next;
    out += FormatOne(spec, conv == 'c' ? 's' : conv, arg);
    i = j;
  }
  return out;
}

// ItemOf copies the browser's kind unchanged and Summarise compares it with these constants, so
// both sets must agree.
static_assert(kKindImage == BI_KIND_IMAGE && kKindVideo == BI_KIND_VIDEO && kKindAudio == BI_KIND_AUDIO &&
              kKindFolder == BI_KIND_FOLDER);

StatusItem ItemOf(const BrowserItemFacts& item) {
  StatusItem out;
  out.name = item.name;
  out.isParent = out.name == "..";
  out.kind = out.isParent ? kKindFolder : item.kind;
  if (out.kind != kKindFolder) out.size = item.size;
  return out;
}

// A selection of just the parent entry counts as none, and all items are summed instead. Beside
// other items the parent stays in selectedCount but not in count, and firstMedia is numbered
// without it.
StatusSummary Summarise(std::span<const StatusItem> selected, std::span<const StatusItem> all) {
  StatusSummary s;
  s.selectedCount = static_cast<int>(selected.size());
  if (selected.size() == 1 && selected[0].isParent) s.selectedCount = 0;
  s.usedSelection = s.selectedCount != 0;
  const std::span<const StatusItem> items = s.usedSelection ? selected : all;
  int index = 0;
  for (const StatusItem& it : items) {
    if (it.isParent) continue;
    // Whole 64-bit sizes: files over 4 GB count with their real size.
    if (it.kind != kKindFolder) s.total += it.size;
    if (it.kind == kKindImage || it.kind == kKindVideo || it.kind == kKindAudio) {
      ++s.mediaCount;
      s.mediaTotal += it.size;
      if (s.firstMedia < 0 && s.usedSelection) s.firstMedia = index;
    }
    ++s.count;
    ++index;
  }
  return s;
}

// rateMilli is frames per 1000 seconds: 250 frames at 25000 give 10 seconds. A zero rate gives 0
// instead of a division by zero.
double MediaSeconds(bool hasVideo, int64_t frames, int64_t rateMilli, int64_t audioLength,
                    int64_t audioRate) {
  if (hasVideo) return rateMilli == 0 ? 0.0 : static_cast<double>(frames) * 1000.0 / static_cast<double>(rateMilli);
  return audioRate == 0 ? 0.0 : static_cast<double>(audioLength) / static_cast<double>(audioRate);
}

// Units that are zero are left out: 3605 seconds use the hours template with 1 and the seconds
// template with 5.
std::string DurationText(double seconds, const DurationTemplates& t) {
  if (seconds >= 1.0) {
    const int64_t whole = static_cast<int64_t>(seconds);
    const int64_t h = whole / 3600, m = whole / 60 % 60, sec = whole % 60;
    std::string out;
    if (h) out += FormatTemplate(t.hours, std::vector<FormatArg>{h});
    if (m) out += FormatTemplate(t.minutes, std::vector<FormatArg>{m});
    if (sec) out += FormatTemplate(t.seconds, std::vector<FormatArg>{sec});
    return out;
  }
  // Very short and zero lengths show as 0.01.
  const double shown = seconds < 0.01 ? 0.01 : seconds;
  return FormatTemplate(t.fraction, std::vector<FormatArg>{shown});
}

void AppendListSeparator(std::string& text, bool spaced) { text += spaced ? ", " : ","; }

StatusClick DoubleClickCommand(int pane, bool viewerMode) {
  constexpr int kRankPane = 2;
  if (pane == kRankPane) return viewerMode ? StatusClick{11030, true} : StatusClick{10116, false};
  return viewerMode ? StatusClick{10815, true} : StatusClick{10017, false};
}

}  // namespace status
