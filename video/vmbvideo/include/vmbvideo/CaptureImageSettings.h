#pragma once
// The still capture's settings (section "CaptureImage" of the settings file)
// and the numbered names of the pictures it writes.

#include <functional>
#include <string>

namespace vmbvideo {

class CveCaptureImageSettings {
 public:
  enum Format { kJpg = 0, kBmp = 1, kTif = 2 };

  int automatic = 0;
  std::string prefix = "Frame";
  int counter = 0;
  int format = kBmp;
  int interval = 5;
  int unit = 0;  // 0 seconds, 1 minutes

  void Load(const std::string& ini);
  bool Save(const std::string& ini) const;
  // A prefix that differs from the stored one other than in letter case
  // restarts the numbering.
  void SetPrefix(const std::string& text);
  // The counter, then the next one (wrapping to 0 after 99998).
  int NextCounter();
  unsigned IntervalMs() const { return (unit == 1 ? 60u : 1u) * unsigned(interval) * 1000u; }
  static const char* GetExtension(int format);
};

// The folder and the prefix joined with exactly one separator.
std::string JoinStem(const std::string& folder, const std::string& prefix);

// The next picture name "<stem>NNNNN.<ext>": the counter advances past every
// name that exists already. Empty when all 99999 numbers are taken (nothing
// is overwritten). `exists` answers whether a path is taken.
std::string NextStillName(CveCaptureImageSettings& settings, const std::string& stem, const std::string& ext,
                          const std::function<bool(const std::string&)>& exists);

// A prefix the picture names can carry: none of \ / : . * ? < > | ".
bool IsValidPrefix(const std::string& prefix);

}  // namespace vmbvideo
