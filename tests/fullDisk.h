#ifndef MURV_TEST_FULL_DISK_H
#define MURV_TEST_FULL_DISK_H

// A disk that fills up, for tests, through the output hook of the platform unit: writes to every
// file opened for output (mvPlatform::openOut, openTemp) whose path, with slashes, ends with
// `suffix` fail once `bytes` bytes have been accepted. An empty suffix switches it off.
// The test builds of the programs (build/test-bin, run by murvtest::runProgramOnFullDisk) switch
// it on from the environment variable MURV_FAIL_WRITE="<suffix>" or "<suffix>:<bytes>"; the
// programs themselves never read that variable.

#include <cstdint>
#include <string>

namespace murvtest {

void setFullDisk(const std::string& suffix, std::uint64_t bytes);
// "<suffix>" (0 bytes) or "<suffix>:<bytes>".
void setFullDisk(const std::string& fault);

// Switched on for one scope and off again whatever happens.
struct FullDisk {
  FullDisk(const std::string& suffix, std::uint64_t bytes) { setFullDisk(suffix, bytes); }
  ~FullDisk() { setFullDisk("", 0); }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;
};

}  // namespace murvtest

#endif
