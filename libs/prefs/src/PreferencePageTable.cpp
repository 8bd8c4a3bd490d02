/*
 * Builds the table of preference pages and the record for the association page. The titles text is
 * split at '@' and each page picks its title by position, while a fixed list at the end sets the
 * order of the pages. Pages with a dialog procedure of their own carry the module and the caller's
 * record; the two library pages carry a page number instead and have no procedure.
 */
#include "prefs/PreferencePageTable.h"

#include <cstring>

#include "PageSupport.h"
#include "appcore/Preferences.h"
#include "prefs/PreferencePage.h"

namespace prefs {

namespace {

// Tokens of the titles text (General@Image Editor@...).
enum Title : int {
  // The values are positions in the '@' separated text, so they must follow its order. Positions 5
  // to 7 have no constant here, and kTitleCount is one past the highest position used.
  kGeneral = 0,
  kImageEditor = 1,
  kCache = 2,
  kThumbnailSize = 3,
  kViewer = 4,
  kDisplay = 8,
  kAssociate = 9,
  kColorScheme = 10,
  kCameraExif = 11,
  kBrowser = 12,
  kTitleCount = 13,
};
constexpr int kAssociationHelp = 1053;
constexpr int kDisplayHelp = 1054;
constexpr int kAssociationEntryId = 1004;

// Keeps empty pieces so that later positions don't shift: "a@@b" gives "a", "" and "b", and an
// empty text gives one empty piece.
std::vector<std::string> SplitTitles(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find('@', start);
    out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return out;
    start = at + 1;
  }
}

}  // namespace

// Starts from a zeroed record; the three entries differ only in their help id.
void FillAssociationRecord(ASSOCIATIONRECORD& record, HINSTANCE instance, const std::string& appName,
                           const std::string& dbHelp) {
  record = {};
  detail::CopyText(record.appName, appName);
  detail::CopyText(record.progId, appcore::kImageProgId);
  constexpr int kHelpIds[] = {1057, 1055, 1055};
  for (int i = 0; i < 3; ++i) record.entries[i] = {instance, kAssociationEntryId, dbHelp.c_str(), kHelpIds[i]};
}

std::vector<PAGEENTRY> BuildPreferencePageTable(HINSTANCE module, const std::string& titles,
                                                const PageProcedures& procs, LPARAM record, LPARAM association,
                                                const std::string& helpFile) {
  std::vector<std::string> names = SplitTitles(titles);
  for (std::string& name : names) {
    if (name.size() > kMaxPageTitle) name.resize(kMaxPageTitle);
  }
  // The lambdas below index `names` without a check, so a text with fewer than 13 pieces gives an
  // empty table instead.
  if (names.size() < kTitleCount) return {};
  const std::string help = helpFile + ">d";
  auto program = [&](Title title, int templateId, DLGPROC proc) {
    PAGEENTRY e{};
    e.kind = KTP_KIND_PAGE;
    e.module = module;
    e.templateId = templateId;
    detail::CopyText(e.title, names[title]);
    detail::CopyText(e.title2, names[title]);
    e.procedure = proc;
    e.parameter = record;
    detail::CopyText(e.helpFile, help);
    // The dialog template's number doubles as its help context, so renumbering a template also
    // changes the help topic asked for.
    e.helpContext = templateId;
    return e;
  };
  // Module and procedure stay zero from the initializer, and the help context has to be passed in
  // because `page` is a library page number.
  auto library = [&](Title title, int kind, int page, LPARAM parameter, int helpContext) {
    PAGEENTRY e{};
    e.kind = kind;
    e.templateId = page;
    detail::CopyText(e.title, names[title]);
    detail::CopyText(e.title2, names[title]);
    e.parameter = parameter;
    detail::CopyText(e.helpFile, help);
    e.helpContext = helpContext;
    return e;
  };
  // This order is the order of the result, not that of the titles: Browser has title position 12
  // but stands second.
  return {program(kGeneral, IDD_PREF_GENERAL, procs.general),
          program(kBrowser, IDD_PREF_BROWSER, procs.browser),
          program(kImageEditor, IDD_PREF_EDITOR, procs.editor),
          program(kCache, IDD_PREF_CACHE, procs.cache),
          program(kThumbnailSize, IDD_PREF_THUMBSIZE, procs.thumbnailSize),
          library(kAssociate, KTP_KIND_ASSOCIATION, KTP_PAGE_ASSOCIATION, association, kAssociationHelp),
          program(kViewer, IDD_PREF_VIEWER, procs.viewer),
          library(kDisplay, KTP_KIND_PAGE, KTP_PAGE_DISPLAY, 0, kDisplayHelp),
          program(kColorScheme, IDD_PREF_COLORS, procs.colorScheme),
          program(kCameraExif, IDD_PREF_CAMERA, procs.camera)};
}

}  // namespace prefs
