/*
 * Counts the file-system steps the platform reports through its hook, numbering them from 1. At
 * each step it may append a trace line, wait for a file, or kill the process. Both setters share
 * one static state with the hook, and setKillStep also resets the count.
 */
#include "killStep.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include "common/mvPlatform.h"

namespace {

struct KillStep {
  std::uint64_t kill_at = 0;
  std::uint64_t count = 0;
  std::string trace;
  std::uint64_t hold_at = 0;
  std::string until;
};

KillStep& killStep() {
  static KillStep k;
  return k;
}

void onStep(const char* operation, const std::string& native_path) {
  KillStep& k = killStep();
  // Incrementing first makes the first step 1, so a kill_at or hold_at of 0 never matches.
  ++k.count;
  if (!k.trace.empty()) {
    // Written straight to the file: the trace must not take steps of its own.
    const std::string line = std::to_string(k.count) + "\t" + operation + "\t" + native_path + "\n";
    const int fd = ::open(k.trace.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
      [[maybe_unused]] const ssize_t n = ::write(fd, line.data(), line.size());
      ::close(fd);
    }
  }
  if (k.count == k.hold_at)
    for (int wait = 0; wait < 6000 && ::access(k.until.c_str(), F_OK) != 0; ++wait) ::usleep(10000);
  if (k.count == k.kill_at) ::kill(::getpid(), SIGKILL);
}

}  // namespace

namespace murvtest {

void setKillStep(std::uint64_t kill_at, const std::string& trace) {
  KillStep& k = killStep();
  k.kill_at = kill_at;
  k.count = 0;
  k.trace = trace;
  // The hook is removed only when no kill, trace or hold is set.
  mvPlatform::setStepHook(kill_at == 0 && trace.empty() && k.hold_at == 0 ? nullptr : onStep);
}

void setHoldStep(std::uint64_t hold_at, const std::string& until) {
  KillStep& k = killStep();
  k.hold_at = hold_at;
  k.until = until;
  if (hold_at != 0) mvPlatform::setStepHook(onStep);
}

}  // namespace murvtest
