#pragma once

#include <gtest/gtest.h>

#include <string>

#include "studyFolder.h"

namespace murvtest {

// The dam-break example with its chain run once, the converter allowed to write the geometry anew.
inline void prepareExampleChain(const StudyFolder& study) {
  std::string conv = study.file("primary_files/input.conv");
  conv.replace(conv.find("overwrite 0"), 11, "overwrite 1");
  study.write("primary_files/input.conv", conv);
  const RunResult r = study.runAll({"murvConverter", "murvZone", "murvSolver", "murvPostProcess"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
}

}  // namespace murvtest
