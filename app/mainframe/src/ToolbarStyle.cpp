/*
 * Reads and writes the text-button setting directly in the store.
 */
#include "mainframe/ToolbarStyle.h"

#include "settings/SettingsStore.h"

namespace {
constexpr char kSection[] = "ToolbarButton";
constexpr char kStyle[] = "Button Style";
constexpr char kText[] = "Text Button";
constexpr char kSet[] = "Set";
}  // namespace

BOOL GetToolbarTextButtons() {
  CSettingsStore store;
  // Without the marker that SetToolbarTextButtons writes, the value is read with the machine flag,
  // so a change needs both writes.
  const BOOL machine = store.GetString(kSection, kStyle).empty();
  return store.GetInt(kSection, kText, 0, nullptr, machine) != 0 ? TRUE : FALSE;
}

void SetToolbarTextButtons(BOOL on) {
  CSettingsStore store;
  store.WriteString(kSection, kStyle, kSet);
  store.WriteInt(kSection, kText, on ? 1 : 0);
}
