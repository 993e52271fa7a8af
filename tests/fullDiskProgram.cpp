// Linked only into the test builds of the programs (build/test-bin): the full-disk seam and the
// kill at a step switched on from the environment, so that whole-program tests reach them.

#include <cstdlib>

#include "fullDisk.h"
#include "killStep.h"

namespace {

[[maybe_unused]] const bool switched_on = [] {
  const char* fault = std::getenv("MURV_FAIL_WRITE");
  if (fault && *fault) murvtest::setFullDisk(fault);
  const char* kill_at = std::getenv("MURV_KILL_AT");
  const char* trace = std::getenv("MURV_STEP_TRACE");
  if ((kill_at && *kill_at) || (trace && *trace))
    murvtest::setKillStep(kill_at ? std::strtoull(kill_at, nullptr, 10) : 0, trace ? trace : "");
  const char* hold_at = std::getenv("MURV_HOLD_AT");
  const char* until = std::getenv("MURV_HOLD_UNTIL");
  if (hold_at && *hold_at && until && *until) murvtest::setHoldStep(std::strtoull(hold_at, nullptr, 10), until);
  return true;
}();

}  // namespace
