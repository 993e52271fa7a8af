#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/mvKeyTable.h"
#include "common/mvParameterFile.h"
#include "testUtil.h"

namespace {

using murvtest::TempDir;

struct Examined {
  std::uint64_t line;
  std::vector<std::string> pieces;
  bool pair;
};

std::vector<Examined> examine(const std::string& content) {
  TempDir dir;
  murvtest::writeFile(dir.path() / "p.txt", content);
  mvParameterFile file;
  EXPECT_TRUE(file.open(dir.str() + "/p.txt"));
  std::vector<Examined> seen;
  while (file.next()) seen.push_back({file.lineNumber(), file.pieces(), file.isPair()});
  return seen;
}

// Which lines are examined, how they split and how they are numbered: every physical line
// counts, comment and empty lines included; only the first column marks a comment.
TEST(ParameterFile, SkipsCommentsAndNumbersEveryLine) {
  const std::vector<Examined> seen = examine(
      "# comment\n"
      "\n"
      "=== block\n"
      "T_MAX 100\n"
      "h_min\t1e-3   \r\n"
      " t_0 5\n"
      " # not a comment\n"
      "key\n"
      "a b c\n"
      "   \n"
      "last 1");
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(seen[0].line, 4u);
  EXPECT_EQ(seen[0].pieces, (std::vector<std::string>{"T_MAX", "100"}));
  EXPECT_EQ(seen[1].line, 5u);
  EXPECT_EQ(seen[1].pieces, (std::vector<std::string>{"h_min", "1e-3"}));
  EXPECT_TRUE(seen[1].pair);
  // Leading white space gives an empty first piece, so three pieces.
  EXPECT_EQ(seen[2].pieces, (std::vector<std::string>{"", "t_0", "5"}));
  EXPECT_FALSE(seen[2].pair);
  EXPECT_EQ(seen[3].line, 7u);
  EXPECT_FALSE(seen[3].pair);
  EXPECT_EQ(seen[4].pieces.size(), 1u);
  EXPECT_EQ(seen[5].pieces.size(), 3u);
  // A line of blanks only is one empty piece.
  EXPECT_EQ(seen[6].pieces, std::vector<std::string>{""});
  EXPECT_EQ(seen[6].line, 10u);
  EXPECT_EQ(seen[7].line, 11u);
}

TEST(ParameterFile, KeyIsComparedInLowerCaseAndValueKeptAsWritten) {
  TempDir dir;
  murvtest::writeFile(dir.path() / "p.txt", "Input_Format BIN\nlast 1");
  mvParameterFile file;
  ASSERT_TRUE(file.open(dir.str() + "/p.txt"));
  ASSERT_TRUE(file.next());
  EXPECT_EQ(file.key(), "input_format");
  EXPECT_EQ(file.keyAsWritten(), "Input_Format");
  EXPECT_EQ(file.value(), "BIN");
  // A last line without a line end is read like the others.
  ASSERT_TRUE(file.next());
  EXPECT_EQ(file.key(), "last");
  EXPECT_EQ(file.lineNumber(), 2u);
  EXPECT_FALSE(file.next());
  EXPECT_FALSE(file.open(dir.str() + "/missing.txt"));
}

struct Row {
  const char* key;
  int id;
};
const Row rows[] = {{"t_max", 1}, {"t_0", 2}, {"t", 3}};

// A key is known only when written whole: no prefix, no longer key, no other case (the
// parameter-file reader lowers keys before the look-up), and the list is in table order.
TEST(KeyTable, FindsWholeKeysOnlyAndListsThemInOrder) {
  const mvKeyTable<Row> table(rows);
  struct Case {
    const char* key;
    int id;  // 0: unknown
  } cases[] = {{"t_max", 1}, {"t_0", 2}, {"t", 3}, {"t_", 0}, {"t_maxx", 0}, {"T_MAX", 0}, {"", 0}};
  for (const Case& c : cases) {
    const Row* row = table.find(c.key);
    EXPECT_EQ(row ? row->id : 0, c.id) << c.key;
  }
  EXPECT_EQ(table.indexOf(table.find("t")), 2u);
  EXPECT_EQ(table.keys(), (std::vector<std::string>{"t_max", "t_0", "t"}));
}

}  // namespace
