#pragma once
// The handlers registered for card events (machine-wide keys, one per
// handler under "VedraneHandles") and the user's choices about them: which
// are offered, which runs always without asking.

#include <map>
#include <string>
#include <vector>

#include "monitor/HandlerRegistry.h"

namespace monitor {

class CHandlerRegistry {
 public:
  // (Re)reads the handlers and the user's settings, writing the missing
  // settings with their defaults.
  bool Load();
  // The handlers to offer for an event, in offer order; false when none.
  bool HandlersForEvent(const std::string& event, std::vector<HandlerEntry>& out) const;
  bool GetAlwaysRun(std::string& name) const;
  bool SetAlwaysRun(const std::string& name);
  bool ClearAlwaysRun();
  int GetRunAtStartup() const { return m_runAtStartup; }
  // Starting at login through the XDG autostart entry, which runs the
  // program "DetectorAppPath" names; switching on without that path is
  // refused rather than writing an entry that runs nothing.
  bool SetRunAtStartup(int on);
  // The options dialog's lists; handlers sorted into neither join "current".
  // Names without a registered handler are left out.
  bool GetOptionLists(std::vector<std::string>& available, std::vector<std::string>& current) const;
  bool SaveOptionLists(const std::vector<std::string>& available, const std::vector<std::string>& current);
  std::string IconFileOf(const std::string& provider) const;
  const std::vector<HandlerEntry>& All() const { return m_all; }

 private:
  std::vector<HandlerEntry> m_all;
  std::multimap<std::string, HandlerEntry> m_byEvent;
  std::string m_alwaysRun;
  int m_alwaysOn = 0;
  int m_runAtStartup = 1;
};

// Where the records live.
extern const char kHandlersKey[];
extern const char kUserSettingsKey[];
extern const char kDetectorKey[];
extern const char kSettingSection[];

// The monitor's "Enable" switch (value "Enable" of the user's "Setting"
// section, 1 when missing): read at start and written back at once, so
// that it is always there for the other programs that read it, and written
// again at the end with the value read then.
int ReadEnableSetting();
bool WriteEnableSetting(int value);

// The autostart entry's path, and its text for a program (the path quoted
// as desktop entries want it).
std::string AutostartEntryPath();
std::string AutostartEntryText(const std::string& program);

}  // namespace monitor
