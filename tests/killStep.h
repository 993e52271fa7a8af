#ifndef MURV_TEST_KILL_STEP_H
#define MURV_TEST_KILL_STEP_H

// A program killed between two steps that change the file system, for tests, through the step
// hook of the platform unit: the process ends with SIGKILL before its step `kill_at` (counted
// from 1; 0 never), and every step is appended, one line "<n>\t<operation>\t<path>", to the file
// `trace` when one is given. The test builds of the programs (build/test-bin, run by
// murvtest::runProgramKilledAt) switch it on from the environment variables MURV_KILL_AT and
// MURV_STEP_TRACE; the programs themselves never read them.

#include <cstdint>
#include <string>

namespace murvtest {

void setKillStep(std::uint64_t kill_at, const std::string& trace);

}  // namespace murvtest

#endif
