#pragma once
// The print commands of the main window: for each of the four layouts its
// options (10050 to 10053), printing and previewing the selection, and page
// setup (57606); in the viewer, page setup (10804) and the options of three
// layouts for the shown file (10805 to 10807). The layouts themselves live in the print library; the frame
// reaches them through the hooks below, which the program connects at start.
// Without hooks the layout commands stay disabled.

#include <functional>
#include <string>
#include <vector>

#include "mainframeui/FrameCommands.h"
#include "platform/WinTypes.h"
#include "res/Vmb_Res.h"

namespace viewer {
class IViewerControl;
}

namespace print_cmd {
constexpr UINT kImageOptions = 10050;
constexpr UINT kIndexOptions = 10051;
constexpr UINT kCardOptions = 10052;
constexpr UINT kSpecialOptions = 10053;
constexpr UINT kIndexPrint = 10054;
constexpr UINT kIndexPreview = 10055;
constexpr UINT kImagePrint = 10056;
constexpr UINT kImagePreview = 10057;
constexpr UINT kCardPrint = 10062;
constexpr UINT kCardPreview = 10063;
constexpr UINT kSpecialPrint = 10064;
constexpr UINT kSpecialPreview = 10065;
constexpr UINT kPageSetup = 57606;
// The viewer's page setup and the options of the image, card and special
// layouts for the shown file.
constexpr UINT kViewerPageSetup = 10804;
constexpr UINT kViewerImageOptions = 10805;
constexpr UINT kViewerCardOptions = 10806;
constexpr UINT kViewerSpecialOptions = 10807;

// Shown by page setup when no printer is installed.
constexpr UINT kIdsNoPrinter = res::Vmb_Res::text::NoPrinter;
}  // namespace print_cmd

enum class PrintLayout { Image, ThumbnailIndex, Card, Special };
enum class PrintCommandAction { Options, Print, Preview };

// What the frame asks of the print library.
struct PrintHooks {
  // Runs a layout's options, or prints or previews the chosen files with it;
  // `page` is the page of a single multi-page file to print (from 1), 0 for
  // the file's default picture.
  std::function<void(HWND owner, PrintLayout, PrintCommandAction, const std::vector<std::string>& files, int page)>
      runLayout;
  // The number of printers, local and connected.
  std::function<int()> printerCount;
  // Page setup over the stored record; the record is saved on OK.
  std::function<void(HWND owner)> pageSetup;
};

class CPrintCommands : public CFrameCommands {
 public:
  CPrintCommands(CCommandHost& frame, viewer::IViewerControl& viewer);

  // The hooks of every frame (none: reset).
  static void UseHooks(PrintHooks hooks);
  // The program's own: the print library's layouts, dialogs and page setup.
  static PrintHooks ProgramHooks();

  // The layout and action of a layout command; false for other ids.
  static bool LayoutOfCommand(UINT id, PrintLayout* layout, PrintCommandAction* action);

  void PageSetup();

 private:
  // The viewer's shown file, when the frame is in the viewer.
  bool ShownPath(std::string* path) const;

  viewer::IViewerControl& m_viewer;
};
