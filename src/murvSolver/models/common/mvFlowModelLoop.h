#ifndef MV_FLOW_MODEL_LOOP_H
#define MV_FLOW_MODEL_LOOP_H

// The process clock of the step timings, for the steps that time their parts themselves.

#include "common/mvPlatform.h"

namespace mvFlowLoop {
inline double now() { return static_cast<double>(mvPlatform::processClock()); }
}  // namespace mvFlowLoop

#endif
