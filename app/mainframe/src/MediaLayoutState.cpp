/*
 * Swaps a frame's view state for a bare, maximized media layout and back. Enter keeps the normal
 * state in m_saved and returns a stripped copy; Leave returns the saved state, so Enter has to
 * come first.
 */
#include "mainframe/MediaLayoutState.h"

FrameViewState CMediaLayoutState::Enter(const FrameViewState& normal) {
  m_saved = normal;
  // Fields that are not overwritten below carry over from the normal state.
  FrameViewState media = normal;
  media.maximized = true;
  media.barFlags = 0;
  media.addressBar = false;
  media.descBar = false;
  media.viewerDescBar = false;
  media.displayGoUp = 1;
  media.dispname = 0;
  media.shownKinds = -1;
  media.thumbWidth = kMediaThumbSide;
  media.thumbHeight = kMediaThumbSide;
  media.tabContainer = false;
  media.preview = false;
  media.iconView = true;
  media.orderPane = false;
  return media;
}

FrameViewState CMediaLayoutState::Leave(const FrameViewState& during) const {
  FrameViewState back = m_saved;
  // A second column that was not there before keeps the width it has now.
  if (m_saved.column1 == -1) {
    back.column1 = during.column1;
    back.column1Min = during.column1Min;
  }
  return back;
}
