#pragma once
// Radial lens correction. Positions are on a normalised grid of gw x gh units
// laid over the w x h image (the engine uses 200 x 200); a pixel at column j
// and row i sits at x = j gw / w, y = i gh / h. With dx = x - cx, dy = y - cy
// and r2 = dx^2 + dy^2 it lands at
//   X = j + (w / gw) dx (kx1 r2 + kx2 r2^2),  Y = i + (h / gh) dy (ky1 r2 + ky2 r2^2).
// Positive coefficients push pixels away from the centre, negative ones pull
// them in.

#include <cstdint>

#include "kpibase/KpiProtocol.h"

class CWarpContext;

// What a fit did, for callers that want to know.
struct SphericalFitInfo {
  int iterationsX = 0;
  int iterationsY = 0;
};

// Finds the coefficients that change the image width by amountX percent and
// the height by amountY percent (bisection of both coefficients of an axis
// together; an amount beyond reach ends at the nearest reachable size). 0,
// or 1 when an argument is not a finite number or the image is empty.
int FitSphericalDistortion(double cx, double cy, double gw, double gh, int32_t w, int32_t h,
                           double amountX, double amountY, double& kx1, double& kx2, double& ky1,
                           double& ky2, SphericalFitInfo* info = nullptr);

// Fills mapX and mapY (w x h, row-major) with the target columns and rows.
// 0, or 3 when cancelled through the progress record (fraction f0 to f1).
int ComputeSphericalMap(CWarpContext& context, double cx, double cy, double kx1, double kx2,
                        double ky1, double ky2, double gw, double gh, int32_t w, int32_t h,
                        double* mapX, double* mapY, const DSAIK32PCB* pcb, double f0, double f1);
