#pragma once
// The panels' work on a session without windows: the edit tools they
// drive, and the replay of each tab's history records.

#include <vector>

#include "Retouchkit/AdjustSession.h"
#include "Retouchkit/Tone.h"
#include "Retouchkit/Variations.h"
#include "trimwiz/IAdjustTool.h"

namespace retouch {

// An edit tool made by its ProgID, released with the holder.
class ToolRef {
 public:
  ToolRef() = default;
  ~ToolRef() { Reset(); }
  ToolRef(const ToolRef&) = delete;
  ToolRef& operator=(const ToolRef&) = delete;
  bool Create(const char* progId);
  void Reset();
  IAdjustTool* get() const { return m_tool; }
  explicit operator bool() const { return m_tool != nullptr; }

 private:
  IAdjustTool* m_tool = nullptr;
};

// Runs the tool's DoAction on the session's working image and mask with
// the given option block; on success the results replace them.
bool RunToolOnWorkingImage(AdjustSession& s, IAdjustTool* tool, void* block);
// The same on any source: results into *dst and *dstMask.
bool RunTool(IAdjustTool* tool, void* block, HBUF32 src, HBUF32 mask, HBUF32* dst, HBUF32* dstMask);

bool ApplyRotate(AdjustSession& s, const uint8_t* state);
bool ApplyHueSatRecord(AdjustSession& s, const uint8_t* state);
bool ApplyCrop(AdjustSession& s, const uint8_t* state);
bool ApplyBrightContrastRecord(AdjustSession& s, const uint8_t* state);
bool ApplyColourBalanceRecord(AdjustSession& s, const uint8_t* state);
bool ApplyToneRecord(AdjustSession& s, const uint8_t* state);

// The tool's automatic correction (slot 22 of the brightness and colour
// balance tools) into a new buffer.
bool RunAutoAdjust(IAdjustTool* tool, HBUF32 src, HBUF32 mask, HBUF32* dst);
// The brightness and contrast setting on the working image: Auto through
// the automatic correction (the mask stays), else through the option block.
bool ApplyBrightContrast(AdjustSession& s, IAdjustTool* tool, const BrightContrast& v);
bool ApplyColourBalance(AdjustSession& s, IAdjustTool* tool, const Levels& l);

// Replayers for every tab: a record whose state is out of range is skipped
// (true); one whose tool cannot be made or fails is a failure (false).
std::vector<AdjustSession::Replayer> PanelReplayers();

}  // namespace retouch
