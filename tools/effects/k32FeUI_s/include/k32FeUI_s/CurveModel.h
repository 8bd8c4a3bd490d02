#pragma once
// The tone curve of the Custom Effect dialog without a window: the line
// fill every change of the curve goes through, curves through control
// points, their even placement, and the ready shapes of the Method menu.

#include <cstdint>

#include "k32Fe/k32Fe.h"
#include "res/k32FeUIRes.h"

namespace k32feui {

using Curve = uint8_t[256];

// Controls of the Custom Effect dialog.
constexpr int IDC_CE_PLACE = res::k32FeUIRes::CustomEffectDialog::EditorPlace;  // where the editor goes
constexpr int IDC_CE_EDITOR = 326;  // made in code (no template has it), in IDC_CE_PLACE's stead
constexpr int IDC_CE_SHOW = res::k32FeUIRes::CustomEffectDialog::ShowControlPointsCheck;
constexpr int IDC_CE_IN = res::k32FeUIRes::CustomEffectDialog::InValue;  // readouts
constexpr int IDC_CE_OUT = res::k32FeUIRes::CustomEffectDialog::OutValue;
constexpr int IDC_CE_LOAD = res::k32FeUIRes::CustomEffectDialog::LoadButton;
constexpr int IDC_CE_SAVE = res::k32FeUIRes::CustomEffectDialog::SaveButton;
constexpr int IDC_CE_METHODS = res::k32FeUIRes::CustomEffectDialog::MethodsButton;

// Commands of the Method menu.
constexpr int IDM_CURVE_CIRCLE = 401;
constexpr int IDM_CURVE_LOG = 402;
constexpr int IDM_CURVE_SINE = 403;
constexpr int IDM_CURVE_SQUARE = 404;
constexpr int IDM_CURVE_SQRT = 405;
constexpr int IDM_CURVE_INVERT = 406;
constexpr int IDM_CURVE_RESET = 407;
constexpr int IDM_CURVE_SMOOTH = 408;

void IdentityCurve(Curve curve);

// Sets the curve between (x1, y1) and (x2, y2), x in 0..255, both ends
// exact, stepping from the end with the lower output value.
void LineFill(Curve curve, int x1, int y1, int x2, int y2);

// Joins the first `count` points in order; before the first and after the
// last point the curve runs from (0, 0) and to (255, 255).
void CurveThroughPoints(Curve curve, const CustomEffectPoint* points, int count);

// Places `count` points at x = 0, s, 2s, .., 255 (s = 255 / (count - 1)),
// each on the current curve, then rebuilds the curve through them.
void PlacePointsEvenly(Curve curve, CustomEffectPoint* points, int count);

// Moves the points to the even x positions of a new count (5..9), keeping
// the curve's shape: a point between neighbours that lie nearly on one line
// with it goes onto that line, a missing last point goes to 255, other
// missing points onto the line towards (255, 255); then rebuilds the curve.
void ReplacePoints(Curve curve, CustomEffectPoint* points, int oldCount, int newCount);

// Applies a Method menu command; false for an unknown one.
bool ApplyCurveMethod(Curve curve, int command);

}  // namespace k32feui
