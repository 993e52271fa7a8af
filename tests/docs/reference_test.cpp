// The user reference in docs/ must list every key the parameter readers accept, and nothing
// they refuse, so that a key added to a reader cannot stay undocumented. It also checks that the
// pages link to one another and to anchors that exist.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "models.h"
#include "murvConverter/mvConverterParam.h"
#include "murvPorosityMapper/mvPorosityMapperParam.h"
#include "murvPostProcess/mvPostProcessParam.h"
#include "murvSolver/common/mvSolverParam.h"
#include "murvZone/mvZonePipeline.h"

namespace {

const std::filesystem::path docs_dir = std::filesystem::path(MURV_SOURCE_DIR) / "docs";

std::vector<std::string> readLines(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The names in the first cell of the table rows of one "## " section: "| `name` | ...".
std::set<std::string> documentedNames(const std::string& page, const std::string& heading) {
  const std::vector<std::string> lines = readLines(docs_dir / page);
  std::set<std::string> names;
  bool inside = false;
  for (const std::string& line : lines) {
    if (line.rfind("## ", 0) == 0) inside = line == heading;
    if (!inside || line.rfind("| `", 0) != 0) continue;
    const std::size_t end = line.find('`', 3);
    if (end != std::string::npos) names.insert(line.substr(3, end - 3));
  }
  return names;
}

struct KeyCase {
  const char* page;
  const char* heading;
  std::vector<std::string> keys;
};

std::vector<std::string> zoneMapNames() {
  std::vector<std::string> names;
  const mvZonePipeline pipeline(nullptr, nullptr);
  for (const auto& entry : pipeline.getMapKinds()) {
    const std::string& path = entry.first;
    names.push_back(path.substr(path.find('\\') + 1));
  }
  return names;
}

std::string listOf(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += " " + n;
  return text;
}

TEST(UserReference, EveryAcceptedKeyIsDocumentedAndNoOther) {
  const std::vector<KeyCase> cases = {
      {"murvConverter.md", "## Keys of input.conv", mvConverterParam::acceptedKeys()},
      {"murvSolver.md", "## Keys of input.solv", mvSolverParam::acceptedKeys()},
      {"murvPostProcess.md", "## Keys of input.postproc", mvPostProcessParam::acceptedKeys()},
      {"murvPorosityMapper.md", "## Keys of input.pmap", mvPorosityMapperParam::acceptedKeys()},
      {"murvZone.md", "## Maps it writes", zoneMapNames()},
  };
  for (const KeyCase& c : cases) {
    ASSERT_TRUE(std::filesystem::exists(docs_dir / c.page)) << c.page;
    const std::set<std::string> documented = documentedNames(c.page, c.heading);
    const std::set<std::string> accepted(c.keys.begin(), c.keys.end());
    EXPECT_EQ(accepted.size(), c.keys.size()) << c.page << ": a key is listed twice by its reader";
    std::vector<std::string> undocumented, unknown;
    std::set_difference(accepted.begin(), accepted.end(), documented.begin(), documented.end(),
                        std::back_inserter(undocumented));
    std::set_difference(documented.begin(), documented.end(), accepted.begin(), accepted.end(),
                        std::back_inserter(unknown));
    EXPECT_TRUE(undocumented.empty()) << c.page << " (" << c.heading << ") lacks:" << listOf(undocumented);
    EXPECT_TRUE(unknown.empty()) << c.page << " (" << c.heading
                                 << ") lists what the reader refuses:" << listOf(unknown);
  }
}

// The names in the first cell of the rows of the table whose header row begins with `header`.
std::set<std::string> tableNames(const std::string& page, const std::string& header) {
  std::set<std::string> names;
  bool inside = false;
  for (const std::string& line : readLines(docs_dir / page)) {
    if (line.rfind(header, 0) == 0) inside = true;
    if (!inside) continue;
    if (line.rfind("|", 0) != 0) break;
    if (line.rfind("| `", 0) != 0 || line.rfind(header, 0) == 0) continue;
    const std::size_t end = line.find('`', 3);
    if (end != std::string::npos) names.insert(line.substr(3, end - 3));
  }
  return names;
}

// Every registered model has its row in the solver page's table of flow models and among the
// values of model_hyperb, and, when the porosity mapper writes maps for it, in the mapper page's
// table of maps; the tables name no model the registry lacks.
TEST(UserReference, EveryRegisteredModelIsDocumented) {
  std::set<std::string> models, mapped;
  for (const mvModelRow& row : mvModels::rows()) {
    models.insert(row.name);
    if (row.porosity_maps != mvPorosityMaps::none) mapped.insert(row.name);
  }
  EXPECT_EQ(tableNames("murvSolver.md", "| `model_hyperb` | model |"), models);
  EXPECT_EQ(tableNames("murvPorosityMapper.md", "| `model` | maps |"), mapped);
  std::string values;
  for (const std::string& line : readLines(docs_dir / "murvSolver.md"))
    if (line.rfind("| `model_hyperb` | `", 0) == 0) values = line;
  for (const std::string& name : models)
    EXPECT_NE(values.find("`" + name + "`"), std::string::npos) << "model_hyperb row lacks " << name << ": " << values;
}

// The anchor a heading gets on the usual Markdown renderers: lower case, punctuation dropped,
// blanks made hyphens.
std::string anchorOf(const std::string& heading) {
  std::string anchor;
  for (char c : heading) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '-' || c == '_') {
      anchor += static_cast<char>(std::tolower(u));
    } else if (c == ' ') {
      anchor += '-';
    }
  }
  return anchor;
}

