#pragma once
// The one place that knows every group of the main window's commands: adds
// them to the frame, in the order in which they are asked.

class CCommandHost;

void InstallFrameCommands(CCommandHost& frame);
