/*
 * Runs the converter on a fresh copy of the channel study under two kinds of fault at its
 * temporary geometry file. One is a symbolic link already standing at that name; the other is
 * write failures injected through an environment variable. The link's target must stay untouched,
 * while a failed write must end with exit code 1 and leave neither the geometry nor its temporary
 * file.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "testutil.h"

namespace {

using murvtest::quote;
using murvtest::readFile;
using murvtest::runProgram;
using murvtest::TempDir;
using murvtest::writeFile;
namespace fs = std::filesystem;

// A simulation folder holding the small channel study.
struct Channel {
  TempDir tmp;
  fs::path sim = tmp.path() / "channel";
  Channel() { murvtest::copyTree(std::string(MURV_TEST_DATA_DIR) + "/converter/channel", sim); }
  murvtest::RunResult run() { return runProgram("murvConverter", quote(sim.string())); }
};

// The full-disk hook of the platform layer for the programs started while it lives.
struct FullDisk {
  // The last argument 1 overwrites any earlier value; the destructor removes it so later tests run
  // without the fault.
  explicit FullDisk(const std::string& spec) { setenv("MURV_FAIL_WRITE", spec.c_str(), 1); }
  ~FullDisk() { unsetenv("MURV_FAIL_WRITE"); }
};

TEST(ConverterFaults, ALinkAtTheTemporaryNameIsNotWrittenThrough) {
  Channel c;
  const fs::path victim = c.tmp.path() / "outside.txt";
  writeFile(victim, "outside the folder");
  fs::create_directories(c.sim / "input");
  fs::create_symlink(victim, c.sim / "input/geometry.murv.tmp");
  auto r = c.run();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(readFile(victim), "outside the folder");
  EXPECT_FALSE(fs::is_symlink(c.sim / "input/geometry.murv"));
  EXPECT_GT(fs::file_size(c.sim / "input/geometry.murv"), 1000u);
  // symlink_status looks at the link itself, so a dangling link left behind would still be found.
  EXPECT_FALSE(fs::exists(fs::symlink_status(c.sim / "input/geometry.murv.tmp")));
}

TEST(ConverterFaults, AFullDiskWhileWritingTheGeometryStopsTheRunWithoutAFile) {
  for (const char* spec : {"input/geometry.murv.tmp", "input/geometry.murv.tmp:500"}) {
    SCOPED_TRACE(spec);
    Channel c;
    FullDisk disk(spec);
    auto r = c.run();
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("Unable to write file input\\geometry.murv"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(c.sim / "input/geometry.murv"));
    EXPECT_FALSE(fs::exists(c.sim / "input/geometry.murv.tmp"));
  }
}

}  // namespace
