#pragma once
// The effects the Adjust Image tool runs: the effect library's 36 items
// (by id 33500 + index or by name) and the plug-in effects of the program's
// plug-in folder (by name), with the options last used for each item kept
// for the process. Runs an item with or without its settings dialog.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "k32Base/k32Base.h"
#include "k32FeUI_s/k32FeUI.h"

namespace retouch {

struct EffectItem {
  bool plugin = false;
  int index = -1;       // the effect library's index; -1 for a plug-in
  std::string name;
  int optionSize = 0;   // 0 for a plug-in until it ran
  std::filesystem::path file;  // a plug-in's file
};

class EffectRegistry {
 public:
  static EffectRegistry& Instance();
  // Reads the effect library's table once; false when it does not hold 36 items.
  bool Build();
  // By id when it is not 0, else by exact name: an effect first, then a
  // plug-in installed under that name.
  std::optional<EffectItem> Find(int id, const std::string& name) const;
  // Runs the item on `source` with `flags` (FE_ACTION_PREVIEW opens its
  // dialog first). The options are `options` when given, else the stored
  // ones (the item's defaults on first use), which a dialog then changes;
  // `used` receives the options the item ran with. A new *result on success.
  bool Run(HWND owner, HBUF32 source, HBUF32* result, std::vector<uint8_t>* used, int id, const std::string& name,
           int flags, const std::vector<uint8_t>* options);

 private:
  std::vector<uint8_t>& Stored(const EffectItem& item);
  DSFEITEM* m_items = nullptr;
  int m_count = 0;
  std::map<std::string, std::vector<uint8_t>> m_pool;
};

// The host callback of the effects the tool runs: one object, the colour
// chooser for colour requests, no progress.
int EffectHostCallback(int code, INT_PTR value, INT_PTR third, void* out);

}  // namespace retouch
