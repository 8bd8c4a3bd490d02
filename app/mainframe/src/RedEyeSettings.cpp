/*
 * Copies a caller's raw settings block from and to the "RedEye" section of the settings store.
 * ForEachField is the single list of names and offsets, and loading and saving both walk it, so
 * the two agree on the layout. A field that does not fit into the given size is skipped, which
 * lets a shorter block be handled in part.
 */
#include "mainframe/RedEyeSettings.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "settings/SettingsStore.h"

namespace {

constexpr char kSection[] = "RedEye";

// The offsets describe the binary layout of the caller's block; moving a member there means
// changing them here.
struct Field {
  const char* name;
  size_t offset;
  bool byte;  // a byte field takes the low 8 bits of its value
};

constexpr Field kFields[] = {
    {"szDelta1", 0, false}, {"szDelta2", 4, false}, {"szDelta3", 8, false}, {"Degrade", 12, false},
    {"SRed", 16, true},     {"SGreen", 17, true},   {"SBlue", 18, true},    {"DRed", 19, true},
    {"DGreen", 20, true},   {"DBlue", 21, true},    {"Eyes", 24, false},
};
constexpr size_t kFirstRectangle = 28;
constexpr size_t kRectangleStride = 16;
constexpr int kRectangles = 2;
constexpr const char* kRectangleNames[] = {"Left%d", "Top%d", "Right%d", "Bottom%d"};

template <class Visit>
void ForEachField(Visit visit) {
  for (const Field& f : kFields) visit(std::string(f.name), f.offset, f.byte);
  for (int i = 0; i < kRectangles; ++i)
    for (size_t k = 0; k < 4; ++k) {
      char name[16] = {};
      std::snprintf(name, sizeof name, kRectangleNames[k], i);
      // Example: "Right1" has i = 1 and k = 2 and lies at 28 + 16 + 8 = 52.
      visit(std::string(name), kFirstRectangle + kRectangleStride * size_t(i) + 4 * k, false);
    }
}

}  // namespace

void LoadRedEyeSettings(void* block, size_t size) {
  if (!block) return;
  auto* bytes = static_cast<uint8_t*>(block);
  const CSettingsStore store;
  ForEachField([&](const std::string& name, size_t offset, bool byte) {
    if (offset + (byte ? 1 : 4) > size) return;
    if (byte) {
      // The byte already in the block serves as the default, so the caller should fill in its
      // defaults before loading.
      bytes[offset] = static_cast<uint8_t>(store.GetInt(kSection, name.c_str(), bytes[offset]) & 0xFF);
    } else {
      int32_t value = 0;
      // memcpy avoids any demand on the alignment of the untyped block.
      std::memcpy(&value, bytes + offset, sizeof value);
      value = store.GetInt(kSection, name.c_str(), value);
      std::memcpy(bytes + offset, &value, sizeof value);
    }
  });
}

void SaveRedEyeSettings(const void* block, size_t size) {
  if (!block) return;
  const auto* bytes = static_cast<const uint8_t*>(block);
  const CSettingsStore store;
  ForEachField([&](const std::string& name, size_t offset, bool byte) {
    if (offset + (byte ? 1 : 4) > size) return;
    // A byte field is widened without sign, to 0 to 255; for the others this value is overwritten
    // whole.
    int32_t value = bytes[offset];
    if (!byte) std::memcpy(&value, bytes + offset, sizeof value);
    store.WriteInt(kSection, name.c_str(), value);
  });
}
