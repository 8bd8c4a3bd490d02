/*
 * Maps program ids that are too large for the toolkit to ids reserved from wxIdManager, and back;
 * smaller ids pass unchanged. Both maps are filled together under one lock, and an id keeps its
 * reserved number once given.
 */
#include "platform/ui/ToolkitIds.h"

#include <map>
#include <mutex>

#include <wx/windowid.h>

namespace platform::ui {
namespace {

constexpr UINT kFirstRefused = 0x7FFF;

struct IdTable {
  std::mutex lock;
  std::map<UINT, wxWindowIDRef> toToolkit;  // the reference keeps the number reserved
  std::map<int, UINT> toProgram;
};

IdTable& Table() {
  static IdTable table;
  return table;
}

}  // namespace

int ToolkitId(UINT id) {
  if (id < kFirstRefused) return static_cast<int>(id);
  IdTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.toToolkit.find(id);
  if (it == t.toToolkit.end()) {
    const wxWindowID own = wxIdManager::ReserveId();
    it = t.toToolkit.emplace(id, wxWindowIDRef(own)).first;
    t.toProgram.emplace(own, id);
  }
  return it->second.GetValue();
}

UINT ProgramId(int toolkitId) {
  // Reserved ids are negative, so others skip the lock. A negative id missing from the table is
  // returned merely cast.
  if (toolkitId >= 0) return static_cast<UINT>(toolkitId);
  IdTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  const auto it = t.toProgram.find(toolkitId);
  return it == t.toProgram.end() ? static_cast<UINT>(toolkitId) : it->second;
}

}  // namespace platform::ui
