#pragma once
// The outside editing tools "VMB85.Rotate", "VMB85.BnC" and "VMB85.ClrBaln":
// in-process components of the edit-tool interface (IAdjustTool) over the
// transform engine and the one-click corrections. Each takes its option
// block through SetOptionData and works in DoAction: the source and its mask
// stay the caller's; the result (and a result mask when the caller asks and
// gave a mask) are new buffers that become the caller's. Late-bound callers
// reach the same methods by name (GetIDsOfNames/Invoke, DISPIDs in slot
// order).
//
// The server module (Adjtools) registers the three classes itself
// (DllRegisterServer); RegisterEditToolsIfMissing does that for the program
// folder's module when the classes are not registered yet.

#include <cstdint>

#include "trimwiz/IAdjustTool.h"

namespace adjtools {

constexpr char kRotateProgId[] = "VMB85.Rotate";
constexpr char kBrightnessProgId[] = "VMB85.BnC";
constexpr char kColourBalanceProgId[] = "VMB85.ClrBaln";

constexpr CLSID CLSID_Rotate = platform::GuidFromText("{6E1C3A52-8B47-4C0E-9D2F-3A61B7E40C11}");
constexpr CLSID CLSID_BrightContrast = platform::GuidFromText("{6E1C3A52-8B47-4C0E-9D2F-3A61B7E40C12}");
constexpr CLSID CLSID_ColourBalance = platform::GuidFromText("{6E1C3A52-8B47-4C0E-9D2F-3A61B7E40C13}");

// Option blocks (sizes and fields from byte 264).
constexpr LONG kRotateOptionSize = 288;       // 264 mode (0 turn by the angle, 1 mirror left to
                                              // right), 272 angle (double, degrees clockwise),
                                              // 280 fill colour (red, green, blue bytes)
constexpr LONG kBrightnessOptionSize = 288;   // 264 auto, 268 brightness and 272 contrast
                                              // (-100..100), 276 an option byte (kept)
constexpr LONG kColourBalanceOptionSize = 272;  // 264 red, 265 green, 266 blue level (127: as is)

// The methods that follow slot 21 on these tools.
struct IAdjustToolAuto : IAdjustTool {
  virtual BOOL DoAutoAdjust(HBUF32 src, HBUF32 mask, HBUF32* dst) = 0;  // 22
  virtual void EnableGamma(LONG flag) = 0;                              // 23
  virtual BSTR GetHelpString() = 0;                                     // 24

 protected:
  ~IAdjustToolAuto() = default;
};

}  // namespace adjtools

// Registers the module "Adjtools" of the program folder when "VMB85.BnC" is
// not registered yet. S_OK when the tools are registered (now or before).
HRESULT RegisterEditToolsIfMissing();
