/*
 * Keeps the stamp dialog's choices in a settings store and checks the size typed by the user.
 * HostProductKey builds the key that StoreFor selects, so Load and Save must run with the same
 * productKey to meet the same values. Load changes a field only when the stored value is
 * acceptable, which leaves the preset defaults in place otherwise.
 */
#include "stamper/StampSettings.h"

#include <cstring>
#include <cstdlib>

#include "k32Cfg/ProductInfo.h"
#include "settings/SettingsStore.h"

namespace stamper {

namespace {

CSettingsStore StoreFor(const std::string& productKey) {
  CSettingsStore store;
  if (!productKey.empty()) store.SetProductKey(productKey.c_str());
  return store;
}

}  // namespace

// Gives product and version joined by a backslash, or an empty string when there is no product;
// StoreFor then leaves the store's key as it is.
std::string HostProductKey(HINSTANCE host) {
  PRODUCTINFO info{};
  if (!GetModuleInfo(host, &info, 0, 1) || !info.szProductKey[0]) return {};
  // The record's names are fixed-size fields; never read past them.
  const std::string product(info.szProductKey, strnlen(info.szProductKey, sizeof info.szProductKey));
  const std::string version(info.szVersionKey, strnlen(info.szVersionKey, sizeof info.szVersionKey));
  return product + "\\" + version;
}

void StampSettings::Load(const std::string& today) {
  const CSettingsStore store = StoreFor(productKey);
  const std::string stored = store.GetString(kStampSection, "StampText", "");
  text = stored.empty() ? today : stored;
  // A missing FirstRun reads as 1, so nothing but the text is loaded until Save has written 0.
  if (store.GetInt(kStampSection, "FirstRun", 1) == 1) return;
  auto flag = [&](const char* name, int& value) {
    // A missing entry reads as -1, which fails the range test and keeps the preset.
    const int v = store.GetInt(kStampSection, name, -1);
    if (v == 0 || v == 1) value = v;
  };
  flag("Transparent", transparent);
  flag("Bold", bold);
  flag("Italic", italic);
  flag("Underline", underline);
  if (std::string f = store.GetString(kStampSection, "UseFontFace", ""); !f.empty()) face = f;
  // Unlike the face, a missing size becomes "30"; only a stored empty string keeps the preset.
  if (std::string s = store.GetString(kStampSection, "UseFontSize", "30"); !s.empty()) size = s;
  auto colour = [&](const char* name, uint32_t& value) {
    const int v = store.GetInt(kStampSection, name, -1);
    if (v >= 0 && v <= 0xFFFFFF) value = uint32_t(v);
  };
  colour("BackColor", backColor);
  colour("FontColor", fontColor);
  if (const int v = store.GetInt(kStampSection, "OverWrite", -1); v != -1) overwrite = v;
}

bool StampSettings::Save() const {
  const CSettingsStore store = StoreFor(productKey);
  // The chain stops at the first failed write, and the entries after it keep their old values.
  return store.WriteInt(kStampSection, "FirstRun", 0) && store.WriteString(kStampSection, "StampText", text.c_str()) &&
         store.WriteInt(kStampSection, "Transparent", transparent) && store.WriteInt(kStampSection, "Bold", bold) &&
         store.WriteInt(kStampSection, "Italic", italic) && store.WriteInt(kStampSection, "Underline", underline) &&
         store.WriteString(kStampSection, "UseFontFace", face.c_str()) &&
         store.WriteString(kStampSection, "UseFontSize", size.c_str()) &&
         store.WriteInt(kStampSection, "BackColor", int(backColor)) &&
         store.WriteInt(kStampSection, "FontColor", int(fontColor)) && store.WriteInt(kStampSection, "OverWrite", overwrite);
}

// Sets size and returns true, or sets clamped and returns false, leaving the other untouched. " 24
// " is trimmed and read as 24 if within the limits; "24pt" is not a whole number, so clamped
// becomes kStampMinSize.
bool ReadStampSize(const std::string& text, int& size, int& clamped) {
  const size_t b = text.find_first_not_of(" \t");
  const size_t e = text.find_last_not_of(" \t");
  const std::string t = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
  char* end = nullptr;
  const long v = t.empty() ? 0 : std::strtol(t.c_str(), &end, 10);
  const bool whole = !t.empty() && end && *end == 0;
  if (whole && v >= kStampMinSize && v <= kStampMaxSize) {
    size = int(v);
    return true;
  }
  clamped = whole && v > kStampMaxSize ? kStampMaxSize : (whole && v >= kStampMinSize ? int(v) : kStampMinSize);
  if (whole && v > kStampMaxSize) clamped = kStampMaxSize;
  else if (!whole || v < kStampMinSize) clamped = kStampMinSize;
  return false;
}

}  // namespace stamper
