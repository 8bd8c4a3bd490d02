// CMYK profiles and the Little CMS transform to sRGB; the screen's colour
// matching (sRGB to the monitor profile, proofed through the CMYK profile).

#include "CmykColour.h"

#include <lcms2.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>

#include "k32Base/k32Base.h"
#include "k32Base/k32Display.h"
#include "platform/AtomicFile.h"
#include "platform/KnownFolders.h"
#include "platform/LastError.h"
#include "vmbBuf/vmbBuf.h"
#include "platform/TextCodec.h"

namespace fs = std::filesystem;

namespace vmbbuf {
namespace {

// Until gfnSetCmykDefault names a profile, CMYK converts by the ink formula.
struct Settings {
  bool enabled = true;
  std::string profile;
  int intent = INTENT_PERCEPTUAL;
};
std::mutex gMutex;
Settings gSettings;

// The folders searched, worked out afresh on every call.
std::vector<fs::path> ProfileFolders() {
  std::vector<fs::path> folders;
  folders.push_back(platform::LocalAppDataFolder() / "color" / "icc");
  folders.push_back(platform::HomeFolder() / ".color" / "icc");
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
  size_t start = 0;
  while (start <= list.size()) {
    const size_t end = std::min(list.find(':', start), list.size());
    const fs::path dir = list.substr(start, end - start);
    if (dir.is_absolute()) folders.push_back(dir / "color" / "icc");
    start = end + 1;
  }
  return folders;
}

bool IsCmykProfile(const fs::path& file) {
  ProfilePtr p(cmsOpenProfileFromFile(file.c_str(), "r"));
  return p && cmsGetColorSpace(p.get()) == cmsSigCmykData;
}

}  // namespace

std::vector<fs::path> FindCmykProfiles() {
  std::vector<fs::path> found;
  for (const fs::path& folder : ProfileFolders()) {
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it.depth() > 2) it.disable_recursion_pending();
      std::error_code fec;
      if (!it->is_regular_file(fec)) continue;
      const std::string ext = platform::AsciiLower(it->path().extension().string());
      if ((ext == ".icc" || ext == ".icm") && IsCmykProfile(it->path())) found.push_back(it->path());
    }
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
  return found;
}

fs::path ActiveCmykProfile(int& intent) {
  Settings s;
  {
    std::lock_guard lock(gMutex);
    s = gSettings;
  }
  intent = s.intent;
  // Only the profile asked for by name: another installed profile (the first
  // one found, say) describes some other press, and colours the picture
  // differently from every other program that shows it.
  if (!s.enabled || s.profile.empty()) return {};
  for (const fs::path& p : FindCmykProfiles())
    if (p.filename() == s.profile) return p;
  return {};
}

TransformPtr CmykToRgbTransform(const char* jpegPath) {
  Settings s;
  {
    std::lock_guard lock(gMutex);
    s = gSettings;
  }
  ProfilePtr srgb(cmsCreate_sRGBProfile());
  const auto from = [&](cmsHPROFILE inks) {
    return TransformPtr(inks && srgb && cmsGetColorSpace(inks) == cmsSigCmykData
                            ? cmsCreateTransform(inks, TYPE_CMYK_8, srgb.get(), TYPE_RGB_8,
                                                 static_cast<cmsUInt32Number>(s.intent), 0)
                            : nullptr);
  };
  // The photo's own profile says what its inks are, whatever the switch for
  // printing says (it chooses the press profile, not how a file is read); a
  // profile of another colour space, or one that gives no transform, is
  // passed over.
  if (jpegPath) {
    const std::string own = EmbeddedJpegIccProfile(jpegPath);
    ProfilePtr p(own.empty() ? nullptr : cmsOpenProfileFromMem(own.data(), static_cast<cmsUInt32Number>(own.size())));
    if (TransformPtr t = from(p.get())) return t;
  }
  int intent = 0;
  const fs::path named = ActiveCmykProfile(intent);
  ProfilePtr p(named.empty() ? nullptr : cmsOpenProfileFromFile(named.c_str(), "r"));
  return from(p.get());
}

HBUF32 CmykToRgb(HBUF32 cmyk, void* transform) {
  BUFINFO info{};
  if (!transform || !buf32GetInfo(cmyk, &info) || info.bitsPerPixel != 32) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HBUF32 rgb = nullptr;
  if (!buf32Alloc(&rgb, 24, info.width, info.height, BUF32_KIND_PLAIN, nullptr)) return nullptr;
  BYTE* src = nullptr;
  BYTE* dst = nullptr;
  if (!buf32Lock(cmyk, BUF32_LOCK_READ, &src)) {
    buf32Free(rgb);
    return nullptr;
  }
  buf32Lock(rgb, BUF32_LOCK_ADDRESSABLE, &dst);
  for (int y = 0; y < info.height; ++y)
    cmsDoTransform(transform, src + static_cast<size_t>(y) * info.width * 4,
                   dst + static_cast<size_t>(y) * info.width * 3,
                   static_cast<cmsUInt32Number>(info.width));
  buf32Unlock(rgb);
  buf32Unlock(cmyk);
  return rgb;
}

}  // namespace vmbbuf

