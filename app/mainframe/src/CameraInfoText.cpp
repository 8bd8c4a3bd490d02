/*
 * Holds independent helpers that place a window, build caption, date, time and number text, and
 * vet web links. None keeps state, so they can be called in any order. Bad input gives a fallback
 * rather than an error, such as the origin for a position or an empty string for a time that
 * cannot be converted.
 */
#include "mainframe/CameraInfoText.h"

#include <cmath>

#include "platform/TextCodec.h"

namespace camera_info {

POINT ClampStoredPosition(int x, int y, int screenWidth, int screenHeight) {
  // One bad coordinate discards both: (-5, 300) gives (0, 0), not (0, 300).
  if (x > screenWidth || y > screenHeight || x < 0 || y < 0) return POINT{0, 0};
  return POINT{x, y};
}

bool MostlyOffDesktop(const RECT& w, int desktopWidth, int desktopHeight) {
  const int qw = (w.right - w.left) / 4;
  const int qh = (w.bottom - w.top) / 4;
  // A 400 pixel wide window on a 1920 desktop counts as off once its left edge passes 1820 or its
  // right edge falls below 100.
  return w.right < qw || w.left > desktopWidth - qw || w.bottom < qh || w.top > desktopHeight - qh;
}

int ZoomFactor(int shortest, int longest) { return shortest == 0 ? longest : longest / shortest; }

std::string CopyText(const std::vector<std::string>& captions, const std::vector<std::string>& values) {
  std::string text;
  for (size_t i = 0; i < captions.size(); ++i) {
    text += captions[i];
    if (i < values.size() && !values[i].empty()) text += " " + values[i];
    text += "\r\n";
  }
  return text;
}

std::string LongDate(std::time_t when) {
  std::tm tm{};
  if (!localtime_r(&when, &tm)) return {};
  char buf[128];
  const size_t n = std::strftime(buf, sizeof buf, "%A, %e %B %Y", &tm);
  std::string s(buf, n);
  if (const size_t p = s.find("  "); p != std::string::npos) s.erase(p, 1);  // %e pads one-digit days
  return s;
}

std::string ShortTime(std::time_t when) {
  std::tm tm{};
  if (!localtime_r(&when, &tm)) return {};
  char buf[32];
  return std::string(buf, std::strftime(buf, sizeof buf, "%H:%M", &tm));
}

std::string FormatNumbers(const std::string& tmpl, int a, int b) {
  std::string out;
  int used = 0;
  for (size_t i = 0; i < tmpl.size(); ++i) {
    // A third %d is copied as plain text.
    if (tmpl[i] == '%' && i + 1 < tmpl.size() && tmpl[i + 1] == 'd' && used < 2) {
      out += std::to_string(used++ == 0 ? a : b);
      ++i;
    } else {
      out += tmpl[i];
    }
  }
  return out;
}

}  // namespace camera_info

bool IsOpenableWebLink(const std::string& link) {
  const std::string lower = platform::AsciiLower(link);
  const bool scheme = lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
  // Character 4 tells https from http; a link that is only the scheme is refused.
  if (!scheme || link.size() <= (lower[4] == 's' ? 8u : 7u)) return false;
  for (unsigned char c : link) {
    if (c <= 0x20 || c == 0x7F) return false;
  }
  return true;
}
