#pragma once
// What every part of the wizard library shares: its resource libraries and
// texts, the settings store of the product, help and the folder browser.

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

class wxWindow;
class CSettingsStore;

namespace wvcd {

// VMBWVCD_Res (null when it could not be loaded) and the burn engine's texts.
HINSTANCE Resources();
HINSTANCE BurnhubResources();
// Loads both once; false (after telling the user) when the wizard's own is
// missing.
bool LoadResources();

// Text `id` of the wizard's resource library; "" when it has none.
std::string Text(UINT id);
// The same with each %s, %d, %i or %u replaced in order by `args`.
std::string FormatText(std::string_view text, std::initializer_list<std::string_view> args);
// Text `id` into `out` (replaced only when the text exists).
BOOL LoadWizardString(UINT id, std::string& out);

// The settings store of the product the library belongs to.
const CSettingsStore& Store();

// The folder of this library.
std::string ModuleFolder();

// The wizard's help file at `context`.
void ShowHelp(HWND owner, unsigned long context);

// Lets the user choose a folder, starting at `folder`; TRUE with the chosen
// one in `folder`.
BOOL BrowseFolder(HWND owner, std::string& folder);

}  // namespace wvcd
