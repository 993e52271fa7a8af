#ifndef MV_FLOW_MODEL_LOOP_H
#define MV_FLOW_MODEL_LOOP_H

// The clock of the step timings, for the steps that time their parts themselves: the steady
// clock in milliseconds, the ticks of the timing report. It is read about 16 times a step, which
// the process clock, a system call, would make a large part of a small run; the loop turns the
// sums into processor time at the end of the run.

#include "common/mvPlatform.h"

namespace mvFlowLoop {
inline double now() { return static_cast<double>(mvPlatform::steadyNanoseconds()) * 1e-6; }
}  // namespace mvFlowLoop

#endif
