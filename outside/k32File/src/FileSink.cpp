// Atomic output of the writers and the options they read.

#include "FileSink.h"

#include "JpegQuality.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <system_error>

#include "k32Comm/SystemInfo.h"
#include "k32File/k32File.h"
#include "platform/LastError.h"
#include "platform/Profile.h"

namespace k32file {

bool FileSink::Open(const std::string& path, bool flush) {
  std::error_code ec;
  // Set before the file is opened, so the choice holds for the whole write.
  writer_.SetFlush(flush);
  if (!writer_.Open(path, ec)) return platform::FailWithErrno(ec.value());
  return true;
}

int FileSink::Commit() {
  std::error_code ec;
  if (!writer_.Commit(ec)) {
    // A commit can fail without an error code; EIO then keeps the last error from reading as
    // success.
    platform::FailWithErrno(ec.value() ? ec.value() : EIO);
    return KF_WRITE_FAILED;
  }
  return KF_OK;
}

int WriteWholeFile(const std::string& path, const void* data, size_t size, bool flush) {
  std::error_code ec;
  platform::AtomicFileWriter writer;
  writer.SetFlush(flush);
  // A failed write sticks in the writer and Commit reports its error.
  bool ok = writer.Open(path, ec);
  if (ok) writer.Write(data, size);
  // After a failed Open the commit is skipped, and `ec` still holds the reason from Open.
  if (!ok || !writer.Commit(ec)) {
    platform::FailWithErrno(ec.value() ? ec.value() : EIO);
    return KF_WRITE_FAILED;
  }
  return KF_OK;
}

JpegOptions ReadJpegOptions() {
  // The maker's common ini file holds the JPEG writer's options.
  char kIni[MAX_PATH] = "kavlo32.ini";
  k32GetKavloIniFileName(kIni, static_cast<int>(sizeof kIni));
  JpegOptions o;
  // A missing quality counts as 100, and stored values are brought into range: 0 becomes 1 and 250
  // becomes 100.
  o.quality = std::clamp(static_cast<int>(GetPrivateProfileInt("KF_IJPG", "Quality", 100, kIni)), 1, 100);
  const int sample = static_cast<int>(GetPrivateProfileInt("KF_IJPG", "Sample", 2, kIni));
  // A sampling out of range falls back to 2 and is not moved to the nearest value, so -1 gives 2,
  // not 0.
  o.sample = sample >= 0 && sample <= 2 ? sample : 2;
  o.jfif = GetPrivateProfileInt("KF_IJPG", "JFIF", 1, kIni) != 0;
  return o;
}

JpegOptions ReadJpegOptionsFor(const char* source) {
  JpegOptions o = ReadJpegOptions();
  char kIni[MAX_PATH] = "kavlo32.ini";
  k32GetKavloIniFileName(kIni, static_cast<int>(sizeof kIni));
  char quality[16] = {};
  // Read again as text, since the number alone cannot tell a missing entry from a stored 100.
  GetPrivateProfileString("KF_IJPG", "Quality", "", quality, sizeof quality, kIni);
  if (quality[0] == '\0')
    if (const int own = JpegFileQuality(source)) o.quality = own;
  return o;
}

JpegOptions JpegOptionsOf(const KFJPEGOPTIONS& options) {
  JpegOptions o;
  o.quality = std::clamp(options.nQuality, 1, 100);
  o.sample = options.nSample >= 0 && options.nSample <= 2 ? options.nSample : 2;
  o.jfif = options.bJfif != 0;
  return o;
}

void ReadJpegOptionsInto(KFJPEGOPTIONS* out) {
  const JpegOptions o = ReadJpegOptions();
  *out = KFJPEGOPTIONS{o.quality, o.sample, o.jfif ? 1 : 0};
}

// Halves round up: 725000 gives 73 and 724999 gives 72.
long ResolutionToDpi(long value) { return value > 0 ? (value + 5000) / 10000 : 0; }
// 720000 (72 dpi) gives 2835 dots a metre. ResolutionFromPerMetre turns that into 720090, so a
// round trip is close but not exact.
long ResolutionToPerMetre(long value) {
  return value > 0 ? std::lround(value / 10000.0 / 0.0254) : 0;
}
long ResolutionFromPerMetre(long perMetre) {
  return perMetre > 0 ? std::lround(perMetre * 0.0254 * 10000.0) : 0;
}
long ResolutionFromDpi(double dpi) {
  // Written as a negated test so that NaN is refused too. The upper limit keeps the result at
  // 2000000000 or less, which fits a 32-bit long.
  if (!(dpi > 0) || dpi > 200000.0) return 0;
  return std::lround(dpi * 10000.0);
}

}  // namespace k32file
