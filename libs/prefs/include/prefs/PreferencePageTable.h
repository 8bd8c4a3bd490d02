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
// pictures, and the page's three help entries (id 1004, "db.hlp" beside the
// program's help file).
using ASSOCIATIONENTRY = KTP_ASSOCIATIONENTRY;
using ASSOCIATIONRECORD = KTP_ASSOCIATIONRECORD;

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
