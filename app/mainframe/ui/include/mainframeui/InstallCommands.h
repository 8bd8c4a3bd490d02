#pragma once
// The one place that knows every group of the main window's commands: adds
// them to the frame, in the order in which they are asked, and hands the
// groups that work the viewer, the preview pane or the slideshow tray the
// interface of each they need (no group reaches a pane through the host).

class CCommandHost;
struct PaneOperations;
class CPreviewControl;
namespace slideshowui {
class ISlideshowTray;
}
namespace viewer {
class IViewerControl;
}

// What the frame hands those groups besides itself; each outlives them.
struct FrameControls {
  viewer::IViewerControl& viewer;
  CPreviewControl& preview;
  slideshowui::ISlideshowTray& tray;
};

// `panes`: the list's and the left pane's operations, for the groups that
// have them do things (they outlive the groups).
void InstallFrameCommands(CCommandHost& frame, const PaneOperations& panes, const FrameControls& controls);
