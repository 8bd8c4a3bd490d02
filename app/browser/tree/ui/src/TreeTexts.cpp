/*
 * Finds the tree's user texts by number and shows them in message boxes. A text loaded through
 * appcommon wins, and the table here steps in only when that comes back empty.
 */
#include "browsertreeui/TreeTexts.h"

#include <utility>

#include "appcommon/AppText.h"
#include "platform/ui/MessageBox.h"

namespace browsertree {

namespace {
// Reword with care: a row with %s relies on the argument its caller hands to ShowTreeText.
constexpr std::pair<UINT, const char*> kOwnTexts[] = {
    {15031, "Add This Disc to the Catalog"},
    {15032, "Disc Properties"},
    {22012, "A folder name cannot be \".\" or \"..\" nor contain a slash."},
    {24417, "The favourite could not be renamed to \"%s\". A favourite of that name may exist already."},
    {24418, "The favourite \"%s\" could not be made."},
    {24419, "The folder of this favourite cannot be reached now. Insert its disc or connect its drive, then try again."},
    {24420, "The shortcut of this favourite is gone."},
    {24421, "The favourites page could not be made."},
    {24472, "A favourite named \"%s\" exists already. Replace it?"},
    {24521, "Folders"},
    {24522, "Favorites"},
    {24523, "Recent"},
    {24524, "Find"},
    {24526, "Calendar"},
    {24543, "Add a Disc to the Catalog..."},
    {25072, "Rename"},
    {25073, "Delete"},
    {25074, "New Folder"},
    {25075, "Paste"},
    {25076, "Copy"},
    {25077, "Cut"},
    {25078, "Add to Favorites"},
    {25081, "Refresh"},
    {25091, "\"%s\" could not be deleted."},
    {25123, "New Folder"},
    {25127, "The folder \"%s\" could not be made."},
};
}  // namespace

std::string TreeText(UINT id) {
  std::string text = appcommon::LoadAppText(id);
  if (!text.empty()) return text;
  // The scan compares each number in turn, so rows need no sorting. With nothing loaded for 24472,
  // the question comes back with its %s still unfilled.
  for (const auto& [number, own] : kOwnTexts)
    if (number == id) return own;
  // A number found in neither place gives an empty string.
  return {};
}

// Passes on MessageBox's result unchanged, so the caller can act on the answer.
int ShowTreeText(HWND owner, UINT id, UINT style, std::initializer_list<std::string_view> args) {
  const std::string text = appcommon::FormatText(TreeText(id), args);
  return MessageBox(owner, text.c_str(), nullptr, style);
}

}  // namespace browsertree
