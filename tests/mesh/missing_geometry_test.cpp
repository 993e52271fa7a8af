#include <gtest/gtest.h>

#include "studyFolder.h"

namespace {

// The programs that read the geometry file, run on a study folder before the converter: each
// says which program writes the file.
TEST(MissingGeometry, ToolsAndSolverNameTheConverter) {
  murvtest::StudyFolder study({murvtest::example("dambreak_buildings")});
  for (const char* program : {"murvZone", "murvPorosityMapper", "murvSolver"}) {
    SCOPED_TRACE(program);
    const murvtest::RunResult r = study.run(program);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("The file does not exist " + study.str() + "\\input\\geometry.murv"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("It is written by murvConverter: run murvConverter on this simulation folder first"),
              std::string::npos)
        << r.err;
  }
}

}  // namespace
