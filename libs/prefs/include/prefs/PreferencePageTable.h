#pragma once
// The page table of the preferences dialog: ten entries in the order the
// tree shows them, eight program pages and the file-format library's
// association and display pages.

#include <string>
#include <vector>

#include "k32File/TreePreference.h"

namespace prefs {

constexpr int kPreferencePageCount = 10;
// Longest page title the tree shows.
constexpr size_t kMaxPageTitle = 29;

// The association page's parameter: the program, the ProgID of its
// pictures, and the page's three help entries.
struct ASSOCIATIONENTRY {
  HINSTANCE instance;
  int id;                // 1004
  const char* helpFile;  // "db.hlp" beside the program's help file
  int helpId;
};
struct ASSOCIATIONRECORD {
  char appName[64];
  char progId[64];
  ASSOCIATIONENTRY entries[3];
};

// Fills the record; `dbHelp` must outlive it.
void FillAssociationRecord(ASSOCIATIONRECORD& record, HINSTANCE instance, const std::string& appName,
                           const std::string& dbHelp);

// The page procedures, in table order (null for the library's pages).
struct PageProcedures {
  DLGPROC general, browser, editor, cache, thumbnailSize, viewer, colorScheme, camera;
};

// Builds the table: titles from `titles` (the '@'-separated page names),
// program pages from `module` with `record` as their parameter, the
// association page with `association`. `helpFile` is the program's help
// file. Titles are cut to kMaxPageTitle characters. Empty when the titles
// text has too few names.
std::vector<PAGEENTRY> BuildPreferencePageTable(HINSTANCE module, const std::string& titles,
                                                const PageProcedures& procs, LPARAM record, LPARAM association,
                                                const std::string& helpFile);

}  // namespace prefs
