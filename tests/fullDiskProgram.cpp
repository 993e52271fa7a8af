// Linked only into the test builds of the programs (build/test-bin): the full-disk seam switched
// on from the environment, so that whole-program tests reach it.

#include <cstdlib>

#include "fullDisk.h"

namespace {

[[maybe_unused]] const bool switched_on = [] {
  const char* fault = std::getenv("MURV_FAIL_WRITE");
  if (fault && *fault) murvtest::setFullDisk(fault);
  return true;
}();

}  // namespace
