#pragma once
// Progress of one stage of a warp job: the stage owns the fraction f0 to f1
// of the record's range, split into two halves. Before each report of an
// interruptible job the context's Escape test is asked.

#include <cmath>

#include "kpibase/KpiProtocol.h"
#include "warp/WarpDriver.h"

namespace warp {

class StageProgress {
 public:
  StageProgress(const CWarpContext& context, const DSAIK32PCB* pcb, double f0, double f1)
      : m_context(context), m_pcb(pcb) {
    if (pcb) {
      const double range = double(pcb->lEndPercent) - double(pcb->lStartPercent);
      p0 = pcb->lStartPercent + long(std::trunc(range * f0));
      p1 = pcb->lStartPercent + long(std::trunc(range * f1));
      half = (p1 - p0) / 2;
    }
  }

  bool Active() const { return m_pcb && m_pcb->pProcessCBFct; }

  // Reports step `done` of `total` in the first or second half; false when
  // the job is cancelled.
  bool First(long long done, long long total) { return Report(p0 + done * half / total); }
  bool Second(long long done, long long total) {
    return Report(p0 + half + done * (p1 - p0 - half) / total);
  }

  long long p0 = 0, p1 = 0, half = 0;

 private:
  bool Report(long long position) {
    if (!Active()) return true;
    if (m_pcb->bInterruptable && m_context.EscPressed()) return false;
    m_pcb->pProcessCBFct(KPICB_PROGRESS, INT_PTR(position), 0, m_pcb->pData);
    return true;
  }

  const CWarpContext& m_context;
  const DSAIK32PCB* m_pcb;
};

}  // namespace warp
