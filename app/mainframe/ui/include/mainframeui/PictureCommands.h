#pragma once
// Adds the command groups of zip packing, descriptions and ranks, the
// favourites menu, the external editors and the wallpaper to the frame.

class CCommandHost;
struct PaneOperations;

void InstallPictureCommands(CCommandHost& frame, const PaneOperations& panes);
