#pragma once
// The preferences dialog of the main program: the tree of pages over the
// preferences record, its page procedures, and the program chooser.
//
// The main window's Options command calls
//   const int flags = prefsui::ShowPreferences(prefs, services);
// with the services that reach its folder model, recent lists and colour
// scheme filled in, and then applies the change flags (appcore::PREF_*) to
// its panes: 0 when the dialog was cancelled, -1 when it could not open.

#include <functional>

#include "appcore/Preferences.h"
#include "k32File/TreePreference.h"
#include "prefs/PageServices.h"

namespace prefsui {

// Runs the dialog over `prefs` (saved on OK); `applyGridLines` gets a
// changed grid-line setting at once. Answers the change flags, 0 on Cancel,
// -1 when the page table cannot be made (message 1001 shown).
int ShowPreferences(appcore::CPreferences& prefs, prefs::PageServices services,
                    const std::function<void(int)>& applyGridLines = {});

// The page table the dialog shows, over `prefs`.
std::vector<PAGEENTRY> PreferencePages(appcore::CPreferences& prefs);

// The program chooser (dialog 207) over the desktop's applications: true
// when a program was chosen (then in `pair`).
bool ChooseProgram(HWND owner, prefs::ProgramPair& pair);

// The page procedures.
INT_PTR GeneralPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR BrowserPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR ImageEditorPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CachePageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR ThumbnailSizePageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR ViewerPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR ColorSchemePageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CameraExifPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace prefsui
