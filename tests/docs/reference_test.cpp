// The user reference in docs/ must list every key the parameter readers accept, and nothing
// they refuse, so that a key added to a reader cannot stay undocumented; the solver's keys also
// with the values and default their rows in the reader hold. It also checks that the
// pages link to one another and to anchors that exist.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "modelTexts.h"
#include "models.h"
#include "murvConverter/mvConverterParam.h"
#include "murvPorosityMapper/mvPorosityMapperParam.h"
#include "murvPostProcess/mvPostProcessParam.h"
#include "murvSolver/common/mvSolverParam.h"
#include "murvZone/mvZonePipeline.h"
#include "studyFolder.h"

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

// The solver page's table of files names, in `output\` and `log\`, every file a run writes and no
// other: a run with every output on (probes, sections, an extraction time, store_flag all, both
// formats, the log tables) writes a file of each row's name, and nothing the table lacks. In a
// name, `<time>` stands for a result time stamp and `<label>` for a label; a row ending in "..."
// names some of its kind only (the log tables, listed in their own section).
TEST(UserReference, SolverFileTableNamesEveryFileARunWrites) {
  struct Row {
    std::regex pattern;
    std::string name;
    bool some_of_kind;
  };
  std::vector<Row> rows;
  bool inside = false;
  for (const std::string& line : readLines(docs_dir / "murvSolver.md")) {
    if (line.rfind("## ", 0) == 0) inside = line == "## Files";
    if (!inside || line.rfind("| `", 0) != 0) continue;
    const std::string first = line.substr(0, line.find(" |", 2));
    const bool some = first.size() >= 3 && first.compare(first.size() - 3, 3, "...") == 0;
    for (std::size_t at = first.find('`'); at != std::string::npos;) {
      const std::size_t end = first.find('`', at + 1);
      if (end == std::string::npos) break;
      const std::string name = first.substr(at + 1, end - at - 1);
      at = first.find('`', end + 1);
      if (name.rfind("output\\", 0) != 0 && name.rfind("log\\", 0) != 0) continue;
      std::string pattern;
      for (std::size_t k = 0; k < name.size(); ++k) {
        if (name.compare(k, 6, "<time>") == 0) {
          pattern += "[0-9]{4}d[0-9]{2}h[0-9]{2}m[0-9]{2}s[0-9]{3}";
          k += 5;
        } else if (name.compare(k, 7, "<label>") == 0) {
          pattern += ".+";
          k += 6;
        } else {
          if (std::strchr("\\.^$|()[]{}*+?", name[k]) != nullptr) pattern += '\\';
          pattern += name[k];
        }
      }
      rows.push_back({std::regex(pattern), name, some});
    }
  }
  ASSERT_FALSE(rows.empty()) << "no output\\ or log\\ row under ## Files";

  murvtest::StudyFolder study{murvtest::testData("frame/run")};
  ASSERT_EQ(study.run("murvConverter").exit_code, 0);
  // the converter's files in log\ are not the solver's
  std::set<std::string> before;
  for (const auto& entry : std::filesystem::directory_iterator(study.path("log")))
    before.insert("log\\" + entry.path().filename().string());
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"store_flag", "all"}, {"output_format", "all"}, {"log_write", "true"}, {"t_max", "40"}})
    study.set(key, value);
  const murvtest::RunResult run = study.run();
  ASSERT_EQ(run.exit_code, 0) << run.err;

  std::vector<std::string> written;
  for (const char* folder : {"output", "log"})
    for (const auto& entry : std::filesystem::directory_iterator(study.path(folder)))
      if (const std::string name = std::string(folder) + "\\" + entry.path().filename().string(); !before.count(name))
        written.push_back(name);
  // the section of the log tables, which names each of them
  std::string log_tables;
  bool in_log_tables = false;
  for (const std::string& line : readLines(docs_dir / "murvSolver.md")) {
    if (line.rfind("#", 0) == 0) in_log_tables = line == "### Log tables";
    if (in_log_tables) log_tables += line + "\n";
  }
  std::set<std::string> matched;
  bool some_of_kind = false;
  for (const Row& row : rows) some_of_kind = some_of_kind || (row.some_of_kind && row.name.rfind("log\\", 0) == 0);
  for (const std::string& file : written) {
    bool named = false;
    for (const Row& row : rows)
      if (std::regex_match(file, row.pattern)) {
        named = true;
        matched.insert(row.name);
      }
    // the log tables beyond those the row names, named in their section
    if (!named && some_of_kind && file.rfind("log\\", 0) == 0 &&
        log_tables.find("`" + file.substr(4) + "`") != std::string::npos)
      continue;
    EXPECT_TRUE(named) << file << " is written but the table of files lacks it";
  }
  for (const Row& row : rows) EXPECT_EQ(matched.count(row.name), 1u) << row.name << " is in the table but not written";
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

