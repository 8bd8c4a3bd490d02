/*
 * Turns a press of a wizard button into an Action that the caller carries out; nothing here posts
 * a message or touches a window. FindButton looks up the row for a page and control, and Decide
 * combines that row's rule with the host's live answers from Ask. WizardLifecycle separately
 * tracks whether a sheet is absent, shown or hidden, so that a request to show it can be answered
 * with create, reshow or leave as is. LayoutFace and FaceState are plain calculations for drawing
 * a button and depend on their arguments alone.
 */
#include "vmbwizard/WizardLogic.h"

#include <algorithm>

namespace wizard {

namespace {

// Rows stand in index order, so position and index agree. The template id does not follow the
// index: page 5 uses 358 and page 6 uses 355.
constexpr PageSpec kPages[] = {
    {0, 350, 204, 4020}, {1, 351, 214, 4020}, {2, 352, 206, 4068}, {3, 353, 248, 4050}, {4, 354, 207, 4017},
    {5, 358, 208, 4053}, {6, 355, 210, 4063}, {7, 356, 213, 4046}, {8, 357, 212, 4035}, {9, 359, 209, 4057},
};

using R = Rule;
// clang-format off
constexpr ButtonSpec kButtons[] = {
    // Start page: the camera wizard and the nine task pages.
    {0, 1014, 4071, 205, R::Post, 10005},
    {0, 1027, 4074, 214, R::Page, 0, 0, 0, 0, false, 0, 1},
    {0, 1016, 4077, 206, R::Page, 0, 0, 0, 0, false, 0, 2},
    {0, 1028, 4069, 248, R::Page, 0, 0, 0, 0, false, 0, 3},
    {0, 1019, 4075, 207, R::Page, 0, 0, 0, 0, false, 0, 4},
    {0, 1025, 4078, 208, R::Page, 0, 0, 0, 0, false, 0, 5},
    {0, 1015, 4076, 210, R::Page, 0, 0, 0, 0, false, 0, 6},
    {0, 1023, 4070, 213, R::Page, 0, 0, 0, 0, false, 0, 7},
    {0, 1024, 4073, 212, R::Page, 0, 0, 0, 0, false, 0, 8},
    {0, 1026, 4072, 209, R::Page, 0, 0, 0, 0, false, 0, 9},
    // Memory card.
    {1, 1017, 4041, 246, R::Post, 10080},
    {1, 1021, 4039, 247, R::NeedQuery, 10081, 0, kQueryMailFiles, kWarnNoFiles},
    {1, 1016, 4040, 249, R::Post, 10061},
    // Scanner.
    {2, 1017, 4064, 215, R::Post, 10006},
    {2, 1021, 4065, 216, R::Post, 10007},
    {2, 1016, 4067, 217, R::Post, 10008},
    {2, 1018, 4066, 218, R::Post, 10011},
    // Digital video.
    {3, 1017, 4047, 219, R::Post, 10721},
    {3, 1021, 4048, 220, R::Post, 10722},
    {3, 1016, 4049, 221, R::Post, 10726},
    // Edit image.
    {4, 1017, 4021, 222, R::ViewerAware, 10401, 11101},
    {4, 1023, 4030, 223, R::ViewerAware, 10402, 11102},
    {4, 1019, 4029, 224, R::ViewerAware, 10416, 11106, 0, 0, false, 1},
    {4, 1018, 4034, 230, R::ViewerAware, 10416, 11106, 0, 0, false, 8},
    {4, 1021, 4022, 225, R::ViewerAware, 10451, 10451},
    {4, 1020, 4033, 226, R::ViewerAware, 10452, 10452},
    {4, 1022, 4032, 228, R::ViewerAware, 10453, 10453},
    {4, 1015, 4031, 227, R::ViewerAware, 10454, 10454},
    {4, 1016, 4023, 229, R::RedEye, 10508, 11113},
    // Edit video.
    {5, 1017, 4052, 231, R::NeedQuery, 10725, 0, kQuerySingleVideo, kWarnNoVideo},
    {5, 1021, 4051, 232, R::NeedQuery, 10723, 0, kQuerySingleVideo, kWarnNoVideo},
    // Printer.
    {6, 1017, 4062, 236, R::NeedQuery, 10050, 0, kQueryPictures, kWarnNoPictures, true},
    {6, 1019, 4058, 238, R::NeedQuery, 10051, 0, kQueryPictures, kWarnNoPictures, true},
    {6, 1021, 4060, 239, R::NeedQuery, 10052, 0, kQueryPictures, kWarnNoPictures, true},
    {6, 1023, 4061, 237, R::NeedQuery, 10053, 0, kQueryPictures, kWarnNoPictures, true},
    {6, 1020, 4059, 240, R::Calendar, 10504},
    // CD disc.
    {7, 1017, 4044, 245, R::NeedQuery, 10513, 0, kQueryDiscFiles, kWarnNoFiles},
    {7, 1021, 4045, 244, R::NeedQuery, 10512, 0, kQueryDiscFiles, kWarnNoFiles},
    // Internet.
    {8, 1017, 4036, 241, R::NeedQuery, 10014, 0, kQueryMailFiles, kWarnNoFiles},
    {8, 1021, 4038, 242, R::NeedQuery, 10611, 0, kQueryPictures, kWarnNoPictures},
    {8, 1016, 4037, 243, R::NeedQuery, 10612, 0, kQueryPictures, kWarnNoPictures},
    // Find.
    {9, 1017, 4054, 233, R::FindMessage, kMsgFindFiles, 0, 0, 0, true},
    {9, 1021, 4056, 234, R::FindMessage, kMsgFindDuplicates, 0, 0, 0, true},
    {9, 1016, 4055, 235, R::FindMessage, kMsgFindByDate, 0, 0, 0, true},
};
// clang-format on

Action Warn(int warning) {
  Action a;
  a.kind = Action::Warn;
  a.warning = warning;
  return a;
}

// Copies the row's minimise flag and start tab along with the command; `message` stays false, so
// the command is an ordinary one unless the caller changes that.
Action PostMain(const ButtonSpec& b) {
  Action a;
  a.kind = Action::Post;
  a.command = b.main;
  a.minimise = b.minimise;
  a.startTab = b.startTab;
  return a;
}

}  // namespace

// An unknown code gives 0, which is no text id of this table.
UINT WarningText(int warning) {
  switch (warning) {
    case kWarnNoPictures: return 201;
    case kWarnNoVideo: return 202;
    case kWarnNoFiles: return 203;
    case kWarnShowAtStartOff: return 200;
    case kWarnRaw: return 300;
    default: return 0;
  }
}

std::span<const PageSpec> Pages() { return kPages; }
std::span<const ButtonSpec> Buttons() { return kButtons; }

// Control ids repeat between pages (1017 occurs on pages 1 to 9), so the page has to match too.
// The result points into the static table and stays valid; it is null when no row matches.
const ButtonSpec* FindButton(int page, int control) {
  for (const ButtonSpec& b : kButtons) {
    if (b.page == page && b.control == control) return &b;
  }
  return nullptr;
}

bool Ask(WizardQueryProc query, int id, int* out) { return query && query(id, out) != FALSE; }

Action Decide(const ButtonSpec& b, bool hostEnabled, WizardQueryProc query) {
  // Page switches are settled before the host is asked anything, so they work even while it is
  // disabled or there is no callback.
  if (b.rule == Rule::Page) {
    Action a;
    a.kind = Action::SwitchPage;
    a.page = b.toPage;
    return a;
  }
  // Every task button: nothing while the host is busy or shows a print
  // preview.
  if (!hostEnabled || !Ask(query, kQueryNoPreview)) return {};
  // The callback's int pointer really addresses an HWND here, so the variable behind it must be a
  // full HWND. It is cleared first so that a TRUE answer without a window written counts as no
  // viewer.
  auto viewerWindow = [&](HWND* viewer) {
    *viewer = nullptr;
    return Ask(query, kQueryViewer, reinterpret_cast<int*>(viewer)) && *viewer;
  };
  switch (b.rule) {
    case Rule::Post: return PostMain(b);
    // For example, control 1017 on page 5 asks query 6: TRUE posts 10725, FALSE gives warning 101.
    case Rule::NeedQuery: return Ask(query, b.query) ? PostMain(b) : Warn(b.warning);
    case Rule::FindMessage: {
      Action a = PostMain(b);
      a.message = true;
      return a;
    }
    case Rule::ViewerAware:
    case Rule::RedEye: {
      HWND viewer = nullptr;
      if (viewerWindow(&viewer)) {
        Action a;
        a.kind = Action::PostToViewer;
        // The viewer has its own command ids: control 1017 on page 4 sends 11101 here but 10401 to
        // the main window. The selection is not queried on this path.
        a.command = b.viewer;
        a.viewer = viewer;
        a.startTab = b.startTab;
        return a;
      }
      // Without a viewer, ViewerAware is settled here, while RedEye goes on to the same two checks
      // as Calendar.
      if (b.rule == Rule::ViewerAware) return Ask(query, kQueryPictures) ? PostMain(b) : Warn(kWarnNoPictures);
      [[fallthrough]];
    }
    case Rule::Calendar:
      // Asked before the single-picture query, so a RAW file gets its own warning whatever that
      // query would answer.
      if (Ask(query, kQueryRawFile)) return Warn(kWarnRaw);
      return Ask(query, kQuerySinglePicture) ? PostMain(b) : Warn(kWarnNoPictures);
    case Rule::Page: break;
  }
  return {};
}

// The state becomes Shown before the caller has done anything, so each call must be followed by
// the returned step. From None, two calls in a row give Create and then ShowAsIs.
WizardLifecycle::Show WizardLifecycle::Easy() {
  const State was = m_state;
  m_state = State::Shown;
  switch (was) {
    case State::Hidden: return Show::Reshow;
    case State::Shown: return Show::ShowAsIs;
    case State::None: break;
  }
  return Show::Create;
}

void WizardLifecycle::Hidden() {
  // A hide reported after Destroyed() must not turn None into Hidden, or the next Easy() would ask
  // to reshow a sheet that is gone.
  if (m_state == State::Shown) m_state = State::Hidden;
}

void WizardLifecycle::Destroyed() { m_state = State::None; }

FaceLayout LayoutFace(int width, int height, int iconWidth, int iconHeight, int align, bool hasText) {
  FaceLayout f;
  width = std::max(width, 0);
  height = std::max(height, 0);
  // An icon lacking either dimension counts as absent, and the text area then takes the whole
  // face.
  const bool icon = iconWidth > 0 && iconHeight > 0;
  if (!icon) {
    f.text = {0, 0, width, height};
    return f;
  }
  f.icon.width = iconWidth;
  f.icon.height = iconHeight;
  if (!hasText) {
    f.icon.x = (width - iconWidth) / 2;
    f.icon.y = (height - iconHeight) / 2;
    return f;
  }
  switch (align) {
    case kIconAbove: {
      f.icon.x = (width - iconWidth) / 2;
      // A 120 by 100 face with a 48 by 48 icon puts the icon at x 36 and y 52 / 6 = 8. The text
      // top is counted from the face's top edge: 48 + 3 = 51, leaving an area 110 wide and 49
      // high.
      f.icon.y = std::max(height - iconHeight, 0) / 6;
      const int top = iconHeight + kIconMargin;
      f.text = {5, top, std::max(width - 10, 0), std::max(height - top, 0)};
      break;
    }
    case kIconRight:
      f.icon.x = width - kIconMargin - iconWidth;
      f.icon.y = (height - iconHeight) / 2;
      // The text ends where the icon starts: a width of 200 and a 32 pixel icon give 165 for both.
      // On a face too narrow for the icon x goes negative, and the text width is held at 0.
      f.text = {0, 0, std::max(f.icon.x, 0), height};
      break;
    // Takes kIconLeft and also any unknown alignment.
    default:
      f.icon.x = kIconMargin;
      f.icon.y = (height - iconHeight) / 2;
      f.text = {kIconMargin + iconWidth, 0, std::max(width - kIconMargin - iconWidth, 0), height};
      break;
  }
  return f;
}

int FaceState(bool disabled, bool pressed, bool hot, bool closeButton) {
  // The order of the tests sets the priority: disabled beats pressed, and a pressed close button
  // gives 3, not 2.
  if (disabled) return 4;
  if (pressed) return 3;
  if (hot || closeButton) return 2;
  return 1;
}

}  // namespace wizard
