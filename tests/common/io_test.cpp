/*
 * Checks the mvIO folder object, its line reader and token splitter, and the relative names in
 * mvFile. An mvIO keeps its folder with a trailing backslash and joins relative names onto it, and
 * mvPlatform's open and exists calls must still reach the real file from such a joined path.
 * createEmptyFolders prepares the log and output folders, and createEmptyOutputFolder(true) wipes
 * output. Faults end the process with code 1, and the death tests check this in a child process
 * against a pattern on its error output.
 */
#include <gtest/gtest.h>

#include <regex>

#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvPlatform.h"
#include "testUtil.h"

namespace {

namespace fs = std::filesystem;
using murvtest::TempDir;

TEST(FolderAccess, PathsKeepTheBackslash) {
  EXPECT_EQ(mvIO("C:\\sim").getFolder(), "C:\\sim\\");
  EXPECT_EQ(mvIO("C:\\sim\\").getFolder(), "C:\\sim\\");
  // A trailing forward slash is not taken as a separator, so the backslash is still appended after
  // it.
  EXPECT_EQ(mvIO("/tmp/sim/").getFolder(), "/tmp/sim/\\");
  EXPECT_EQ(mvIO("C:\\sim").absolutePath("input\\input.solv"), "C:\\sim\\input\\input.solv");
}

TEST(FolderAccess, StoredPathsReachTheRealFileSystem) {
  TempDir dir;
  for (const std::string& folder : {dir.str(), dir.str() + "/"}) {
    mvIO io(folder);
    std::ofstream out;
    // The joined path mixes the temporary folder's slash with a backslash. The std::filesystem
    // check below shows the platform layer still lands on dir/a.txt.
    mvPlatform::openOut(out, io.absolutePath("a.txt"));
    out << "x";
    out.close();
    EXPECT_TRUE(fs::exists(dir.path() / "a.txt"));
    EXPECT_TRUE(mvPlatform::exists(io.absolutePath("a.txt")));
    // Removing the file keeps the second pass from passing on the first pass's file.
    fs::remove(dir.path() / "a.txt");
  }
}

TEST(FolderAccess, PreparesLogAndOutputFolders) {
  TempDir dir;
  mvIO io(dir.str());
  // No log folder: created, empty; output created.
  io.createEmptyFolders(mvFile::log_solver_file);
  EXPECT_TRUE(fs::is_directory(dir.path() / "log"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "output"));
  EXPECT_TRUE(fs::is_empty(dir.path() / "log"));

  // Only the program's own console log is removed; other files stay.
  murvtest::writeFile(dir.path() / "log" / "console_Solver.log", "old");
  murvtest::writeFile(dir.path() / "log" / "console_Converter.log", "keep");
  murvtest::writeFile(dir.path() / "output" / "r.txt", "keep");
  fs::create_directory(dir.path() / "output" / "sub");
  io.createEmptyFolders(mvFile::log_solver_file);
  EXPECT_FALSE(fs::exists(dir.path() / "log" / "console_Solver.log"));
  EXPECT_TRUE(fs::exists(dir.path() / "log" / "console_Converter.log"));
  EXPECT_TRUE(fs::exists(dir.path() / "output" / "r.txt"));

  // Wiping leaves an empty output folder.
  io.createEmptyOutputFolder(true);
  EXPECT_TRUE(fs::is_directory(dir.path() / "output"));
  EXPECT_TRUE(fs::is_empty(dir.path() / "output"));
  // On this POSIX file system a backslash is an ordinary character, so this names one file
  // directly under the temporary folder. The check confirms that no name was created with the
  // backslash kept in it.
  EXPECT_FALSE(fs::exists(dir.path() / "log\\console_Solver.log"));
}

// A regular file named log stops the log folder from being created.
TEST(FolderAccessDeathTest, AFileWhereTheLogFolderShouldBeIsFatal) {
  TempDir dir;
  murvtest::writeFile(dir.path() / "log", "not a folder");
  mvIO io(dir.str());
  EXPECT_EXIT(io.createEmptyFolders(mvFile::log_solver_file), ::testing::ExitedWithCode(1), "Can't create directory");
}

TEST(FolderAccess, LineReaderTakesEveryLineEndAndDropsAByteOrderMark) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"line feeds", "a b\nx\n\nlast", {"a b", "x", "", "last"}},
      {"carriage return and line feed", "a b\r\nx\r\n\r\nlast\r\n", {"a b", "x", "", "last"}},
      {"lone carriage returns (old Mac files)", "a b\rx\r\rlast\r", {"a b", "x", "", "last"}},
      {"all three mixed", "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"byte-order mark", "\xEF\xBB\xBFkey 1\n\xEF\xBB\xBFsecond", {"key 1", "\xEF\xBB\xBFsecond"}},
      {"byte-order mark alone", "\xEF\xBB\xBF", {""}},
      {"empty file", "", {}},
  };
  // Only a byte-order mark at the very start of the file is dropped. The one opening the second
  // line stays, a mark alone gives one empty line, and an empty file gives none.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    murvtest::writeFile(dir.path() / "f.txt", c.bytes);
    std::ifstream in;
    mvPlatform::openIn(in, (dir.path() / "f.txt").string());
    std::vector<std::string> lines;
    std::string line;
    while (mvIO::nextLine(in, line)) lines.push_back(line);
    EXPECT_EQ(lines, c.lines);
    // After the last line nextLine reports false and leaves the stream failed, so a further
    // readLine gives an empty text.
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(mvIO::readLine(in), "");
  }
  // readLine gives the same lines and an empty text at the end
  murvtest::writeFile(dir.path() / "f.txt", std::string("a b\r\nx\ry\n\nlast"));
  // readLine returns an empty text both for the empty line and at the end, so only in.fail() tells
  // them apart. Here six reads give five lines and then the end.
  std::ifstream in(dir.path() / "f.txt");
  for (const char* expected : {"a b", "x", "y", "", "last", ""}) EXPECT_EQ(mvIO::readLine(in), expected);
  EXPECT_TRUE(in.fail());
}