// The cells of a table row "| a | b |", trimmed.
std::vector<std::string> rowCells(const std::string& line) {
  std::vector<std::string> cells;
  std::size_t at = line.find('|');
  while (at != std::string::npos) {
    const std::size_t next = line.find('|', at + 1);
    if (next == std::string::npos) break;
    std::string cell = line.substr(at + 1, next - at - 1);
    const std::size_t a = cell.find_first_not_of(' ');
    const std::size_t b = cell.find_last_not_of(' ');
    cells.push_back(a == std::string::npos ? std::string() : cell.substr(a, b - a + 1));
    at = next;
  }
  return cells;
}

// The rows (as cells) of the table whose header row begins with `header`, header and rule left out.
std::vector<std::vector<std::string>> tableRows(const std::string& page, const std::string& header,
                                                std::vector<std::string>* header_cells = nullptr) {
  std::vector<std::vector<std::string>> rows;
  bool inside = false;
  for (const std::string& line : readLines(docs_dir / page)) {
    if (!inside) {
      inside = line.rfind(header, 0) == 0;
      if (inside && header_cells) *header_cells = rowCells(line);
      continue;
    }
    if (line.rfind("|", 0) != 0) break;
    if (line.rfind("|---", 0) != 0) rows.push_back(rowCells(line));
  }
  return rows;
}

