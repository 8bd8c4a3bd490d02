// Colour matching of printed pictures: the picture's own ICC profile (a
// JPEG's APP2 "ICC_PROFILE" chunks), else sRGB, through the printer's
// profile chosen with gfnSetCmykDefault and its rendering intent, back to
// the sRGB the page is drawn in; so the page holds the colours that printer
// can give. Off (colour management turned off in either place) leaves the
// pixels as they are.

#include <lcms2.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CmykColour.h"
#include "platform/LastError.h"
#include "platform/RegularFile.h"
#include "vmbBuf/vmbBuf.h"

namespace vmbbuf {
namespace {

constexpr char kIccIdent[] = "ICC_PROFILE";  // with its terminating zero: 12 bytes
constexpr size_t kIccIdentLength = sizeof kIccIdent;
// Segments read before the image data; more than this is no photo's header.
constexpr int kMaxSegments = 512;

struct IccFileCloser {
  int fd;
  ~IccFileCloser() {
    if (fd >= 0) ::close(fd);
  }
};

bool ReadIccBytes(int fd, void* to, size_t n) {
  auto* p = static_cast<unsigned char*>(to);
  while (n > 0) {
    const ssize_t got = ::read(fd, p, n);
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

std::string EmbeddedJpegIccProfile(const char* path) {
  IccFileCloser file{platform::OpenRegularFile(path)};
  if (file.fd < 0) return {};
  unsigned char soi[2];
  if (!ReadIccBytes(file.fd, soi, 2) || soi[0] != 0xFF || soi[1] != 0xD8) return {};
  // Chunks by their number (1..count); all must come and agree on the count.
  std::vector<std::string> chunks;
  for (int segments = 0; segments < kMaxSegments; ++segments) {
    unsigned char head[4];
    if (!ReadIccBytes(file.fd, head, 2) || head[0] != 0xFF) return {};
    while (head[1] == 0xFF)  // fill bytes
      if (!ReadIccBytes(file.fd, head + 1, 1)) return {};
    const unsigned marker = head[1];
    if (marker == 0xD9 || marker == 0xDA) break;  // end, or the image data
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (!ReadIccBytes(file.fd, head + 2, 2)) return {};
    const size_t length = (size_t{head[2]} << 8) | head[3];
    if (length < 2) return {};
    std::string body(length - 2, '\0');
    if (!body.empty() && !ReadIccBytes(file.fd, body.data(), body.size())) return {};
    if (marker != 0xE2 || body.size() < kIccIdentLength + 2 ||
        std::memcmp(body.data(), kIccIdent, kIccIdentLength) != 0)
      continue;
    const unsigned number = static_cast<unsigned char>(body[kIccIdentLength]);
    const unsigned count = static_cast<unsigned char>(body[kIccIdentLength + 1]);
    if (count == 0 || number == 0 || number > count) return {};
    if (chunks.empty()) chunks.resize(count);
    if (chunks.size() != count || !chunks[number - 1].empty()) return {};
    chunks[number - 1] = body.substr(kIccIdentLength + 2);
    if (chunks[number - 1].empty()) return {};
  }
  std::string profile;
  for (const std::string& c : chunks) {
    if (c.empty()) return {};
    profile += c;
  }
  return profile;
}

}  // namespace vmbbuf

extern "C" BOOL gfnPrintColorMatch(const char* path, HBUF32 rgb) {
  using namespace vmbbuf;
  BUFINFO info{};
  if (!rgb || !buf32GetInfo(rgb, &info) || info.bitsPerPixel != 24 || info.width <= 0 || info.height <= 0)
    return platform::FailWith(ERROR_INVALID_PARAMETER);
  if (!PrintColorMatchOn()) return TRUE;
  int intent = INTENT_PERCEPTUAL;
  const std::filesystem::path printer = ActiveCmykProfile(intent);
  const std::string embedded = path ? EmbeddedJpegIccProfile(path) : std::string();
  ProfilePtr source(embedded.empty() ? nullptr
                                     : cmsOpenProfileFromMem(embedded.data(),
                                                             static_cast<cmsUInt32Number>(embedded.size())));
  // A profile that is not an RGB one cannot describe these pixels.
  if (source && cmsGetColorSpace(source.get()) != cmsSigRgbData) source.reset();
  // Nothing to do: sRGB pixels and no printer profile.
  if (!source && printer.empty()) return TRUE;
  if (!source) source.reset(cmsCreate_sRGBProfile());
  ProfilePtr page(cmsCreate_sRGBProfile());
  ProfilePtr press(printer.empty() ? nullptr : cmsOpenProfileFromFile(printer.c_str(), "r"));
  cmsHTRANSFORM t = nullptr;
  if (press) {
    // To the printer's inks with the chosen intent, and back to the page's
    // sRGB keeping those colours as they are.
    // The printer's profile twice: into its inks, then out of them.
    std::array<cmsHPROFILE, 4> chain = {source.get(), press.get(), press.get(), page.get()};
    std::array<cmsBool, 4> bpc = {FALSE, FALSE, FALSE, FALSE};
    std::array<cmsUInt32Number, 4> intents = {static_cast<cmsUInt32Number>(intent), static_cast<cmsUInt32Number>(intent),
                                              INTENT_RELATIVE_COLORIMETRIC, INTENT_RELATIVE_COLORIMETRIC};
    std::array<cmsFloat64Number, 4> adaptation = {0, 0, 0, 0};
    t = cmsCreateExtendedTransform(nullptr, 4, chain.data(), bpc.data(), intents.data(), adaptation.data(),
                                   nullptr, 0, TYPE_RGB_8, TYPE_RGB_8, 0);
  } else {
    t = cmsCreateTransform(source.get(), TYPE_RGB_8, page.get(), TYPE_RGB_8, static_cast<cmsUInt32Number>(intent),
                           0);
  }
  if (!t) return platform::FailWith(ERROR_INVALID_DATA);
  std::unique_ptr<void, void (*)(cmsHTRANSFORM)> hold(t, cmsDeleteTransform);
  std::vector<BYTE> row(static_cast<size_t>(info.width) * 3);
  for (int y = 0; y < info.height; ++y) {
    if (!buf32Line(rgb, y, BUF32_LINE_READ, row.data())) return FALSE;
    cmsDoTransform(t, row.data(), row.data(), static_cast<cmsUInt32Number>(info.width));
    if (!buf32Line(rgb, y, BUF32_LINE_WRITE, row.data())) return FALSE;
  }
  return TRUE;
}
