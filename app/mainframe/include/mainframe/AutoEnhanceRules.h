#pragma once
// The auto-enhance commands' rules without windows: which chosen files go to
// the auto-enhancer (and the message for each that does not), and when the
// commands are enabled.

#include <string>
#include <vector>

#include "mainframe/BrowseCommandRules.h"
#include "res/Vmb_Res.h"

namespace autoenhcmd {

// The placeholder item the auto-enhance menu takes the place of, and the
// commands of its entries (at most ten).
constexpr UINT kAutoEnhanceMenu = 10442;
constexpr UINT kFirstEntry = 10451;
constexpr int kMostEntries = 10;

// Texts of the files passed over.
constexpr UINT kIdsEditorObjectSkipped = res::Vmb_Res::text::EditorObjectNotEnhanced;  // "%s": a photo editor object file
constexpr UINT kIdsProjectSkipped = res::Vmb_Res::text::ProjectNotEnhanced;       // "%s": a project or template file
constexpr UINT kIdsRawSkipped = browsecmd::kIdsRawNotTurned;  // one camera RAW file chosen alone

// One chosen item: its name and the path it is worked on under (a
// shortcut's target, else the real path), whose extension is looked at.
struct Candidate {
  std::string name;
  std::string path;
  bool raw = false;  // a camera RAW file
};

// A message for a file passed over: the text and the path it names (empty
// for the RAW text, which names none).
struct Skipped {
  UINT text = 0;
  std::string path;
  bool operator==(const Skipped&) const = default;
};

// The paths handed to the auto-enhancer, in order; each file passed over
// adds its message to `skipped`. RAW files are named only when they are the
// one chosen item; items without a path are left out silently.
std::vector<std::string> FilesToEnhance(const std::vector<Candidate>& chosen, std::vector<Skipped>* skipped);

// Enabled while the shown folder can be changed, at least one item is chosen
// and every chosen item is a single-frame picture whose RAW mark (a type
// mismatch) agrees with a RAW extension.
bool IsEnabled(const browsecmd::CommandFacts& facts);

}  // namespace autoenhcmd
