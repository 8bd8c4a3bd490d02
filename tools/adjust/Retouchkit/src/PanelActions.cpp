/*
 * Applies the panels' settings to a session's working image and replays recorded ones. A recorded
 * state is decoded first, then becomes an option block for a COM edit tool or goes straight to a
 * built-in routine, and the result replaces the working image. RunTool holds the tools' common
 * calling order, options before action, and RunToolOnWorkingImage adds the hand-over to the
 * session. PanelReplayers wraps these functions, one for each tab, behind a range check.
 */
#include "PanelActions.h"

#include <cstring>

#include "Retouchkit/Tone.h"
#include "Retouchkit/Variations.h"
#include "adjtools/EditTools.h"
#include "EffectPanels.h"
#include "trimwiz/CropOption.h"

namespace retouch {

bool ToolRef::Create(const char* progId) {
  // A holder that already has a tool keeps it, whatever ProgID is asked for; call Reset first to
  // change tools.
  if (m_tool) return true;
  void* out = nullptr;
  if (platform::CoCreateInstanceByProgID(progId, nullptr, IAdjustTool::Iid(), &out) != S_OK || !out) return false;
  m_tool = static_cast<IAdjustTool*>(out);
  return true;
}

void ToolRef::Reset() {
  if (m_tool) m_tool->Release();
  m_tool = nullptr;
}

bool RunTool(IAdjustTool* tool, void* block, HBUF32 src, HBUF32 mask, HBUF32* dst, HBUF32* dstMask) {
  // The options must be set before DoAction. When this check fails, *dst has not been cleared yet,
  // so callers start with null themselves.
  if (!tool || !src || !tool->SetOptionData(block)) return false;
  *dst = nullptr;
  if (dstMask) *dstMask = nullptr;
  // A result mask is requested only when a mask goes in. Success without a picture counts as
  // failure, and a picture that comes with a failure is freed.
  if (!tool->DoAction(src, mask, dst, mask ? dstMask : nullptr) || !*dst) {
    if (*dst) buf32Free(*dst);
    *dst = nullptr;
    return false;
  }
  return true;
}

bool RunToolOnWorkingImage(AdjustSession& s, IAdjustTool* tool, void* block) {
  HBUF32 result = nullptr, resultMask = nullptr;
  if (!RunTool(tool, block, s.WorkingImage(), s.Mask(), &result, &resultMask)) return false;
  s.SetWorkingImage(result);
  // Picture and mask are replaced together, so that a tool which changes the size, such as the
  // crop, keeps them matching.
  if (s.Mask()) s.SetMask(resultMask);
  return true;
}

bool ApplyRotate(AdjustSession& s, const uint8_t* state) {
  auto block = RotateBlockFromState(state);
  if (!block) return false;
  ToolRef tool;
  return tool.Create(kRotateProgId) && RunToolOnWorkingImage(s, tool.get(), block->data());
}

bool ApplyHueSatRecord(AdjustSession& s, const uint8_t* state) {
  auto h = HueSatFromState(state);
  HBUF32 out = nullptr;
  // No COM tool is involved here, and the mask only goes in: the session keeps the one it has.
  if (!h || !ApplyHueSat(s.WorkingImage(), s.Mask(), *h, &out)) return false;
  s.SetWorkingImage(out);
  return true;
}

bool ApplyCrop(AdjustSession& s, const uint8_t* state) {
  int w = 0, h = 0;
  // The size is read at replay time, because earlier records may have changed the working image.
  if (!buf32GetWHU(s.WorkingImage(), &w, &h, nullptr)) return false;
  // A rectangle recorded on a larger picture is clipped to this one; one
  // with nothing left is skipped.
  auto rect = CropRectFromState(state, w, h);
  if (!rect) return false;
  ToolRef tool;
  if (!tool.Create("VMB85.Crop")) return false;
  std::vector<uint8_t> block(trimwiz::kCropOptionSize, 0);
  trimwiz::CropSettings settings;
  settings.mode = trimwiz::kCropToRect;
  settings.rect = *rect;
  trimwiz::WriteCropOption(block.data(), settings);
  // Set before the run, since DoAction takes no colour of its own.
  tool.get()->SetTransparentColor(s.transparentColor);
  return RunToolOnWorkingImage(s, tool.get(), block.data());
}

bool RunAutoAdjust(IAdjustTool* tool, HBUF32 src, HBUF32 mask, HBUF32* dst) {
  *dst = nullptr;
  if (!tool || !src) return false;
  // The cast is unchecked: the caller must pass a tool that really implements IAdjustToolAuto.
  if (!static_cast<adjtools::IAdjustToolAuto*>(tool)->DoAutoAdjust(src, mask, dst) || !*dst) {
    if (*dst) buf32Free(*dst);
    *dst = nullptr;
    return false;
  }
  return true;
}

bool ApplyBrightContrast(AdjustSession& s, IAdjustTool* tool, const BrightContrast& v) {
  if (!tool) return false;
  tool->SetTransparentColor(s.transparentColor);
  // Auto ignores the values in the block and yields a picture only, so the session's mask is left
  // as it is.
  if (v.autoAdjust) {
    HBUF32 out = nullptr;
    if (!RunAutoAdjust(tool, s.WorkingImage(), s.Mask(), &out)) return false;
    s.SetWorkingImage(out);
    return true;
  }
  auto block = BrightContrastBlock(v);
  return RunToolOnWorkingImage(s, tool, block.data());
}

bool ApplyColourBalance(AdjustSession& s, IAdjustTool* tool, const Levels& l) {
  if (!tool) return false;
  auto block = ColourBalanceBlock(l);
  tool->SetTransparentColor(s.transparentColor);
  return RunToolOnWorkingImage(s, tool, block.data());
}

bool ApplyBrightContrastRecord(AdjustSession& s, const uint8_t* state) {
  auto v = BrightContrastFromState(state);
  ToolRef tool;
  // The state is decoded first; a bad record creates no tool.
  return v && tool.Create(kBrightnessProgId) && ApplyBrightContrast(s, tool.get(), *v);
}

bool ApplyColourBalanceRecord(AdjustSession& s, const uint8_t* state) {
  ToolRef tool;
  return tool.Create(kColourBalanceProgId) && ApplyColourBalance(s, tool.get(), ColourBalanceFromState(state));
}

bool ApplyToneRecord(AdjustSession& s, const uint8_t* state) {
  auto levels = ToneLevelsFromPayload(state);
  // The working image is its own source here, which makes ApplyToneStep write to a new buffer;
  // null means that no preview is mapped.
  return levels && ApplyToneStep(s, s.WorkingImage(), nullptr, *levels);
}

std::vector<AdjustSession::Replayer> PanelReplayers() {
  // Each tab's record: whether its state is in range (a record out of range
  // is skipped), and how it is applied (a failure there fails the replay:
  // the picture must not be handed back unchanged as if it were done).
  struct Replay {
    int tab;
    bool (*inRange)(const AdjustSession&, const uint8_t*);
    AdjustSession::Replayer apply;
  };
  const Replay replays[] = {
      {kTabRotate, [](const AdjustSession&, const uint8_t* st) { return RotateBlockFromState(st).has_value(); },
       ApplyRotate},
      {kTabCrop,
       [](const AdjustSession& s, const uint8_t* st) {
         int w = 0, h = 0;
         // When the size cannot be read the check passes on purpose: ApplyCrop then fails on the
         // same call, and the replay fails instead of skipping the record.
         return !buf32GetWHU(s.WorkingImage(), &w, &h, nullptr) || CropRectFromState(st, w, h).has_value();
       },
       ApplyCrop},
      {kTabHueSat, [](const AdjustSession&, const uint8_t* st) { return HueSatFromState(st).has_value(); },
       ApplyHueSatRecord},
      {kTabBrightness, [](const AdjustSession&, const uint8_t* st) { return BrightContrastFromState(st).has_value(); },
       ApplyBrightContrastRecord},
      {kTabColourBalance, [](const AdjustSession&, const uint8_t*) { return true; }, ApplyColourBalanceRecord},
      {kTabTone, [](const AdjustSession&, const uint8_t* st) { return ToneLevelsFromPayload(st).has_value(); },
       ApplyToneRecord},
      {kTabFocus, [](const AdjustSession&, const uint8_t* st) { return FocusFromState(st).has_value(); },
       ApplyFocusRecord},
      {kTabTwoColour, [](const AdjustSession&, const uint8_t* st) { return st != nullptr; }, ApplyTwoColourRecord},
      // An item that cannot be found (a plug-in no longer installed) does
      // nothing, as its preset does in the dialog.
      {kTabArtistic,
       [](const AdjustSession&, const uint8_t* st) { return ArtisticRecordFindsItsItem(st); }, ApplyArtisticRecord},
  };
  // Indexed by tab number, so the order of the rows above does not matter. A tab without a row
  // would keep an empty function.
  std::vector<AdjustSession::Replayer> r(kTabCount);
  // The lambda copies both functions, as the table is local and gone once this returns.
  for (const Replay& replay : replays)
    r[static_cast<size_t>(replay.tab)] = [inRange = replay.inRange, apply = replay.apply](AdjustSession& s,
                                                                                          const uint8_t* st) {
      // Out of range returns true without calling apply, which lets the replay go on to the next
      // record.
      return !inRange(s, st) || apply(s, st);
    };
  return r;
}

}  // namespace retouch
