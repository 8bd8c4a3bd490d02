/*
 * Connects the print commands of the browser and the viewer to the print layouts. A table ties
 * each command id to a layout and an action, and the handlers pass these, with the files to print,
 * to replaceable hooks; ProgramHooks supplies the real ones. In viewer mode the shown file and its
 * page are used, otherwise the browser's selection. Hooks are looked up when a command runs, so
 * they can be set before or after the command objects are made.
 */
#include "mainframeui/PrintCommands.h"

#include <filesystem>
#include <memory>
#include <utility>

#include "appcore/AppResources.h"
#include "appcore/FileKinds.h"
#include "appcore/MessageBoxes.h"
#include "mainframeui/CommandHost.h"
#include "mainframe/ViewerCommandRules.h"
#include "viewer/ViewerFileList.h"
#include "viewerui/ViewerControl.h"
#include "platform/MessageBoxCodes.h"
#include "platform/ui/Messages.h"
#include "print/PrintDialogs.h"
#include "print/PrintLayouts.h"

namespace {

// One set shared by all command objects, made on first use and empty until UseHooks fills it.
PrintHooks& Hooks() {
  static PrintHooks hooks;
  return hooks;
}

struct LayoutCommand {
  UINT id;
  PrintLayout layout;
  PrintCommandAction action;
};

constexpr LayoutCommand kLayoutCommands[] = {
    {print_cmd::kImageOptions, PrintLayout::Image, PrintCommandAction::Options},
    {print_cmd::kImagePrint, PrintLayout::Image, PrintCommandAction::Print},
    {print_cmd::kImagePreview, PrintLayout::Image, PrintCommandAction::Preview},
    {print_cmd::kIndexOptions, PrintLayout::ThumbnailIndex, PrintCommandAction::Options},
    {print_cmd::kIndexPrint, PrintLayout::ThumbnailIndex, PrintCommandAction::Print},
    {print_cmd::kIndexPreview, PrintLayout::ThumbnailIndex, PrintCommandAction::Preview},
    {print_cmd::kCardOptions, PrintLayout::Card, PrintCommandAction::Options},
    {print_cmd::kCardPrint, PrintLayout::Card, PrintCommandAction::Print},
    {print_cmd::kCardPreview, PrintLayout::Card, PrintCommandAction::Preview},
    {print_cmd::kSpecialOptions, PrintLayout::Special, PrintCommandAction::Options},
    {print_cmd::kSpecialPrint, PrintLayout::Special, PrintCommandAction::Print},
    {print_cmd::kSpecialPreview, PrintLayout::Special, PrintCommandAction::Preview},
};

// Relies on the values of the ids: the four options ids must lie between these two, and no print
// or preview id may.
bool IsOptionsCommand(UINT id) { return id >= print_cmd::kImageOptions && id <= print_cmd::kSpecialOptions; }

}  // namespace

void CPrintCommands::UseHooks(PrintHooks hooks) { Hooks() = std::move(hooks); }

PrintHooks CPrintCommands::ProgramHooks() {
  PrintHooks hooks;
  hooks.runLayout = [](HWND owner, PrintLayout layout, PrintCommandAction action, const std::vector<std::string>& files,
                       int page) {
    static constexpr PrintLayoutKind kKinds[] = {PrintLayoutKind::kImage, PrintLayoutKind::kThumbnail,
                                                 PrintLayoutKind::kCard, PrintLayoutKind::kSpecial};
    // The value of PrintLayout is the index, so the array and the enum must list the layouts in
    // the same order.
    const PrintLayoutKind kind = kKinds[static_cast<int>(layout)];
    wxWindow* parent = platform::ui::GetHandleWindow(owner);
    // A contact sheet's preview may show the browser's thumbnails: copies,
    // since the browser may move on while the preview stays open.
    CPrintItemList::ThumbnailSource thumbnails;
    // Null when the owner's window is not a command host, in which case no thumbnails are offered.
    auto* frame = dynamic_cast<CCommandHost*>(parent);
    if (frame && layout == PrintLayout::ThumbnailIndex && action != PrintCommandAction::Print) {
      // Shared ownership keeps the copies alive as long as any copy of the callback, even after
      // this hook has returned.
      auto copies = std::make_shared<std::vector<std::vector<uint8_t>>>(frame->SelectedBrowserThumbnails());
      thumbnails = [copies](int index) {
        // An index outside the copies gives an empty thumbnail.
        return index >= 0 && static_cast<size_t>(index) < copies->size() ? (*copies)[static_cast<size_t>(index)]
                                                                         : CPrintItemList::Dib();
      };
    }
    if (action == PrintCommandAction::Options)
      RunPrintLayoutOptions(parent, kind, files, std::move(thumbnails), page);
    else
      RunPrintLayout(parent, kind, files,
                     action == PrintCommandAction::Print ? ::PrintAction::kPrint : ::PrintAction::kPreview,
                     std::move(thumbnails), page);
  };
  hooks.printerCount = [] { return PrinterCount(); };
  hooks.pageSetup = [](HWND owner) { RunPageSetup(platform::ui::GetHandleWindow(owner)); };
  return hooks;
}

