// The registry of the flow models and what reads it outside the solver's run: the models
// section of `murvSolver -h` and the model list the scripts and benches take from it.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "models.h"
#include "testUtil.h"

namespace {

bool startsWith(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }

// Row k holds id k (the factory takes the maker of a row by its id), every name is a model's
// once, and every row says what the lists and the mapper print of it.
TEST(ModelRegistry, RowsAreCompleteAndInTheOrderOfTheirIds) {
  ASSERT_EQ(mvModels::rows().size(), mvModels::count);
  std::set<std::string> names;
  for (std::size_t k = 0; k < mvModels::count; ++k) {
    const mvModelRow& row = mvModels::rows()[k];
    ASSERT_NE(row.name, nullptr) << "row " << k << " was never filled";
    SCOPED_TRACE(row.name);
    EXPECT_EQ(static_cast<std::size_t>(row.id), k);
    EXPECT_TRUE(names.insert(row.name).second) << "a second row of the name";
    EXPECT_EQ(mvModels::find(row.name), &row);
    EXPECT_NE(row.description, nullptr);
    EXPECT_NE(row.schemes & scheme_godunov, 0u) << "every model computes the default scheme";
    for (const mvModelReference& r : row.references) EXPECT_GT(std::string(r.citation).size(), 40u) << r.label;
    if (row.porosity_maps != mvPorosityMaps::none) {
      EXPECT_NE(row.tag, nullptr);
      EXPECT_NE(row.mapper_description, nullptr);
    }
  }
  EXPECT_EQ(mvModels::find("SWES"), nullptr) << "names compare exactly";
  EXPECT_STREQ(mvModels::row(mvModels::default_model).name, "swes");
}

// The help, after the sections every program prints, lists each registered model on one line
// in the layout the scripts read: its name, its description, the schemes it computes.
TEST(ModelRegistry, EveryModelIsListedInTheSolverHelp) {
  const murvtest::RunResult help = murvtest::runProgram("murvSolver", "-h");
  ASSERT_EQ(help.exit_code, 0);
  const std::size_t at = help.out.find("\nCREATED FILES :\n");
  const std::size_t section = help.out.find("\n\nMODELS (keyword model_hyperb) :\n");
  ASSERT_NE(at, std::string::npos);
  ASSERT_NE(section, std::string::npos) << help.out;
  EXPECT_LT(at, section);
  std::istringstream lines(help.out.substr(section + 2));
  std::string line;
  std::getline(lines, line);
  for (const mvModelRow& row : mvModels::rows()) {
    ASSERT_TRUE(std::getline(lines, line)) << row.name << " is missing";
    EXPECT_TRUE(startsWith(line, "  " + mvModels::paddedName(row) + " : " + row.description + "; num_scheme ")) << line;
    for (const mvScheme& s : mvModels::schemes()) {
      const bool listed = line.find(std::string(" ") + s.name) != std::string::npos;
      EXPECT_EQ(listed, (row.schemes & s.bit) != 0) << line << ": " << s.name;
    }
    EXPECT_EQ(line.find("; hot start") != std::string::npos, row.hot_start) << line;
  }
  EXPECT_FALSE(std::getline(lines, line)) << "after the models: " << line;
}

// scripts/solver_models.sh, which the scripts and benches source, reads back the registry from
// the help: every model, the models of each scheme, the models with porosity maps.
TEST(ModelRegistry, TheScriptsReadTheModelsFromTheHelp) {
  auto models = [](const std::string& want) {
    const std::string cmd = ". " + murvtest::quote(std::string(MURV_SOURCE_DIR) + "/scripts/solver_models.sh") +
                            " && solver_models " + murvtest::quote(MURV_BIN_DIR) + " " + want;
    murvtest::TempDir dir;
    const murvtest::fs::path out = dir.path() / "out";
    EXPECT_EQ(std::system(("sh -c " + murvtest::quote(cmd) + " >" + murvtest::quote(out.string())).c_str()), 0);
    std::istringstream lines(murvtest::readFile(out));
    std::vector<std::string> names;
    for (std::string name; std::getline(lines, name);) names.push_back(name);
    return names;
  };
  EXPECT_EQ(models(""), murvtest::modelNames());
  for (const mvScheme& s : mvModels::schemes()) {
    std::vector<std::string> expected;
    for (const murvtest::ModelScheme& c : murvtest::modelSchemes())
      if (c.scheme == s.name) expected.push_back(c.model);
    EXPECT_EQ(models(s.name), expected) << s.name;
  }
  std::vector<std::string> mapped;
  for (const mvModelRow& row : mvModels::rows())
    if (row.porosity_maps != mvPorosityMaps::none) mapped.push_back(row.name);
  EXPECT_EQ(models("porosity_maps"), mapped);
}

}  // namespace
