#pragma once
// The one place that knows every group of the main window's commands: adds
// them to the frame, in the order in which they are asked.

class CCommandHost;
struct PaneOperations;

// `panes`: the list's and the left pane's operations, for the groups that
// have them do things (they outlive the groups).
void InstallFrameCommands(CCommandHost& frame, const PaneOperations& panes);