// The words of a cell: its `code` spans split at blanks and commas ("`interp`, `powerlaw`",
// "`h z q fr`"), or, with `code` false, its runs of letters ("SWES (and only ...)").
std::set<std::string> cellWords(const std::string& cell, bool code) {
  std::set<std::string> words;
  std::string word;
  bool in_code = false;
  for (const char c : cell + " ") {
    if (c == '`') in_code = !in_code;
    const bool part =
        code ? (in_code && c != '`' && c != ' ' && c != ',') : std::isalnum(static_cast<unsigned char>(c)) != 0;
    if (part) {
      word += c;
    } else if (!word.empty()) {
      words.insert(word);
      word.clear();
    }
  }
  return words;
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string listOf(const std::set<std::string>& names) {
  return listOf(std::vector<std::string>(names.begin(), names.end()));
}

// Per model (registry order), the words the page gives it against those it takes, both ways.
void expectSameWords(const std::string& where, const std::map<std::string, std::set<std::string>>& documented) {
  for (std::size_t m = 0; m < mvModels::count; ++m) {
    const std::string name = mvModels::rows()[m].name;
    const std::set<std::string> taken = murvtest::boundaryWords(*murvtest::modelTexts()[m]);
    const auto it = documented.find(name);
    const std::set<std::string> listed = it == documented.end() ? std::set<std::string>() : it->second;
    std::set<std::string> missing, refused;
    std::set_difference(taken.begin(), taken.end(), listed.begin(), listed.end(),
                        std::inserter(missing, missing.end()));
    std::set_difference(listed.begin(), listed.end(), taken.begin(), taken.end(),
                        std::inserter(refused, refused.end()));
    EXPECT_TRUE(missing.empty()) << where << " lacks types " << name << " takes:" << listOf(missing);
    EXPECT_TRUE(refused.empty()) << where << " gives " << name << " types it refuses:" << listOf(refused);
  }
}

// The boundary types a user reads for each model, in the table of boundary types (its "models"
// column: "all", or the models by name) and in the flow-model table's "boundary types" column,
// are those the model's boundary files take: a type added to or refused by a model without the
// page following fails here.
TEST(UserReference, BoundaryTypesOfEveryModelAreThoseItTakes) {
  std::map<std::string, std::string> by_upper;  // "SWES" -> "swes"
  for (const mvModelRow& row : mvModels::rows()) by_upper[upper(row.name)] = row.name;

  std::map<std::string, std::set<std::string>> in_types_table;
  const auto types = tableRows("murvSolver.md", "| type | value | unit | models |");
  ASSERT_FALSE(types.empty()) << "murvSolver.md: no table of boundary types";
  for (const std::vector<std::string>& row : types) {
    ASSERT_EQ(row.size(), 4u) << "murvSolver.md, boundary types: a row of " << row.size() << " cells";
    const std::set<std::string> words = cellWords(row[0], true);
    EXPECT_FALSE(words.empty()) << "a row of no type: " << row[0];
    std::set<std::string> models;
    if (row[3] == "all") {
      for (const auto& m : by_upper) models.insert(m.second);
    } else {
      for (const std::string& w : cellWords(row[3], false))
        if (by_upper.count(w)) models.insert(by_upper[w]);
    }
    EXPECT_FALSE(models.empty()) << "type " << row[0] << " names no model: " << row[3];
    for (const std::string& m : models) in_types_table[m].insert(words.begin(), words.end());
  }
  expectSameWords("murvSolver.md's table of boundary types", in_types_table);

  std::vector<std::string> header;
  const auto models = tableRows("murvSolver.md", "| `model_hyperb` | model |", &header);
  const std::size_t column =
      static_cast<std::size_t>(std::find(header.begin(), header.end(), "boundary types") - header.begin());
  ASSERT_LT(column, header.size()) << "murvSolver.md: the flow-model table has no column \"boundary types\"";
  std::map<std::string, std::set<std::string>> in_model_table;
  for (const std::vector<std::string>& row : models) {
    ASSERT_EQ(row.size(), header.size()) << "murvSolver.md, flow models: " << row[0];
    const std::set<std::string> name = cellWords(row[0], true);
    ASSERT_EQ(name.size(), 1u) << row[0];
    in_model_table[*name.begin()] = cellWords(row[column], true);
  }
  expectSameWords("murvSolver.md's flow-model table (boundary types)", in_model_table);
}

// The cells of the table rows of one "## " section, by the name in their first cell.
std::map<std::string, std::vector<std::string>> sectionRows(const std::string& page, const std::string& heading) {
  std::map<std::string, std::vector<std::string>> rows;
  bool inside = false;
  for (const std::string& line : readLines(docs_dir / page)) {
    if (line.rfind("## ", 0) == 0) inside = line == heading;
    if (!inside || line.rfind("| `", 0) != 0) continue;
    rows[line.substr(3, line.find('`', 3) - 3)] = rowCells(line);
  }
  return rows;
}

// The values a number takes, as a lower and an upper bound (each absent, inclusive or not).
struct Range {
  enum Bound { none, inclusive, exclusive };
  Bound low = none;
  double low_value = 0.0;
  Bound high = none;
  double high_value = 0.0;
  bool operator==(const Range& o) const {
    return low == o.low && high == o.high && (low == none || low_value == o.low_value) &&
           (high == none || high_value == o.high_value);
  }
};

std::ostream& operator<<(std::ostream& out, const Range& r) {
  if (r.low == Range::none && r.high == Range::none) return out << "any";
  if (r.low != Range::none) out << (r.low == Range::inclusive ? ">= " : "> ") << r.low_value;
  if (r.low != Range::none && r.high != Range::none) out << ", ";
  if (r.high != Range::none) out << "<= " << r.high_value;
  return out;
}

// The range a row's limits leave: every limit must hold, so the highest floor and the lowest
// ceiling.
Range rangeOfRow(const mvSolverKey& key) {
  Range r;
  for (const mvKeyLimit& limit : key.limits) {
    if (limit.op == mvKeyLimit::atMost && (r.high == Range::none || limit.value < r.high_value)) {
      r.high = Range::inclusive;
      r.high_value = limit.value;
    }
    if (limit.op != mvKeyLimit::atLeast && limit.op != mvKeyLimit::above) continue;
    const Range::Bound bound = limit.op == mvKeyLimit::atLeast ? Range::inclusive : Range::exclusive;
    if (r.low == Range::none || limit.value > r.low_value ||
        (limit.value == r.low_value && bound == Range::exclusive)) {
      r.low = bound;
      r.low_value = limit.value;
    }
  }
  return r;
}

// The range the page gives a number: "0.001 or more", "> 0", "in [0, 1]", "0 to 17", or none.
Range rangeOfCell(const std::string& cell) {
  const std::string number = "(-?[0-9.]+(?:e-?[0-9]+)?)";
  std::smatch m;
  Range r;
  if (std::regex_search(cell, m, std::regex("in \\[" + number + ", " + number + "\\]")) ||
      std::regex_search(cell, m, std::regex(number + " to " + number))) {
    r.low = r.high = Range::inclusive;
    r.low_value = std::stod(m[1]);
    r.high_value = std::stod(m[2]);
  } else if (std::regex_search(cell, m, std::regex(number + " or more"))) {
    r.low = Range::inclusive;
    r.low_value = std::stod(m[1]);
  } else if (std::regex_search(cell, m, std::regex("> " + number))) {
    r.low = Range::exclusive;
    r.low_value = std::stod(m[1]);
  }
  return r;
}

std::set<std::string> wordsOf(const char* words) {
  std::set<std::string> set;
  std::stringstream list(words);
  for (std::string w; list >> w;) set.insert(w);
  return set;
}

// Each key's row in the solver page's tables gives the values, bounds and default its row in
// the reader holds (the reader sets its defaults from the same rows): a bound, a word or a
// default changed on either side fails here.
TEST(UserReference, SolverKeyTablesGiveEachKeysValuesAndDefault) {
  const auto documented = sectionRows("murvSolver.md", "## Keys of input.solv");
  for (const mvSolverKey& key : mvSolverParam::keys()) {
    SCOPED_TRACE(key.key);
    const auto it = documented.find(key.key);
    if (it == documented.end()) continue;  // a missing key is named by the test above
    ASSERT_GE(it->second.size(), 3u);
    const std::string& values = it->second[1];
    const std::string& fallback = it->second[2];
    switch (key.kind) {
      case mvKeyKind::real:
      case mvKeyKind::integer:
        EXPECT_TRUE(values.rfind(key.kind == mvKeyKind::real ? "number" : "integer", 0) == 0 ||
                    (key.kind == mvKeyKind::real && values.rfind("any number", 0) == 0))
            << values;
        EXPECT_EQ(rangeOfCell(values), rangeOfRow(key)) << values;
        if (key.accepted) {
          EXPECT_EQ(fallback.rfind("none", 0), 0u) << "a key that switches something on has no default: " << fallback;
        } else {
          EXPECT_EQ(std::strtod(fallback.c_str(), nullptr), key.number) << fallback;
        }
        break;
      case mvKeyKind::onOff:
        EXPECT_EQ(values, "0 or 1");
        EXPECT_EQ(fallback, key.number != 0.0 ? "1" : "0");
        break;
      case mvKeyKind::truth:
      case mvKeyKind::word:
        EXPECT_EQ(cellWords(values, true), wordsOf(key.words)) << values;
        EXPECT_EQ(values.find("lower case only") != std::string::npos, key.as_written) << values;
        EXPECT_EQ(cellWords(fallback, true), std::set<std::string>{key.word}) << fallback;
        break;
      case mvKeyKind::scheme: {
        std::set<std::string> schemes;
        for (const mvScheme& s : mvModels::schemes()) schemes.insert(s.name);
        EXPECT_EQ(cellWords(values, true), schemes) << values;
        EXPECT_EQ(cellWords(fallback, true), std::set<std::string>{key.word}) << fallback;
        break;
      }
      case mvKeyKind::anyWord:  // model_hyperb's words are the registry's, held above
        EXPECT_EQ(cellWords(fallback, true), std::set<std::string>{key.word}) << fallback;
        break;
    }
  }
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

// ---- the developer page ----

const std::filesystem::path models_dir = std::filesystem::path(MURV_SOURCE_DIR) / "src/murvSolver/models";

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The name of the function whose parameter list closes at `close` (a ')') in `text`.
std::string functionBefore(const std::string& text, std::size_t close) {
  int depth = 0;
  std::size_t open = close;
  for (std::size_t i = close + 1; i-- > 0;) {
    if (text[i] == ')') ++depth;
    if (text[i] == '(' && --depth == 0) {
      open = i;
      break;
    }
  }
  std::size_t end = open;
  while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  std::size_t begin = end;
  while (begin > 0 && (std::isalnum(static_cast<unsigned char>(text[begin - 1])) || text[begin - 1] == '_')) --begin;
  return text.substr(begin, end - begin);
}

// The virtual members of the hook section of mvFlowModel.h.
std::set<std::string> layerHooks() {
  std::set<std::string> hooks;
  bool inside = false;
  for (const std::string& line : readLines(models_dir / "common/mvFlowModel.h")) {
    if (line.find("==== Steps a model may replace") != std::string::npos) inside = true;
    if (line.find("==== end of the steps a model may replace") != std::string::npos) inside = false;
    const std::size_t v = line.find("virtual ");
    if (!inside || v == std::string::npos) continue;
    const std::size_t open = line.find('(', v);
    if (open == std::string::npos) continue;
    hooks.insert(functionBefore(line, line.find(')', open)));
  }
  return hooks;
}

// Per model folder (upper case, as the page names the models), the functions its files mark
// `override`.
std::map<std::string, std::set<std::string>> modelOverrides() {
  std::map<std::string, std::set<std::string>> overrides;
  for (const auto& dir : std::filesystem::directory_iterator(models_dir)) {
    if (!dir.is_directory() || dir.path().filename() == "common") continue;
    std::string model = dir.path().filename().string();
    for (char& c : model) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::set<std::string>& names = overrides[model];
    for (const auto& file : std::filesystem::directory_iterator(dir.path())) {
      const std::string text = fileText(file.path());
      for (std::size_t at = text.find(" override"); at != std::string::npos; at = text.find(" override", at + 1)) {
        const std::size_t close = text.rfind(')', at);
        if (close != std::string::npos) names.insert(functionBefore(text, close));
      }
    }
  }
  return overrides;
}

std::string trimmed(const std::string& text) {
  const std::size_t a = text.find_first_not_of(' ');
  const std::size_t b = text.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
}

// The developer page's hook table names every hook of the layer and no other, and says which
// models replace each ("all", "none" or a list): a hook added, renamed or newly replaced by a
// model without the page following fails here.
TEST(DeveloperPage, HookTableNamesEveryHookAndTheModelsThatReplaceIt) {
  const std::map<std::string, std::set<std::string>> overrides = modelOverrides();
  ASSERT_FALSE(overrides.empty()) << models_dir;
  std::set<std::string> all;
  for (const auto& m : overrides) all.insert(m.first);

  std::map<std::string, std::set<std::string>> table;
  bool inside = false;
  for (const std::string& line : readLines(docs_dir / "developing.md")) {
    if (line.rfind("## ", 0) == 0) inside = line == "## The hooks";
    if (!inside || line.rfind("| `", 0) != 0) continue;
    const std::string name = line.substr(3, line.find('`', 3) - 3);
    const std::size_t last = line.rfind('|', line.size() - 2);
    const std::string cell = trimmed(line.substr(last + 1, line.size() - last - 2));
    std::set<std::string> models;
    if (cell == "all") {
      models = all;
    } else if (cell != "none") {
      std::stringstream list(cell);
      for (std::string m; std::getline(list, m, ',');) models.insert(trimmed(m));
    }
    table[name] = models;
  }

  const std::set<std::string> hooks = layerHooks();
  std::vector<std::string> undocumented, unknown;
  for (const std::string& hook : hooks)
    if (!table.count(hook)) undocumented.push_back(hook);
  for (const auto& row : table)
    if (!hooks.count(row.first)) unknown.push_back(row.first);
  EXPECT_FALSE(hooks.empty());
  EXPECT_TRUE(undocumented.empty()) << "developing.md's hook table lacks:" << listOf(undocumented);
  EXPECT_TRUE(unknown.empty()) << "developing.md's hook table names what mvFlowModel.h's hook section lacks:"
                               << listOf(unknown);
  for (const auto& row : table) {
    std::set<std::string> replacing;
    for (const auto& m : overrides)
      if (m.second.count(row.first)) replacing.insert(m.first);
    EXPECT_EQ(row.second, replacing) << "the models that replace " << row.first;
  }
}

}  // namespace
