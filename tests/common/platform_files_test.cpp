#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/mvPlatform.h"
#include "common/mvTempFileSet.h"
#include "fullDisk.h"
#include "testUtil.h"

namespace {

namespace fs = std::filesystem;
using murvtest::readFile;
using murvtest::TempDir;
using murvtest::writeFile;

using murvtest::FullDisk;

TEST(TemporaryFiles, AppearUnderTheirNameOnlyWhenComplete) {
  TempDir dir;
  const std::string target = (dir.path() / "map.txt").string();
  writeFile(target, "old");
  std::ofstream out;
  mvPlatform::openTemp(out, target);
  ASSERT_TRUE(out.is_open());
  out << "new";
  EXPECT_EQ(readFile(target), "old");
  EXPECT_TRUE(mvPlatform::commitTemp(out, target));
  EXPECT_EQ(readFile(target), "new");
  EXPECT_FALSE(fs::exists(target + ".tmp"));
  // created as any program creates a file: readable and writable as the umask lets it
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(static_cast<mode_t>(fs::status(target).permissions()), static_cast<mode_t>(0666 & ~mask));

  // a writer that gives up leaves the old file and no temporary
  mvPlatform::openTemp(out, target);
  out << "half";
  mvPlatform::discardTemp(out, target);
  EXPECT_EQ(readFile(target), "new");
  EXPECT_FALSE(fs::exists(target + ".tmp"));
}

TEST(TemporaryFiles, WhatStandsAtTheTemporaryNameIsReplacedNeverWrittenThrough) {
  TempDir dir;
  const std::string target = (dir.path() / "geometry.murv").string();
  const fs::path victim = dir.path() / "elsewhere.txt";
  writeFile(victim, "precious");
  // a link planted at the temporary name, then a file left there by a killed run
  fs::create_symlink(victim, target + ".tmp");
  std::ofstream out;
  mvPlatform::openTemp(out, target, true);
  ASSERT_TRUE(out.is_open());
  out << "written";
  ASSERT_TRUE(mvPlatform::commitTemp(out, target));
  EXPECT_EQ(readFile(victim), "precious");
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(readFile(target), "written");

  writeFile(target + ".tmp", "left over by a killed run, longer than what follows");
  mvPlatform::openTemp(out, target);
  out << "short";
  ASSERT_TRUE(mvPlatform::commitTemp(out, target));
  EXPECT_EQ(readFile(target), "short");

  // a directory at the temporary name cannot be replaced: the open fails, nothing else changes
  fs::create_directory(target + ".tmp");
  writeFile(fs::path(target + ".tmp") / "inside", "x");
  mvPlatform::openTemp(out, target);
  EXPECT_FALSE(out.is_open());
  EXPECT_TRUE(out.fail());
  EXPECT_FALSE(mvPlatform::commitTemp(out, target));
  EXPECT_EQ(readFile(target), "short");

  // a device or a folder standing at the name itself is never replaced
  const std::string fifo = (dir.path() / "pipe").string(), folder = (dir.path() / "folder").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(folder);
  for (const std::string& name : {fifo, folder}) {
    mvPlatform::openTemp(out, name);
    EXPECT_FALSE(out.is_open());
    EXPECT_FALSE(mvPlatform::commitTemp(out, name));
    EXPECT_FALSE(fs::exists(name + ".tmp"));
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_directory(folder));
}

// A file written anew replaces a link at its name; appending and a plain file are as before.
// A set with a record names its files and its state while it is written and renamed; a record
// left by a run stopped on the way is undone (writing) or finished (renaming) by recover, and one
// that does not read as such a record is left alone, its line named.
TEST(TemporaryFiles, ASetKeepsARecordThatTheNextRunFinishes) {
  TempDir dir;
  const std::string folder = dir.str() + "/";
  const std::string record = folder + "input\\set.pending";
  const std::string a = folder + "input\\a.txt", b = folder + "input\\b.txt";
  fs::create_directories(dir.path() / "input");
  const std::string heading = "# test: maps\n";
  {
    mvTempFileSet set;
    set.keepRecord(record, folder, "test");
    set.open(a) << "a";
    set.open(b) << "b";
    const std::string text = readFile(dir.path() / "input/set.pending");
    EXPECT_NE(text.find("\nstate\twriting\nfile\tinput\\a.txt\nfile\tinput\\b.txt\n"), std::string::npos) << text;
    EXPECT_EQ(set.commit(), mvTempFileSet::none);
  }
  EXPECT_EQ(readFile(dir.path() / "input/a.txt"), "a");
  EXPECT_FALSE(fs::exists(dir.path() / "input/set.pending"));

  const struct {
    const char* what;
    std::string text;
    mvTempFileSet::Recovery::Outcome outcome;
    std::size_t line;
    const char* a_after;  // the content of a.txt afterwards
  } cases[] = {
      {"writing", heading + "state\twriting\nfile\tinput\\a.txt\nfile\tinput\\b.txt\n", mvTempFileSet::Recovery::undone,
       0, "a"},
      // each file with the identity of its temporary: a's stands, b's was renamed already
      {"renaming", heading + "state\trenaming\nfile\tinput\\a.txt\t{a}\nfile\tinput\\b.txt\t{b}\n",
       mvTempFileSet::Recovery::completed, 0, "new a"},
      {"renaming, blank lines added",
       "\n" + heading + "\nstate\trenaming\n \t\nfile\tinput\\a.txt\t{a}\r\n\n" + "file\tinput\\b.txt\t{b}\n\n",
       mvTempFileSet::Recovery::completed, 0, "new a"},
      // b's temporary is gone and b.txt is not it: the set cannot be completed
      {"renaming, a temporary gone",
       heading + "state\trenaming\nfile\tinput\\a.txt\t{a}\nfile\tinput\\b.txt\t1:2:3:4.5\n",
       mvTempFileSet::Recovery::incomplete, 0, "a"},
      {"renaming, no identities", heading + "state\trenaming\nfile\tinput\\a.txt\nfile\tinput\\b.txt\n",
       mvTempFileSet::Recovery::incomplete, 0, "a"},
      {"no heading", "state\trenaming\n", mvTempFileSet::Recovery::unreadable, 1, "a"},
      {"another state", heading + "state\tdone\n", mvTempFileSet::Recovery::unreadable, 2, "a"},
      {"a file outside input", heading + "state\trenaming\nfile\tinput\\..\\x\n", mvTempFileSet::Recovery::unreadable,
       3, "a"},
      {"cut before its state", heading, mvTempFileSet::Recovery::unreadable, 2, "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(dir.path() / "input/a.txt", "a");
    writeFile(dir.path() / "input/a.txt.tmp", "new a");
    std::string text = c.text;
    for (const auto& [mark, file] :
         {std::pair<std::string, std::string>{"{a}", "input/a.txt.tmp"}, {"{b}", "input/b.txt"}})
      if (text.find(mark) != std::string::npos)
        text.replace(text.find(mark), mark.size(), mvPlatform::fileIdentity((dir.path() / file).string()));
    writeFile(dir.path() / "input/set.pending", text);
    const mvTempFileSet::Recovery r = mvTempFileSet::recover(record, folder);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.line, c.line);
    EXPECT_EQ(readFile(dir.path() / "input/a.txt"), c.a_after);
    const bool finished =
        c.outcome != mvTempFileSet::Recovery::unreadable && c.outcome != mvTempFileSet::Recovery::incomplete;
    EXPECT_EQ(fs::exists(dir.path() / "input/a.txt.tmp"), !finished);
    EXPECT_EQ(fs::exists(dir.path() / "input/set.pending"), !finished);
    if (finished) {
      EXPECT_EQ(r.files, (std::vector<std::string>{"input\\a.txt", "input\\b.txt"}));
    }
    fs::remove(dir.path() / "input/a.txt.tmp");
    fs::remove(dir.path() / "input/set.pending");
  }
  EXPECT_EQ(mvTempFileSet::recover(record, folder).outcome, mvTempFileSet::Recovery::no_record);
}

TEST(OutputFiles, ALinkAtTheNameIsReplacedNeverWrittenThrough) {
  TempDir dir;
  const std::string victim = (dir.path() / "victim.txt").string();
  const std::string target = (dir.path() / "log.txt").string();
  writeFile(victim, "victim");
  fs::create_symlink(victim, target);
  std::ofstream out;
  mvPlatform::openOut(out, target);
  ASSERT_TRUE(out.is_open());
  out << "log";
  out.close();
  EXPECT_EQ(readFile(victim), "victim");
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(readFile(target), "log");
  // a dangling link too
  fs::remove(target);
  fs::create_symlink(dir.path() / "nowhere.txt", target);
  mvPlatform::openOut(out, target);
  out << "again";
  out.close();
  EXPECT_FALSE(fs::exists(dir.path() / "nowhere.txt"));
  EXPECT_EQ(readFile(target), "again");
  // a plain file is truncated, and appending keeps it
  mvPlatform::openOut(out, target);
  out << "a";
  out.close();
  mvPlatform::openOut(out, target, false, true);
  out << "b";
  out.close();
  EXPECT_EQ(readFile(target), "ab");
}

TEST(TemporaryFiles, AFullDiskIsReportedAndLeavesTheOldFile) {
  TempDir dir;
  const std::string target = (dir.path() / "out.txt").string();
  writeFile(target, "old");
  for (std::uint64_t bytes : {0u, 5u, 4096u}) {
    SCOPED_TRACE(bytes);
    FullDisk disk("out.txt.tmp", bytes);
    std::ofstream out;
    mvPlatform::openTemp(out, target);
    ASSERT_TRUE(out.is_open());
    out << std::string(5000, 'x') << std::flush;
    EXPECT_TRUE(out.fail());
    EXPECT_FALSE(mvPlatform::commitTemp(out, target));
    EXPECT_EQ(readFile(target), "old");
    EXPECT_FALSE(fs::exists(target + ".tmp"));
  }
  // writes within the limit pass; other files are not touched by the hook
  FullDisk disk("out.txt", 10);
  std::ofstream out;
  mvPlatform::openOut(out, target);
  out << "0123456789";
  out.close();
  EXPECT_FALSE(out.fail());
  mvPlatform::openOut(out, (dir.path() / "other.txt").string());
  out << std::string(100, 'y');
  out.close();
  EXPECT_FALSE(out.fail());
}

}  // namespace