std::set<std::string> anchorsOf(const std::filesystem::path& page) {
  std::set<std::string> anchors;
  bool code = false;
  for (const std::string& line : readLines(page)) {
    if (line.rfind("```", 0) == 0) code = !code;
    if (code || line.empty() || line[0] != '#') continue;
    const std::size_t text = line.find_first_not_of('#');
    if (text == std::string::npos || line[text] != ' ') continue;
    anchors.insert(anchorOf(line.substr(text + 1)));
  }
  return anchors;
}

// Every "](target)" of a page: a file next to it, optionally with "#anchor", or an anchor alone.
void checkLinks(const std::filesystem::path& page, std::set<std::string>& linked_pages) {
  std::ifstream in(page);
  std::stringstream text;
  text << in.rdbuf();
  const std::string content = text.str();
  for (std::size_t at = content.find("]("); at != std::string::npos; at = content.find("](", at + 2)) {
    const std::size_t end = content.find(')', at);
    ASSERT_NE(end, std::string::npos) << page;
    const std::string target = content.substr(at + 2, end - at - 2);
    if (target.rfind("http", 0) == 0) continue;
    const std::size_t hash = target.find('#');
    const std::string file = target.substr(0, hash);
    const std::filesystem::path linked = file.empty() ? page : page.parent_path() / file;
    ASSERT_TRUE(std::filesystem::exists(linked)) << page.filename() << " links to a missing " << target;
    linked_pages.insert(std::filesystem::canonical(linked).string());
    if (hash != std::string::npos && linked.extension() == ".md") {
      EXPECT_TRUE(anchorsOf(linked).count(target.substr(hash + 1)))
          << page.filename() << " links to a missing anchor " << target;
    }
  }
}

TEST(UserReference, ReadmeLinksEveryPageAndLinksResolve) {
  std::set<std::string> from_readme;
  checkLinks(std::filesystem::path(MURV_SOURCE_DIR) / "README.md", from_readme);
  std::set<std::string> others;
  std::vector<std::filesystem::path> pages;
  for (const auto& entry : std::filesystem::directory_iterator(docs_dir))
    if (entry.path().extension() == ".md") pages.push_back(entry.path());
  ASSERT_FALSE(pages.empty()) << docs_dir;
  for (const auto& page : pages) {
    EXPECT_TRUE(from_readme.count(std::filesystem::canonical(page).string()))
        << "README.md does not link " << page.filename();
    checkLinks(page, others);
  }
}

}  // namespace
