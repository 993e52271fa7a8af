#ifndef MURV_TEST_KILL_STEP_H
#define MURV_TEST_KILL_STEP_H

// A program killed between two steps that change the file system, for tests, through the step
// hook of the platform unit: the process ends with SIGKILL before its step `kill_at` (counted
// from 1; 0 never), and every step is appended, one line "<n>\t<operation>\t<path>", to the file
// `trace` when one is given. The test builds of the programs (build/test-bin, run by
// murvtest::runProgramKilledAt) switch it on from the environment variables MURV_KILL_AT and
// MURV_STEP_TRACE; the programs themselves never read them.
//
// A program held at a step, alike (setHoldStep, from MURV_HOLD_AT and MURV_HOLD_UNTIL): before
// its step `hold_at` (traced first) it waits until the file `until` exists, at most a minute,
// then goes on: a test runs another program on the folder meanwhile.

#include <cstdint>
#include <string>

namespace murvtest {

void setKillStep(std::uint64_t kill_at, const std::string& trace);
void setHoldStep(std::uint64_t hold_at, const std::string& until);

}  // namespace murvtest

#endif
