#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/mvKeyTable.h"
#include "common/mvParameterFile.h"
#include "common/mvString.h"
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

// A program's settings as the shared reading fills them: `n` takes a whole number, `word`
// anything; the lines each setter saw are kept.
struct Settings {
  std::vector<std::string> seen;
  bool setN(const std::string& value) {
    seen.push_back("n " + value);
    bool ok = true;
    mvString::tokenToInt(value, ok);
    return !ok;
  }
  bool setWord(const std::string& value) {
    seen.push_back("word " + value);
    return false;
  }
};
const mvKeySetter<Settings> settings_rows[] = {{"n", &Settings::setN}, {"word", &Settings::setWord}};
constexpr mvKeyTable<mvKeySetter<Settings>> settings_keys(settings_rows);
const std::string shown_name = "primary_files\\p.txt";
constexpr mvSourceLoc loc_open{"src\\test", "open", 11};
constexpr mvSourceLoc loc_refused{"src\\test", "refused", 22};

bool readSettings(const std::string& path, mvParameterFile::UnknownKeyLine form, bool refusedValueEnds,
                  Settings& settings) {
  const mvParameterFile::Faults faults{shown_name, loc_open, loc_refused, form, refusedValueEnds};
  return mvParameterFile::readKeys(path, faults, settings_keys, settings);
}

// Every fault of a file is reported with its line before one stop after the last line, in the
// program's form of the unknown-key line; a program whose refused value ends the reading gets
// the answer at once and no later line is handed on.
TEST(ParameterFile, ReadKeysReportsEveryFaultWithItsLine) {
  TempDir dir;
  const std::string path = dir.str() + "/p.txt";
  murvtest::writeFile(path, "N 1\nwhat 2\nword a b\nn x\nWord last\n");
  struct Case {
    mvParameterFile::UnknownKeyLine form;
    const char* unknown;
  } cases[] = {{mvParameterFile::UnknownKeyLine::atLine, " Unknown parameter at line 2 : what \n"},
               {mvParameterFile::UnknownKeyLine::dashLine, "  - Line 2 Unknown parameter: what \n"}};
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          Settings settings;
          readSettings(path, c.form, false, settings);
          std::exit(0);
        },
        ::testing::ExitedWithCode(1),
        std::string(c.unknown) + ".*    in line 2 of primary_files.p.txt : what 2 \n" +
            "(.|\n)*  line 3 is misformatted: word a b \n(.|\n)*    in line 3 of primary_files.p.txt : word a b \n" +
            "(.|\n)*    in line 4 of primary_files.p.txt : n x \n" +
            "(.|\n)*  Unallowed value.s. in parameter file \n(.|\n)*src.test refused 22");
  }
  Settings settings;
  EXPECT_TRUE(readSettings(path, mvParameterFile::UnknownKeyLine::atLine, true, settings));
  EXPECT_EQ(settings.seen, (std::vector<std::string>{"n 1", "n x"}));

  murvtest::writeFile(path, "# only good lines\nn 3\nWORD z\n");
  Settings good;
  EXPECT_FALSE(readSettings(path, mvParameterFile::UnknownKeyLine::atLine, false, good));
  EXPECT_EQ(good.seen, (std::vector<std::string>{"n 3", "word z"}));
  EXPECT_EXIT(readSettings(dir.str() + "/none.txt", mvParameterFile::UnknownKeyLine::atLine, false, good),
              ::testing::ExitedWithCode(1), "  Unable to open: primary_files.p.txt \n(.|\n)*src.test open 11");
}

// A key given again takes its last line, as always, and is no longer silent: a counted warning
// names both lines and the value kept, at each repetition.
TEST(ParameterFile, AKeyGivenTwiceWarnsNamingBothLinesAndTheValueKept) {
  const std::string twice = "[Warn]   parameter '";
  struct Case {
    const char* text;
    std::vector<std::string> seen;
    int count;
    std::string warnings;
  } cases[] = {
      {"n 1\nword a\nN 2\n",
       {"n 1", "word a", "n 2"},
       1,
       twice + "N' given twice in primary_files\\p.txt : line 1 (1) and line 3 (2); the last line is taken: 2 \n"},
      {"word a\n#\nword b\nWORD c\n",
       {"word a", "word b", "word c"},
       2,
       twice + "word' given twice in primary_files\\p.txt : line 1 (a) and line 3 (b); the last line is taken: b \n" +
           twice +
           "WORD' given twice in primary_files\\p.txt : line 3 (b) and line 4 (c); the last line is taken: c \n"},
      {"n 1\nword 1\n", {"n 1", "word 1"}, 0, ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir.str() + "/p.txt";
    murvtest::writeFile(path, c.text);
    std::ostringstream console;
    std::streambuf* old = std::cerr.rdbuf(console.rdbuf());
    const bool old_colours = mvMessage::colours;
    mvMessage::colours = false;
    const int before = mvMessage::nb_warn;
    Settings settings;
    const bool stopped = readSettings(path, mvParameterFile::UnknownKeyLine::atLine, false, settings);
    const int warnings = mvMessage::nb_warn - before;
    std::cerr.rdbuf(old);
    mvMessage::colours = old_colours;
    EXPECT_FALSE(stopped) << c.text;
    EXPECT_EQ(settings.seen, c.seen) << c.text;
    EXPECT_EQ(console.str(), c.warnings) << c.text;
    EXPECT_EQ(warnings, c.count) << c.text;
  }
}

}  // namespace
