#pragma once
// Help files. A help request names a file in a folder, optionally followed by
// " >window" (the window of the old help viewer, of no meaning here), and a
// topic. The file names a help book: the folder help/<stem>/ (the name's stem
// in lower case) beside the file, or in the program folder. A book is a set of
// HTML pages with a project file (book.hhp), its contents and index, and
// topics.tsv, which maps each topic number to its page; a topic without a
// line opens the book's contents page (index.html). A page may name a place
// in it after '#' ("toolbar-browser.html#cmd-10001"), an anchor of the page.
//
// The platform layer does not know the toolkit: the user-interface layer
// installs the viewer that shows a book's page (SetHelpViewer). Without one,
// the page goes to the desktop's browser.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct HelpRequest {
  std::filesystem::path file;  // folder / name, the " >window" part dropped
  unsigned long topic = 0;
  bool popup = false;  // a short popup of the topic instead of the book
};

// A help book's folder and the page of one topic in it.
struct HelpPage {
  std::filesystem::path book;  // .../help/<stem>
  std::string page;            // a file name inside the book, "index.html" when unmapped
  std::string anchor;          // a place in the page ("" for its top)
};

// The book folder name of a help file: "Renamer.hlp >d" -> "renamer".
std::string HelpBookName(std::string_view name);

// Looks up the book of `name` (beside `folder`, then in the program folder)
// and the page of `topic` in it. Nothing when no book is found.
std::optional<HelpPage> FindHelpPage(const std::filesystem::path& folder, std::string_view name,
                                     unsigned long topic);

// The page a book's topics.tsv gives `topic`; "index.html" when the table has
// no line for it (or cannot be read). Lines are "<number><TAB><page>", '#'
// starts a comment; a page must be a plain file name inside the book, with
// an optional "#anchor" of letters, digits, '-' and '_'.
std::string HelpPageOfTopic(const std::filesystem::path& book, unsigned long topic);

// Opens the help file `name` of `folder` at `topic`. False when there is no
// such book or it could not be shown.
bool ShowHelpFile(const std::filesystem::path& folder, std::string_view name, unsigned long topic);

// Shows the first paragraph of the topic's page in a small popup.
bool ShowHelpPopup(const std::filesystem::path& folder, std::string_view name, unsigned long topic);

// The viewer of the user-interface layer: shows `page` (popup: its first
// paragraph only). Installed once at start; an empty function takes it away.
using HelpViewer = std::function<bool(const HelpPage& page, bool popup)>;
void SetHelpViewer(HelpViewer viewer);

// Takes the help requests in place of the books while it lives: the opener
// sees every request, also for a book that does not exist. For a test, which
// cannot hand an opener to a dialog made inside a loaded module; ending it
// brings back what was in place before (the book viewer, or an outer one).
using HelpOpener = std::function<bool(const HelpRequest&)>;
class ScopedHelpOpener {
 public:
  explicit ScopedHelpOpener(HelpOpener opener);
  ~ScopedHelpOpener();
  ScopedHelpOpener(const ScopedHelpOpener&) = delete;
  ScopedHelpOpener& operator=(const ScopedHelpOpener&) = delete;

 private:
  HelpOpener previous_;
};

}  // namespace platform
