#pragma once
// What the zip, metadata, favourites, editor and wallpaper commands read of
// the main window: the shown folder's model and the list's selection, the
// left pane's context folder, the busy bracket with the folder watch off,
// and the program's texts with the words to use where a text is missing.

#include <cstdint>
#include <string>
#include <vector>

#include "mainframe/BrowseSession.h"
#include "mainframeui/CommandFacts.h"
#include "platform/MessageBoxCodes.h"
#include "platform/WinTypes.h"

class CCommandHost;
class CCommandWindow;

namespace piccmd {

// Item kinds and flags of the browser's records.
constexpr DWORD kKindImage = 1;
constexpr DWORD kKindVideo = 2;
constexpr DWORD kShortcutFlag = 0x8;
constexpr DWORD kRawFlag = 0x2000;  // of the file kinds

// The frame's selection, focus and busy bracket, shared with the browse
// commands.
using browsecmd::IsLeftPaneActive;
using browsecmd::SelectedIndexes;
using Bracket = CBrowseSession::CommandBracket;

// The focus is in the thumbnail list.
bool IsListFocused(CCommandHost& frame);
// The folder tree's context path (its selected folder), without a trailing
// separator; empty when none.
std::string TreeContextPath(CCommandHost& frame);
std::string TreeContextPath(const CBrowseSession& session);

// The program's text `id`, or `fallback` when the resource library has none.
std::string AppText(UINT id, const char* fallback);
// A message box of the frame.
int ShowText(CCommandWindow& frame, UINT style, const std::string& text);
// The save dialog for a picture written as `ext`, starting at `path`: the
// path chosen, empty when cancelled.
std::string AskSavePath(HWND owner, const std::string& path, const std::string& ext);

// Before a picture is written anew from `photo`, whose metadata as read for
// carrying is `segments`: true to go on. When its EXIF data cannot be read,
// so the new picture would not carry it, the user is asked first.
bool MayWriteWithoutExif(CCommandWindow& frame, const std::string& photo, const std::string& segments);
// The same before a TIFF file is written: when the camera's maker notes
// cannot be moved into it, the user is asked first.
bool MayWriteTiffWithoutMakerNotes(CCommandWindow& frame, const std::string& photo, const std::string& segments);

}  // namespace piccmd
