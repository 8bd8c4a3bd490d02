/*
 * Connects the print commands to hooks that do the actual work. One table ties each layout command
 * to its layout and action; the constructor registers a handler for each row, and LayoutOfCommand
 * searches the same table. The hooks live in one shared object that is read when a command runs or
 * is updated, so UseHooks also affects handlers registered earlier.
 */
#include "mainframe/PrintCommands.h"

#include <utility>

#include "appcore/AppResources.h"
#include "appcore/MessageBoxes.h"
#include "mainframe/MainFrame.h"
#include "platform/MessageBoxCodes.h"

namespace {

// As a local static the object is built on first use, so it does not depend on the order in which
// globals are initialised.
PrintHooks& Hooks() {
  static PrintHooks hooks;
  return hooks;
}

struct LayoutCommand {
  UINT id;
  PrintLayout layout;
  PrintAction action;
};

constexpr LayoutCommand kLayoutCommands[] = {
    {print_cmd::kImageOptions, PrintLayout::Image, PrintAction::Options},
    {print_cmd::kImagePrint, PrintLayout::Image, PrintAction::Print},
    {print_cmd::kImagePreview, PrintLayout::Image, PrintAction::Preview},
    {print_cmd::kIndexOptions, PrintLayout::ThumbnailIndex, PrintAction::Options},
    {print_cmd::kIndexPrint, PrintLayout::ThumbnailIndex, PrintAction::Print},
    {print_cmd::kIndexPreview, PrintLayout::ThumbnailIndex, PrintAction::Preview},
    {print_cmd::kCardOptions, PrintLayout::Card, PrintAction::Options},
    {print_cmd::kCardPrint, PrintLayout::Card, PrintAction::Print},
    {print_cmd::kCardPreview, PrintLayout::Card, PrintAction::Preview},
    {print_cmd::kSpecialOptions, PrintLayout::Special, PrintAction::Options},
    {print_cmd::kSpecialPrint, PrintLayout::Special, PrintAction::Print},
    {print_cmd::kSpecialPreview, PrintLayout::Special, PrintAction::Preview},
};

// Counts on the options ids forming one run; an id placed between these two bounds would also be
// taken for an options command.
bool IsOptionsCommand(UINT id) { return id >= print_cmd::kImageOptions && id <= print_cmd::kSpecialOptions; }

}  // namespace

// Replaces the whole set, so a hook left empty in the new set drops the earlier one.
void CPrintCommands::UseHooks(PrintHooks hooks) { Hooks() = std::move(hooks); }

// Both pointers must be valid when the id is known; for an unknown id they are not written.
bool CPrintCommands::LayoutOfCommand(UINT id, PrintLayout* layout, PrintAction* action) {
  for (const LayoutCommand& c : kLayoutCommands) {
    if (c.id != id) continue;
    *layout = c.layout;
    *action = c.action;
    return true;
  }
  return false;
}

CPrintCommands::CPrintCommands(CMainFrame& frame) : CFrameCommands(frame) {
  for (const LayoutCommand& c : kLayoutCommands) {
    // The handler holds its own copy of the table row but only a pointer to this object, which
    // must therefore live as long as the handler can run.
    OnCommand(c.id, [this, c] {
      if (Hooks().runLayout) Hooks().runLayout(Frame().GetSafeHwnd(), c.layout, c.action);
    });
    // The options commands keep the frame's rule for pictures (a shown
    // folder with pictures selected), which is asked first; printing and
    // previewing need only the layouts.
    if (!IsOptionsCommand(c.id))
      OnUpdateCommandUI(c.id, [](CCmdUI* ui) { ui->Enable(Hooks().runLayout ? TRUE : FALSE); });
  }
  OnCommand(print_cmd::kPageSetup, [this] { PageSetup(); });
  OnUpdateCommandUI(print_cmd::kPageSetup, [](CCmdUI* ui) { ui->Enable(TRUE); });
}

void CPrintCommands::PageSetup() {
  // An unset printerCount hook counts as no printers, so the message appears and pageSetup is not
  // reached.
  const int printers = Hooks().printerCount ? Hooks().printerCount() : 0;
  if (printers <= 0) {
    appcore::ShowMessageBoxById(Frame().GetSafeHwnd(), print_cmd::kIdsNoPrinter, MB_OK | MB_ICONINFORMATION, 0, 0, 0);
    return;
  }
  if (Hooks().pageSetup) Hooks().pageSetup(Frame().GetSafeHwnd());
}