using namespace vmbbuf;

extern "C" BOOL gfnGetCMYKProfiles(std::vector<std::string>* names) {
  if (!names) return platform::FailWith(ERROR_INVALID_PARAMETER);
  names->clear();
  for (const fs::path& p : FindCmykProfiles()) {
    const std::string name = p.filename().string();
    if (std::find(names->begin(), names->end(), name) == names->end()) names->push_back(name);
  }
  return TRUE;
}

namespace vmbbuf {
namespace {
// The screen's last choices, matched again when the proofing profile changes.
std::mutex gDisplayChoiceMutex;
DWORD gDisplayFlags = 1;
std::string gDisplayProfile;
}  // namespace

bool PrintColorMatchOn() {
  bool enabled;
  {
    std::lock_guard lock(gMutex);
    enabled = gSettings.enabled;
  }
  std::lock_guard lock(gDisplayChoiceMutex);
  return enabled && (gDisplayFlags & 1) == 0;
}
}  // namespace vmbbuf

extern "C" void gfnSetCmykDefault(BOOL enable, const char* profile, int intent) {
  {
    std::lock_guard lock(gMutex);
    gSettings.enabled = enable != 0;
    gSettings.profile = profile ? profile : "";
    gSettings.intent = intent >= 0 && intent <= 3 ? intent : INTENT_PERCEPTUAL;
  }
  DWORD flags;
  std::string monitor;
  {
    std::lock_guard lock(gDisplayChoiceMutex);
    flags = gDisplayFlags;
    monitor = gDisplayProfile;
  }
  if ((flags & 3) == 2)
    gfnSetDisplayColorMatchProfile(flags, reinterpret_cast<const BYTE*>(monitor.data()), monitor.size());
}

namespace {

// Transforms handed to the display runs stay until the process ends: a run
// started before a change may still use the one it took.
std::mutex gDisplayMutex;
std::vector<std::unique_ptr<void, void (*)(cmsHTRANSFORM)>>& DisplayTransforms() {
  static std::vector<std::unique_ptr<void, void (*)(cmsHTRANSFORM)>> kept;
  return kept;
}

void MatchRow(void* transform, BYTE* rgb, int count) {
  cmsDoTransform(transform, rgb, rgb, static_cast<cmsUInt32Number>(count));
}

}  // namespace

extern "C" BOOL gfnSetDisplayColorMatch(DWORD flags, const char* monitorProfile) {
  std::string bytes;
  if ((flags & 1) == 0 && monitorProfile && monitorProfile[0]) {
    // Profiles are small; a bound keeps a wrong choice from filling memory.
    std::error_code ec;
    if (!platform::ReadWholeFile(monitorProfile, bytes, ec, 64u << 20)) {
      gfnSetDisplayColorMatchProfile(flags, nullptr, 0);
      return platform::FailWith(ERROR_FILE_NOT_FOUND);
    }
  }
  return gfnSetDisplayColorMatchProfile(flags, reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
}

extern "C" BOOL gfnSetDisplayColorMatchProfile(DWORD flags, const BYTE* profile, size_t size) {
  const std::string bytes = profile && size ? std::string(reinterpret_cast<const char*>(profile), size)
                                            : std::string();
  {
    std::lock_guard choice(gDisplayChoiceMutex);
    gDisplayFlags = flags;
    gDisplayProfile = bytes;
  }
  std::lock_guard lock(gDisplayMutex);
  disp32SetColorProc(nullptr, nullptr);
  if ((flags & 1) != 0 || bytes.empty()) return TRUE;
  ProfilePtr monitor(cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
  if (!monitor || cmsGetColorSpace(monitor.get()) != cmsSigRgbData) return platform::FailWith(ERROR_INVALID_DATA);
  ProfilePtr srgb(cmsCreate_sRGBProfile());
  int intent = INTENT_PERCEPTUAL;
  const fs::path press = (flags & 2) != 0 ? ActiveCmykProfile(intent) : fs::path();
  ProfilePtr proof(press.empty() ? nullptr : cmsOpenProfileFromFile(press.c_str(), "r"));
  // A press profile that cannot proof (no way back from its inks) leaves
  // the plain match.
  cmsHTRANSFORM t =
      proof ? cmsCreateProofingTransform(srgb.get(), TYPE_RGB_8, monitor.get(), TYPE_RGB_8, proof.get(),
                                         static_cast<cmsUInt32Number>(intent), INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_SOFTPROOFING)
            : nullptr;
  if (!t) t = cmsCreateTransform(srgb.get(), TYPE_RGB_8, monitor.get(), TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
  if (!t) return platform::FailWith(ERROR_INVALID_DATA);
  DisplayTransforms().emplace_back(t, cmsDeleteTransform);
  disp32SetColorProc(MatchRow, t);
  return TRUE;
}
