#pragma once
// The rules of the favourites menu, the external editors and the desktop
// wallpaper, without windows.

#include <string>
#include <vector>

#include "appcore/Preferences.h"
#include "platform/DesktopBackground.h"
#include "platform/WinTypes.h"
#include "res/Vmb_Res.h"

namespace desktopcmd {

// The favourites menu: one item per favourite from 10310 on; the handled
// ids end at 10390.
constexpr UINT kFirstFavorite = 10310;
constexpr UINT kLastFavorite = 10390;
constexpr size_t kMaxFavorites = kLastFavorite - kFirstFavorite + 1;
constexpr int kFavoritesPopup = 3;  // the menu bar's fourth popup
constexpr UINT kCmdFavoritesTab = 10302;
constexpr UINT kCmdDeleteFavorite = 10396;
constexpr UINT kCmdRenameFavorite = 10397;
constexpr UINT kTextTooManyFavorites = res::Vmb_Res::text::TooManyFavorites;  // "%d": how many are left out

// External editors: 10435 the first enabled one, 10436 + i editor i.
constexpr UINT kCmdFirstEditor = 10435;
constexpr UINT kCmdEditor0 = 10436;
constexpr UINT kCmdEditor2 = 10438;
constexpr int kEditorCount = 3;
constexpr int kEditorsPopup = 5;          // the menu bar's sixth popup
constexpr int kEditorsMenuPosition = 8;   // where the frame puts the items
constexpr UINT kTextEditWith = res::Vmb_Res::text::EditWith;     // "%s": the editor's name
constexpr UINT kTextEditorFailed = res::Vmb_Res::text::EditorFailed;

// The wallpaper.
constexpr UINT kCmdWallpaper = 10503;
constexpr UINT kTextWallpaperFailed = 21011;
constexpr UINT kTextNoWallpaperSetting = res::Vmb_Res::text::NoWallpaperSetting;
constexpr char kBackgroundSchema[] = "org.gnome.desktop.background";

struct MenuEntry {
  UINT id = 0;
  std::string label;  // as the menu shows it ('&' doubled)
};

// The favourites' items in their order; names beyond the ids are counted
// in `refused` and get no item.
struct FavoritesMenuPlan {
  std::vector<MenuEntry> entries;
  size_t refused = 0;
};
FavoritesMenuPlan PlanFavoritesMenu(const std::vector<std::string>& names);
// The favourite of a menu id (its position in the names), or -1.
int FavoriteIndexOf(UINT id);

// A text shown as a menu label: every '&' doubled.
std::string MenuLabelText(const std::string& text);

// One item per enabled editor, "Edit with %s" from `format` (an empty
// format gives the name alone).
std::vector<MenuEntry> EditorMenuItems(const appcore::EDITORENTRY (&editors)[kEditorCount], const std::string& format);
// The editor a command runs: its index, or -1 (10435: the first enabled).
int EditorOfCommand(UINT id, const appcore::EDITORENTRY (&editors)[kEditorCount]);
bool AnyEditorEnabled(const appcore::EDITORENTRY (&editors)[kEditorCount]);
// The editor's program followed by the files, one argument each; empty
// when there is no file or no program.
std::vector<std::string> EditorArguments(const appcore::EDITORENTRY& editor, const std::vector<std::string>& files);
// 10435-10438: offline or no enabled editor: off; viewer: on; else with a
// selected image.
bool CanRunEditor(bool folderOnline, bool anyEnabled, bool viewerMode, int selectedImages);

// The update rule the wallpaper shares with the picture plug-ins: online,
// exactly one selected item, an image (kind 1) without the item flags 0x4,
// 0x8 (a shortcut) and 0x100 (an editor object), not a camera RAW file.
bool CanSetWallpaper(bool folderOnline, int selectedCount, int kind, DWORD flags, bool cameraRaw);

enum class WallpaperResult {
  Set,
  NoDesktopSetting,  // no schema with a picture key on this desktop
  CopyFailed,        // the picture could not be kept in the program's folder
  WriteFailed,       // the desktop setting refused the value
};
// Keeps a copy of `picture` in `keepFolder` (made when missing, written
// through a temporary file) and points the desktop's background setting
// (`schema`'s "picture-uri", and "picture-uri-dark" where it has one) at
// it. `uri` receives the address set; `reason` why the desktop refused
// it. `backend` is the settings store (null: the desktop's own).
WallpaperResult SetDesktopWallpaper(const std::string& picture, const std::string& keepFolder,
                                    const char* schema = kBackgroundSchema, std::string* uri = nullptr,
                                    std::string* reason = nullptr, GSettingsBackend* backend = nullptr);

}  // namespace desktopcmd
