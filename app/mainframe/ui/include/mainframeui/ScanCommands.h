#pragma once
// Scanning from the main window: the acquisition manager's host (the
// browsed folder, the busy bracket, messages and the selection of the
// saved pages), its start and end with the window, and the commands 10006
// (choose the scan source), 10008 (scan into the browsed folder) and 10011
// (scan with auto-slicing, after its options). A scanner-button start that
// reaches a running program arrives as message 1131.

#include <memory>
#include <string>
#include <string_view>

#include "mainframeui/FrameCommands.h"
#include "mainframeui/PaneOperations.h"
#include "platform/WinTypes.h"
#include "res/Vmb_Res.h"

namespace scan_cmd {
constexpr UINT kSelectSource = 10006;
constexpr UINT kSaveFormat = 10007;
constexpr UINT kAcquire = 10008;
constexpr UINT kSlicingAcquire = 10011;
}  // namespace scan_cmd

// A folder that cannot be written shows this text.
constexpr UINT kIdsFolderNotWritable = res::Vmb_Res::text::FolderNotWritable;

class CScanCommands : public CFrameCommands {
 public:
  CScanCommands(CCommandHost& frame, CListOperations& list);
  ~CScanCommands() override;

  void OnFrameCreated() override;
  void OnFrameClosing() override;

  // Scans into the browsed folder; with `slicing` the pages are cut into
  // their photos by the settings in force. FALSE when nothing started.
  BOOL AcquireIntoFolder(bool slicing);
  // The auto-slicing options, then a sliced scan after OK.
  void SlicingAcquire();
  // Message 1131: the hand-over of a scanner-button start.
  LRESULT OnStiLaunch();
  // "InvokeTwain:<source>": scan from the named source; "%s not found!"
  // when no source has that name.
  BOOL InvokeSource(std::string_view name);

  // While set, the scan commands and 1131 do nothing.
  void SetBlocked(bool blocked) { m_blocked = blocked; }

 private:
  CListOperations& m_list;
  class Host;
  std::unique_ptr<Host> m_host;
  bool m_blocked = false;
  bool m_started = false;
};

// The group of `frame`, or null.
CScanCommands* FindScanCommands(CCommandHost& frame);