// Leaves layout and action untouched when the id is not a layout command.
bool CPrintCommands::LayoutOfCommand(UINT id, PrintLayout* layout, PrintCommandAction* action) {
  for (const LayoutCommand& c : kLayoutCommands) {
    if (c.id != id) continue;
    *layout = c.layout;
    *action = c.action;
    return true;
  }
  return false;
}

CPrintCommands::CPrintCommands(CCommandHost& frame, viewer::IViewerControl& viewer)
    : CFrameCommands(frame), m_viewer(viewer) {
  for (const LayoutCommand& c : kLayoutCommands) {
    OnCommand(c.id, [this, c] {
      // The contact sheet's options are not offered in the media layout.
      if (c.id == print_cmd::kIndexOptions && Frame().IsMediaLayout()) return;
      if (!Hooks().runLayout) return;
      // In the viewer the layouts print the shown file.
      std::string shown;
      // Without a current path in the viewer, the command falls through to the browser's selection
      // below.
      if (Frame().IsViewerMode() && m_viewer.GetCurrentPath(&shown)) {
        // Auto advance is off while the hook runs and is started again afterwards, so the early
        // return has to come after the restart.
        m_viewer.StopAutoAdvance();
        // The page shown of a multi-page file is the one printed.
        Hooks().runLayout(Frame().WindowHandle(), c.layout, c.action, {shown}, m_viewer.PrintPage());
        m_viewer.StartAutoAdvance();
        return;
      }
      Hooks().runLayout(Frame().WindowHandle(), c.layout, c.action, Frame().Session().SelectedPaths(), 0);
    });
    // The options commands keep the frame's rule for pictures (a shown
    // folder with pictures selected), which is asked first; printing and
    // previewing need only the layouts.
    if (!IsOptionsCommand(c.id))
      OnUpdateCommandUI(c.id, [](CCmdUI* ui) { ui->Enable(Hooks().runLayout ? TRUE : FALSE); });
  }
  OnCommand(print_cmd::kPageSetup, [this] { PageSetup(); });
  OnUpdateCommandUI(print_cmd::kPageSetup, [](CCmdUI* ui) { ui->Enable(TRUE); });

  OnCommand(print_cmd::kViewerPageSetup, [this] {
    // The same condition as in the update handler, checked again because a command can arrive
    // without its enabling having been asked.
    if (!Frame().IsViewerMode() || !m_viewer.List().HasFiles()) return;
    m_viewer.StopAutoAdvance();
    PageSetup();
    m_viewer.StartAutoAdvance();
  });
  OnUpdateCommandUI(print_cmd::kViewerPageSetup, [this](CCmdUI* ui) {
    ui->Enable(Frame().IsViewerMode() && m_viewer.List().HasFiles() ? TRUE : FALSE);
  });
  constexpr std::pair<UINT, PrintLayout> kViewerOptions[] = {{print_cmd::kViewerImageOptions, PrintLayout::Image},
                                                             {print_cmd::kViewerCardOptions, PrintLayout::Card},
                                                             {print_cmd::kViewerSpecialOptions, PrintLayout::Special}};
  for (const auto& [id, layout] : kViewerOptions) {
    // Copies layout under its own name because a lambda cannot capture a structured binding
    // directly before C++20.
    OnCommand(id, [this, layout = layout] {
      std::string shown;
      if (!Hooks().runLayout || !ShownPath(&shown)) return;
      m_viewer.StopAutoAdvance();
      // The options' print or preview takes the page shown, as printing does.
      Hooks().runLayout(Frame().WindowHandle(), layout, PrintCommandAction::Options, {shown}, m_viewer.PrintPage());
      m_viewer.StartAutoAdvance();
    });
    OnUpdateCommandUI(id, [this](CCmdUI* ui) {
      std::string shown;
      // The path is filled only if the hook exists and the viewer has a file, so the rules below
      // are asked only then.
      bool can = Hooks().runLayout && ShownPath(&shown);
      if (can) {
        viewerrules::ShownFile f;
        f.present = true;
        DWORD flags = 0;
        f.image = appcore::GetFileTypeEx(shown.c_str(), &flags) == appcore::FILEKIND_IMAGE;
        f.shortcut = (flags & appcore::FILEKIND_F_SHORTCUT) != 0;
        // The extension keeps its dot, so a.jpg gives .jpg.
        can = viewerrules::CanSetLayoutOptions(f, std::filesystem::path(shown).extension().string());
      }
      ui->Enable(can ? TRUE : FALSE);
    });
  }
}

// GetCurrentPath fills the path, so the test for empty has to come after it.
bool CPrintCommands::ShownPath(std::string* path) const {
  return Frame().IsViewerMode() && m_viewer.GetCurrentPath(path) && !path->empty();
}

// A missing hook for the count is treated as no printer, so the user gets the message and the page
// setup is not opened. A missing page setup hook makes the command do nothing.
void CPrintCommands::PageSetup() {
  const int printers = Hooks().printerCount ? Hooks().printerCount() : 0;
  if (printers <= 0) {
    appcore::ShowMessageBoxById(Frame().WindowHandle(), print_cmd::kIdsNoPrinter, MB_OK | MB_ICONINFORMATION, 0, 0, 0);
    return;
  }
  if (Hooks().pageSetup) Hooks().pageSetup(Frame().WindowHandle());
}
