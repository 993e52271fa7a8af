// A file operation that fails is said with the system's cause at the end of the program's own
// line ("<text> <path>: Read-only file system"), whatever the program and the operation: a
// folder on a read-only file system, too few file descriptors, a disk that fills up.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "frame/exampleChain.h"
#include "studyFolder.h"

namespace {

using namespace murvtest;

// The lines of a console stream that report a failed open or creation of a file.
std::vector<std::string> openFailures(const std::string& err) {
  std::vector<std::string> lines;
  std::istringstream in(err);
  std::string line;
  while (std::getline(in, line))
    for (const char* words : {"Unable to open", "can't open", "cannot be opened", "can't create", "Can't create"})
      if (line.find(words) != std::string::npos) {
        lines.push_back(line);
        break;
      }
  return lines;
}

// A program run in a private view of the file system where the study folder is mounted
// read-only (a chmod does not stop root, who runs the tests in CI).
std::string readOnly(const StudyFolder& study) {
  return "unshare -m sh -c 'mount --bind " + study.str() + " " + study.str() + " && mount -o remount,bind,ro " +
         study.str() + " && exec \"$0\" \"$@\"' ";
}

TEST(FileCauses, ReadOnlyFolderIsNamed) {
  StudyFolder study({example("dambreak")});
  ASSERT_NO_FATAL_FAILURE(prepareExampleChain(study));
  const std::string probe = "unshare -m sh -c 'mount --bind " + study.str() + " " + study.str() +
                            " && mount -o remount,bind,ro " + study.str() + " && ! touch " + study.str() +
                            "/probe' >/dev/null 2>&1";
  if (std::system(probe.c_str()) != 0) GTEST_SKIP() << "no private read-only mount here (needs root)";
  const std::string folder = study.str() + "\\";
  const std::string lock = "Can't create the lock file " + folder +
                           "murvSolver.lock that holds the simulation folder for this run: Read-only file system \n";
  const struct {
    const char* program;
    std::string line;
  } cases[] = {
      // every program holds the folder first, through its lock file
      {"murvConverter", lock},
      {"murvZone", lock},
      {"murvSolver", lock},
      {"murvPostProcess", lock},
  };
  for (const auto& c : cases) {
    const RunResult r = study.run(c.program, readOnly(study));
    EXPECT_EQ(r.exit_code, 1) << c.program << "\n" << r.err;
    EXPECT_NE(r.err.find("[Err.] " + c.line), std::string::npos) << c.program << "\n" << r.err;
  }
}

// However few descriptors are left, a file that exists and cannot be opened is said with the cause.
TEST(FileCauses, TooFewDescriptorsAreNamed) {
  if (addressSanitizer) GTEST_SKIP() << "the sanitizer's runtime takes descriptors of its own";
  StudyFolder study({example("dambreak")});
  ASSERT_NO_FATAL_FAILURE(prepareExampleChain(study));
  for (const char* program : {"murvConverter", "murvSolver"}) {
    int named = 0;
    for (int n = 4; n <= 12; ++n) {
      // The limit set in a shell of its own once the streams are redirected (the shell's own
      // redirections need descriptors above 10).
      const RunResult r = study.run(program, "sh -c 'ulimit -n " + std::to_string(n) + " && exec \"$0\" \"$@\"' ");
      for (const std::string& line : openFailures(r.err)) {
        EXPECT_EQ(r.exit_code, 1) << program << " with " << n << " descriptors\n" << r.err;
        EXPECT_NE(line.find(": Too many open files "), std::string::npos)
            << program << " with " << n << " descriptors: " << line;
        ++named;
      }
    }
    EXPECT_GT(named, 0) << program << " never ran short of descriptors between 4 and 12";
  }
}

// A disk that fills up while a file is written (the test builds' seam: the system's write
// refuses with ENOSPC).
TEST(FileCauses, FullDiskIsNamed) {
  StudyFolder prepared({example("dambreak")});
  ASSERT_NO_FATAL_FAILURE(prepareExampleChain(prepared));
  const struct {
    const char* program;
    const char* file;  // the file (its path's end) whose writes fail
    const char* line;  // the end of the line that says so
  } cases[] = {
      {"murvConverter", "input/geometry.murv.tmp", "Unable to write file input\\geometry.murv"},
      {"murvConverter", "log/cells.txt", "\\log\\cells.txt"},
      {"murvZone", "input/friction_manning_map.txt.tmp", "Unable to write input\\friction_manning_map.txt"},
      {"murvSolver", "output/ResultHydro.bin", "\\output\\ResultHydro.bin cannot be written"},
      {"murvSolver", "log/edge_bnd_factors.txt", "\\log\\edge_bnd_factors.txt cannot be written"},
      {"murvPostProcess", "output/ResultHydro_Max.txt.tmp", "\\output\\ResultHydro_Max.txt cannot be written"},
  };
  for (const auto& c : cases) {
    StudyFolder study({prepared.path()});
    const RunResult r = runProgramOnFullDisk(c.program, quote(study.str()), std::string(c.file) + ":100");
    EXPECT_EQ(r.exit_code, 1) << c.program << " " << c.file << "\n" << r.err;
    EXPECT_NE(r.err.find(std::string(c.line) + ": No space left on device \n"), std::string::npos)
        << c.program << " " << c.file << "\n"
        << r.err;
  }
}

}  // namespace
