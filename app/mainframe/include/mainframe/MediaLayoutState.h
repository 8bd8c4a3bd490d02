#pragma once
// What the full-screen media layout changes in the main window and what it
// gives back when it ends: the view state before, the view during, and the
// state after, so that switching on and off restores everything exactly.

#include "platform/WinTypes.h"

struct FrameViewState {
  bool maximized = false;
  int barFlags = 0;
  bool addressBar = false;
  bool descBar = false;
  bool viewerDescBar = false;
  bool tabContainer = false;
  bool preview = false;
  int alternate1PreviewWidth = 0;
  int alternate2PreviewHeight = 0;
  int displayGoUp = 0;  // the ".." entry is listed
  int dispname = 1;     // the list shows labels
  int sortKey = 0;
  int shownKinds = -1;
  int thumbWidth = 0;
  int thumbHeight = 0;
  int column0 = 0, column0Min = 0;
  int column1 = -1, column1Min = 0;  // -1: no second column
  bool iconView = true;
  bool orderPane = false;
  int tab = 0;
  bool operator==(const FrameViewState&) const = default;
};

constexpr int kMediaThumbSide = 160;

class CMediaLayoutState {
 public:
  // Remembers `normal` and gives the view the media layout shows.
  FrameViewState Enter(const FrameViewState& normal);
  // The view to go back to from `during` (what the media layout showed last).
  FrameViewState Leave(const FrameViewState& during) const;
  const FrameViewState& Saved() const { return m_saved; }

 private:
  FrameViewState m_saved;
};
