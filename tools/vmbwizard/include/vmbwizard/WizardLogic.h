#pragma once
// The task wizard without windows: its pages and buttons as tables, what a
// button does given the host's answers, and the wizard's life (shown,
// hidden, gone) as the exported functions see it.

#include <cstdint>
#include <functional>
#include <span>

#include "platform/WinTypes.h"

namespace wizard {

// The host's callback. For query 128 `out` points to an HWND that receives
// the host's viewer window; it is null for every other query.
using WizardQueryProc = BOOL (*)(int query, int* out);

// What the wizard asks the host.
constexpr int kQueryPictures = 1;         // the selection is pictures the picture commands take
constexpr int kQueryDiscFiles = 3;        // at least one picture or video
constexpr int kQuerySinglePicture = 5;    // exactly one picture
constexpr int kQuerySingleVideo = 6;      // exactly one video
constexpr int kQueryMailFiles = 8;        // files selected and mail available
constexpr int kQueryShowAtStart = 16;     // the host shows the wizard at start
constexpr int kQuerySetShowAtStart = 32;  // the user asks for it
constexpr int kQueryClearShowAtStart = 64;
constexpr int kQueryViewer = 128;      // the host is in its viewer (out: the viewer window)
constexpr int kQueryNoPreview = 256;   // no print preview is shown
constexpr int kQueryRawFile = 517;     // the single selected file is camera RAW

// Private messages of the find page.
constexpr UINT kMsgFindFiles = 2035;
constexpr UINT kMsgFindDuplicates = 2036;
constexpr UINT kMsgFindByDate = 2037;

// The main window's command that shows the wizard.
constexpr UINT kCmdTaskWizard = 10093;

// Page indexes and controls shared by the pages.
constexpr int kPageCount = 10;
constexpr int kStartPage = 0;
constexpr int kIdLabel = 601;
constexpr int kIdBack = 2;
constexpr int kIdClose = 751;
constexpr int kIdShowAtStart = 1002;
// The code of a button's key notification (Enter, Alt+B).
constexpr int kNotifyKey = -135;

// Warning codes and the texts they show.
constexpr int kWarnNoPictures = 100;
constexpr int kWarnNoVideo = 101;
constexpr int kWarnNoFiles = 102;
constexpr int kWarnShowAtStartOff = 103;
constexpr int kWarnRaw = 104;
UINT WarningText(int warning);

// The value the Adjust Image tool reads for the tab it opens on.
constexpr char kAdjustImageKey[] = "Software\\Kavlo Systems\\Kavlo Vimbra\\8.5\\AdjustImage";
constexpr char kStartTabValue[] = "StartTab";

struct PageSpec {
  int index;
  UINT templateId;
  UINT header;  // the header text, also the page's caption
  UINT picture; // bitmap of the page's picture
};
std::span<const PageSpec> Pages();

enum class Rule {
  Page,          // switch to `page`
  Post,          // post `main`
  NeedQuery,     // `query` TRUE: post `main`, else warn
  ViewerAware,   // query 128: `viewer` to the viewer; else query 1: `main`; else warn 100
  RedEye,        // query 128: `viewer`; else 517: warn 104; else 5: `main`; else warn 100
  Calendar,      // 517: warn 104; else 5: `main`; else warn 100
  FindMessage,   // post the private message `main`
};

struct ButtonSpec {
  int page;
  int control;
  UINT icon;
  UINT description;
  Rule rule;
  UINT main = 0;
  UINT viewer = 0;
  int query = 0;
  int warning = 0;
  bool minimise = false;
  int startTab = 0;  // non-zero: written as "StartTab" before posting
  int toPage = 0;
};
// The buttons of a page in table order.
std::span<const ButtonSpec> Buttons();
const ButtonSpec* FindButton(int page, int control);

// What a button asks for.
struct Action {
  enum Kind { Nothing, Post, PostToViewer, Warn, SwitchPage } kind = Nothing;
  UINT command = 0;   // command id or private message
  bool message = false;  // a private message rather than WM_COMMAND
  HWND viewer = nullptr;
  int warning = 0;
  int page = 0;
  bool minimise = false;
  int startTab = 0;
};

// Decides a button press: `hostEnabled` false (a modal dialog is up) or a
// print preview makes a task button do nothing.
Action Decide(const ButtonSpec& button, bool hostEnabled, WizardQueryProc query);

// Asks the host; a missing callback answers FALSE.
bool Ask(WizardQueryProc query, int id, int* out = nullptr);

// Where a task button's face puts its icon and its text.
struct FaceRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const FaceRect&) const = default;
};
struct FaceLayout {
  FaceRect icon;
  FaceRect text;  // the area the wrapped text is centred in
};
// Icon alignments: left of the text, above it, right of it.
constexpr int kIconLeft = 0;
constexpr int kIconAbove = 1;
constexpr int kIconRight = 2;
constexpr int kIconMargin = 3;
// Above the text: the icon is centred across with its top at a sixth of
// the free height; the text goes in the area from 3 pixels under the
// icon's height down, 5 pixels in on both sides. Without text the icon is
// centred both ways. Left and right put the icon 3 pixels from that edge
// and the text in the rest.
FaceLayout LayoutFace(int width, int height, int iconWidth, int iconHeight, int align, bool hasText);
// The look a button is drawn in: 1 normal, 2 hovered, 3 pressed, 4
// disabled. A close or back button looks at least hovered, so that it
// always reads as active.
int FaceState(bool disabled, bool pressed, bool hot, bool closeButton);

// The wizard's life within this process.
class WizardLifecycle {
 public:
  enum class State { None, Shown, Hidden };
  // What keasywizard has to do with the sheet.
  enum class Show {
    Reshow,     // hidden by the user: place over the host, page 0, show
    ShowAsIs,   // shown: bring it up, page unchanged
    Create,     // none: make a new sheet at page 0
  };
  Show Easy();
  // The user hid the wizard (Esc, a key on the start page's close button).
  void Hidden();
  // The sheet window was destroyed.
  void Destroyed();
  // kenablewizard / kdestorywizard: whether a sheet window exists.
  bool Exists() const { return m_state != State::None; }
  State Current() const { return m_state; }

 private:
  State m_state = State::None;
};

}  // namespace wizard