TEST(FolderAccessDeathTest, ALineWithoutEndIsRefusedWithFileAndLine) {
  TempDir dir;
  // a file without a line end over the limit (sparse: it takes no room on the disk)
  const std::string path = (dir.path() / "bc.txt").string();
  murvtest::writeFile(path, "");
  fs::resize_file(path, mvIO::line_max_bytes + 1);
  auto readAll = [&] {
    std::ifstream in;
    mvPlatform::openIn(in, path);
    std::string line;
    while (mvIO::nextLine(in, line)) {
    }
    // A reader that finishes without refusing exits with 0, which fails the expected code 1.
    std::exit(0);
  };
  EXPECT_EXIT(readAll(), ::testing::ExitedWithCode(1), "Line 1 of file .*bc.txt is longer than 67108864 characters");
}

TEST(FolderAccess, TokenSplitterMatchesItsRegularExpression) {
  // stringSplit must return exactly the runs this expression matches. Any byte outside the class
  // separates tokens, such as a blank, tab, comma, quote, backslash, carriage return or a byte of
  // the UTF-8 é.
  const std::regex token("[a-zA-Z0-9-_.+]+", std::regex::ECMAScript);
  const std::vector<std::string> texts = {"  12.5e-3\t-7 name_1 a+b,c",
                                          "C:\\dir\\file.txt",
                                          "",
                                          "   ",
                                          "E4Q 1 2 3 4 5\r",
                                          "x=\"q\";y:z/w",
                                          "caf\xc3\xa9 1",
                                          "--+._",
                                          "a\tb,\tc;d"};
  for (const std::string& text : texts) {
    std::vector<std::string> expected;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), token); it != std::sregex_iterator(); ++it)
      expected.push_back(it->str());
    EXPECT_EQ(mvIO::stringSplit(text), expected) << text;
  }
  // The tab and comma split the text, while '.', '-', '_' and '+' stay inside tokens such as
  // 12.5e-3 and a+b.
  EXPECT_EQ(mvIO::stringSplit("  12.5e-3\t-7 name_1 a+b,c"),
            (std::vector<std::string>{"12.5e-3", "-7", "name_1", "a+b", "c"}));
}

TEST(FolderAccessDeathTest, UnreadableLineIsFatal) {
  TempDir dir;
  murvtest::writeFile(dir.path() / "f.txt", "abc\n");
  // The message names the shown file, the line number and its text, then the source location with
  // function and line. In the pattern, '.' stands for the apostrophe and for the file name's
  // backslash.
  EXPECT_EXIT(
      {
        std::ifstream in(dir.path() / "f.txt");
        mvIO::errorReadingLine(in, "input\\f.txt", "abc", 3, 77, "reader", "src\\common\\mvIO");
      },
      ::testing::ExitedWithCode(1),
      "Can.t read file  input.f.txt , line= 3 :  abc \n.*src\\\\common\\\\mvIO reader 77");
}

// Each folder constant ends in its only backslash, and each file constant holds one backslash, so
// each is a relative name one folder deep.
TEST(FileNames, ConstantsAreRelativeWithOneBackslash) {
  const std::vector<std::string> folders = {mvFile::primary_folder, mvFile::input_folder, mvFile::log_folder,
                                            mvFile::output_folder};
  for (const auto& f : folders) {
    EXPECT_EQ(f.back(), '\\');
    EXPECT_EQ(std::count(f.begin(), f.end(), '\\'), 1);
  }
  for (const auto& f : {mvFile::input_geo_file, mvFile::output_map_binary_file, mvFile::log_input_conv_file,
                        mvFile::input_converter_file, mvFile::input_solver_file, mvFile::input_zone_file}) {
    EXPECT_EQ(std::count(f.begin(), f.end(), '\\'), 1) << f;
  }
  EXPECT_EQ(mvFile::input_geo_file, "input\\geometry.murv");
  EXPECT_EQ(mvFile::output_map_binary_file, "output\\ResultHydro.bin");
  EXPECT_EQ(mvFile::log_input_conv_file, "log\\input.conv");
  EXPECT_EQ(mvFile::input_converter_file, "primary_files\\input.conv");
  EXPECT_EQ(mvFile::log_solver_file, "log\\console_Solver.log");
}

}  // namespace
