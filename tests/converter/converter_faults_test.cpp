/*
 * Runs the murvConverter program on a fresh copy of the channel study and checks how it handles
 * damaged, unusual or failing input. The cases cover links and devices in place of files, a disk
 * that fills up mid-write, other line endings, decimal commas, meshes without elements or with
 * doubled or unshared nodes, and wrong counts in bc.txt. Most cases build their own Channel, edit
 * files under primary_files, run the program, and then check the exit code, a phrase in the error
 * stream and whether input/geometry.murv was written. The edit helper asserts that the text it
 * replaces is present, so each edit relies on the channel's files holding that exact text.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "testUtil.h"

namespace {

using murvtest::quote;
using murvtest::readFile;
using murvtest::runProgram;
using murvtest::TempDir;
using murvtest::writeFile;
namespace fs = std::filesystem;

// A simulation folder holding the small channel study.
struct Channel {
  // Declared before sim so it is built first: sim's initializer calls tmp.path(), and members are
  // built in declaration order.
  TempDir tmp;
  fs::path sim = tmp.path() / "channel";
  // Each Channel copies the study afresh, so edits made by one case never reach another.
  Channel() { murvtest::copyTree(std::string(MURV_TEST_DATA_DIR) + "/converter/channel", sim); }
  murvtest::RunResult run() { return runProgram("murvConverter", quote(sim.string())); }
  // On a disk that fills up while the file ending with `full_disk` is written.
  murvtest::RunResult runOnFullDisk(const std::string& full_disk) {
    return murvtest::runProgramOnFullDisk("murvConverter", quote(sim.string()), full_disk);
  }
};

// A link already waiting at the temporary name geometry.murv.tmp and pointing outside the study
// must not be followed. The outside file must keep its text, and the final geometry must be a
// regular file of over 1000 bytes.
TEST(ConverterFaults, ALinkAtTheTemporaryNameIsNotWrittenThrough) {
  Channel c;
  const fs::path victim = c.tmp.path() / "outside.txt";
  writeFile(victim, "outside the folder");
  fs::create_directories(c.sim / "input");
  fs::create_symlink(victim, c.sim / "input/geometry.murv.tmp");
  auto r = c.run();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(readFile(victim), "outside the folder");
  EXPECT_FALSE(fs::is_symlink(c.sim / "input/geometry.murv"));
  EXPECT_GT(fs::file_size(c.sim / "input/geometry.murv"), 1000u);
  // symlink_status does not follow the link, so a link left at the temporary name is seen even if
  // its target were gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(c.sim / "input/geometry.murv.tmp")));
}

TEST(ConverterFaults, AFullDiskWhileWritingTheGeometryStopsTheRunWithoutAFile) {
  // The same stop is expected for the temporary file given alone and with the suffix :500 passed
  // to runProgramOnFullDisk. In each case neither the final file nor the temporary file may
  // remain.
  for (const char* fault : {"input/geometry.murv.tmp", "input/geometry.murv.tmp:500"}) {
    SCOPED_TRACE(fault);
    Channel c;
    auto r = c.runOnFullDisk(fault);
    EXPECT_EQ(r.exit_code, 1);
    // The program names the file with a backslash separator, so the search string escapes it.
    EXPECT_NE(r.err.find("Unable to write file input\\geometry.murv"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(c.sim / "input/geometry.murv"));
    EXPECT_FALSE(fs::exists(c.sim / "input/geometry.murv.tmp"));
  }
  // The seam is in the test build only: the shipped converter reads no such variable.
  Channel c;
  // The variable is set before the command as an environment assignment; the run must still
  // succeed and write the full file.
  auto r = runProgram("murvConverter", quote(c.sim.string()), "MURV_FAIL_WRITE='input/geometry.murv.tmp' ");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_GT(fs::file_size(c.sim / "input/geometry.murv"), 1000u);
}

// Files saved on other platforms (CR LF, CR alone, a byte-order mark) give the same geometry.
TEST(ConverterFaults, LineEndsAndByteOrderMarksOfOtherEditorsReadTheSame) {
  // A run on the unchanged files gives the reference geometry.
  Channel lf;
  ASSERT_EQ(lf.run().exit_code, 0);
  std::string reference = readFile(lf.sim / "input/geometry.murv");
  std::uint64_t trailer = 0;
  // The last 8 bytes hold, in the machine's byte order, the length of a block that precedes them.
  // The reference drops that block and its length field. For a 5000-byte file whose last 8 bytes
  // hold 120, the first 4872 bytes are kept.
  std::memcpy(&trailer, reference.data() + reference.size() - 8, 8);
  reference.resize(reference.size() - 8 - trailer);
  for (const char* end : {"\r\n", "\r"}) {
    // end[1] is nonzero only for the two-character CR LF.
    SCOPED_TRACE(end[1] ? "CR LF" : "CR");
    Channel c;
    for (const char* name : {"input.conv", "mesh.2dm", "bc.txt"}) {
      const fs::path file = c.sim / "primary_files" / name;
      // Each of the three inputs is rewritten to start with the UTF-8 byte-order mark, with every
      // LF replaced by the chosen line end.
      std::string text = "\xEF\xBB\xBF";
      for (char ch : readFile(file)) ch == '\n' ? text += end : text += ch;
      writeFile(file, text);
    }
    auto r = c.run();
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Only a prefix of the reference's length is compared, so the trailing block may differ
    // between runs.
    EXPECT_EQ(readFile(c.sim / "input/geometry.murv").substr(0, reference.size()), reference);
  }
}

TEST(ConverterFaults, ADeviceGivenAsAnInputFileIsNotRead) {
  // The mesh name is made a link to an endless device; the run must stop with an open error
  // instead of reading from it.
  for (const char* device : {"/dev/zero", "/dev/urandom"}) {
    SCOPED_TRACE(device);
    Channel c;
    fs::remove(c.sim / "primary_files/mesh.2dm");
    fs::create_symlink(device, c.sim / "primary_files/mesh.2dm");
    auto r = c.run();
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("Could not open file"), std::string::npos) << r.err;
  }
}

// The text holds nodes and one element but no line starting with E3T or E4Q, so no element is
// read. The message must also name mesh.2dm, and no geometry may be written.
TEST(ConverterFaults, AMeshWithoutElementIsRefused) {
  Channel c;
  // a mesh of another format given as the 2dm file
  writeFile(c.sim / "primary_files/mesh.2dm",
            "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n3\n1 0 0 0\n2 1 0 0\n3 0 1 0\n$EndNodes\n"
            "$Elements\n1\n1 2 2 0 1 1 2 3\n$EndElements\n");
  auto r = c.run();
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("No element (E3T or E4Q card) in the 2dm file"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("mesh.2dm"), std::string::npos);
  EXPECT_FALSE(fs::exists(c.sim / "input/geometry.murv"));
}

TEST(ConverterFaults, EveryProgramRefusesAGeometryWithoutCells) {
  TempDir tmp;
  const fs::path sim = tmp.path() / "study";
  // The dambreak example supplies the rest of a study; only its geometry file is replaced.
  murvtest::copyTree(std::string(MURV_SOURCE_DIR) + "/examples/dambreak", sim);
  // version "2", then five counts of zero
  std::string empty(
      "\x01\0\0\0\0\0\0\0"
      "2",
      9);
  // The length 9 given above keeps the NUL bytes of the literal, which construction from the
  // pointer alone would cut at the first one. The 40 zero bytes then give the five counts, 8 bytes
  // each.
  empty += std::string(40, '\0');
  writeFile(sim / "input/geometry.murv", empty);
  // Both readers of the geometry must refuse it with the same message.
  for (const char* program : {"murvZone", "murvSolver"}) {
    auto r = runProgram(program, quote(sim.string()));
    EXPECT_EQ(r.exit_code, 1) << program;
    EXPECT_NE(r.err.find("geometry.murv holds no cell"), std::string::npos) << program << "\n" << r.err;
  }
}

TEST(ConverterFaults, AFullDiskWhileWritingAMeshLogStopsTheRun) {
  // Each log the converter writes is made to fail in turn. The points file and the added
  // parameters turn on logs, a small-cell threshold and topography correction, so that all eight
  // logs are written.
  const char* logs[] = {"log/cells.txt",
                        "log/cells_small.txt",
                        "log/edges_boundary.txt",
                        "log/edges_intern.txt",
                        "log/nodes.txt",
                        "log/topography_corrected_cells.txt",
                        "log/topography_before_correction.txt",
                        "log/topography_after_correction.txt"};
  for (const char* log : logs) {
    SCOPED_TRACE(log);
    Channel c;
    writeFile(c.sim / "primary_files/points.txt", "x y z\n0.5 0.2 1.25\n");
    writeFile(c.sim / "primary_files/input.conv", readFile(c.sim / "primary_files/input.conv") +
                                                      "write_logs 1\na_min 0.1\ntopo_file points.txt\n"
                                                      "topo_option min\n");
    auto r = c.runOnFullDisk(std::string(log) + ":20");
    EXPECT_EQ(r.exit_code, 1);
    const std::string name = std::string(log).substr(4);
    EXPECT_NE(r.err.find("Unable to write"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("log\\" + name), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(c.sim / "input/geometry.murv"));
  }
}

// Replaces the first occurrence of `from` in a file of the study.
void edit(const fs::path& file, const std::string& from, const std::string& to) {
  std::string text = readFile(file);
  const std::size_t at = text.find(from);
  // ASSERT_NE returns from this helper only: a missing `from` leaves the file unchanged and marks
  // the test failed while the caller goes on.
  ASSERT_NE(at, std::string::npos) << from;
  // replace edits text in place and returns it, so the edited text is what gets written.
  writeFile(file, text.replace(at, from.size(), to));
}

TEST(ConverterFaults, ADecimalCommaIsRefusedByEveryReader) {
  // Each case puts a comma into one number of one input file. The program must report the decimal
  // comma, then the reader's own message, and write no geometry.
  struct Case {
    const char* file;
    const char* from;
    const char* to;
    const char* message;  // the reader's own report after the number's
  } cases[] = {
      {"mesh.2dm", "ND 2 1.000000 0.000000 -0.000000", "ND 2 1.000000 0.000000 0,7",
       "Line 27 is misformatted: format conversion failed"},
      {"mesh.2dm", "E3T 2 1 11 10 1", "E3T 2 1 11,5 10 1", "Line 3 is misformatted: format conversion failed"},
      {"bc.txt", "4\n", "4,0\n", "line is misformatted: expecting a positive integer"},
      {"bc.txt", "10 19 -3", "10 19 -3,5", "line 3 is misformatted"},
      {"input.conv", "default_bc -1", "default_bc -1,5", "unallowed value for parameter 'default_bc' -1,5"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.file) + ": " + k.to);
    Channel c;
    edit(c.sim / "primary_files" / k.file, k.from, k.to);
    auto r = c.run();
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("decimal comma in the number"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(c.sim / "input/geometry.murv"));
  }

  // the topography points
  Channel c;
  writeFile(c.sim / "primary_files/points.txt", "x y z\n0.5 0.2 1,25\n");
  // The topography lines are inserted after the overwrite line, which edit requires to be present
  // in the channel's input.conv.
  edit(c.sim / "primary_files/input.conv", "overwrite 0", "overwrite 0\ntopo_file points.txt\ntopo_option min");
  auto r = c.run();
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("decimal comma in the number 1,25"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Line 2 is misformatted: format conversion"), std::string::npos) << r.err;
}

}  // namespace

namespace {

// Damaged inputs as a user gives them: refused (exit 1 and the message) or run with one counted
// warning (exit 0). The channel is 8 x 2 cells of 1 m; nodes 5, 14 and 23 lie on x = 4.
TEST(ConverterFaults, DamagedInputsAreRefusedOrToldOnce) {
  // Appended to input.conv by the two topography cases only; the other cases add an empty string.
  const std::string points = "topo_file points.txt\ntopo_option min\n";
  struct Case {
    const char* what;
    const char* file;  // in primary_files
    std::string from;  // replaced by `to`; appended when empty
    std::string to;
    std::string conv;  // added to input.conv
    int exit_code;
    const char* message;  // in the error stream
  };
  // In the stitched case, elements 9 and 21 get their own nodes 105, 114 and 123 at x = 4 instead
  // of 5, 14 and 23. The two halves then share places but no identifiers.
  const Case cases[] = {
      {"node identifier given twice", "mesh.2dm", "", "ND 5 4.5 0 0\n", "", 1,
       "Node 5 is given twice in file primary_files\\mesh.2dm : at line 30 and at line 53"},
      // the right half drawn with nodes of its own on x = 4
      {"stitched mesh", "mesh.2dm", "E4Q 9 5 6 15 14 1\n", "E4Q 9 105 6 15 114 1\n", "", 1,
       "Elements 7 and 9 meet along a side whose nodes carry other identifiers in each (nodes 5 and 14 of element 7, "
       "105 and 114 of element 9 ): no water could cross that side"},
      {"nodes sharing a place, no side through them", "mesh.2dm", "", "ND 100 4 1 0\nND 101 0 0 0.5\n", "", 0,
       "2 node(s) of primary_files\\mesh.2dm lie at the place of another node under another identifier, and cells "
       "join only through shared identifiers; first pairs of identifiers: (14, 100) (1, 101)"},
      {"three nodes on one line", "mesh.2dm", "", "ND 200 10 0 0\nND 201 11 0 0\nND 202 12 0 0\nE3T 99 200 201 202\n",
       "", 1, "Element 99 has no area: its nodes 200 201 202 lie on one line, or its sides cross"},
      {"bow-tie quadrilateral", "mesh.2dm", "",
       "ND 200 10 0 0\nND 201 11 1 0\nND 202 11 0 0\nND 203 10 1 0\n"
       "E4Q 98 200 201 202 203\n",
       "", 1, "Element 98 has no area: its nodes 200 201 202 203"},
      {"bc count above the lines", "bc.txt", "4\n", "5\n", "", 1,
       "line 1 of file primary_files\\bc.txt announces 5 code lines, but the file ends after 4 of them, at line 5"},
      {"bc count below the lines", "bc.txt", "4\n", "3\n", "", 0,
       "line 1 of file primary_files\\bc.txt announces 3 code lines, but 1 more non-empty line(s) follow them, "
       "first at line 5 : they are not read"},
      {"topography points partly off the mesh", "points.txt", "", "x y z\n-5 0 1\n0.5 0.2 1\n20 1 0\n", points, 0,
       "2 of the 3 point(s) of "},
      {"topography points all off the mesh", "points.txt", "",
       "x y z\n650950 5412150 1\n650951 5412150 1\n650952 5412150 1\n", points, 1, "No point of "},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Channel c;
    const fs::path file = c.sim / "primary_files" / k.file;
    // An empty `from` appends `to`, starting from nothing when the file, such as points.txt, does
    // not exist yet.
    if (k.from.empty()) writeFile(file, (fs::exists(file) ? readFile(file) : "") + k.to);
    else
      edit(file, k.from, k.to);
    // The stitched case also needs element 21 moved to the new nodes, and the three nodes
    // themselves placed at (4, 0), (4, 1) and (4, 2).
    if (k.what == std::string("stitched mesh")) {
      edit(file, "E4Q 21 14 15 24 23 1", "E4Q 21 114 15 24 123 1");
      writeFile(file, readFile(file) + "ND 105 4 0 0\nND 114 4 1 0\nND 123 4 2 0\n");
    }
    writeFile(c.sim / "primary_files/input.conv", readFile(c.sim / "primary_files/input.conv") + k.conv);
    auto r = c.run();
    EXPECT_EQ(r.exit_code, k.exit_code) << r.err;
    EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
    // The geometry must exist exactly when the run succeeds.
    EXPECT_EQ(fs::exists(c.sim / "input/geometry.murv"), k.exit_code == 0);
    if (k.exit_code == 0) {
      EXPECT_NE(readFile(c.sim / "log/console_Converter.log").find("Converter ran with  1  warning(s)"),
                std::string::npos);
    }
  }
}

// Five hundred points 1 km off the mesh and one on it: one warning giving the count and the
// first five lines, not a line per point.
TEST(ConverterFaults, TopographyPointsOffTheMeshAreCountedInOneWarning) {
  Channel c;
  std::string points = "x y z\n0.5 0.2 1.25\n";
  for (int k = 0; k < 500; ++k) points += std::to_string(1000 + k) + " 1 0\n";
  writeFile(c.sim / "primary_files/points.txt", points);
  edit(c.sim / "primary_files/input.conv", "overwrite 0", "overwrite 0\ntopo_file points.txt\ntopo_option min");
  auto r = c.run();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("500 of the 501 point(s) of "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("points.txt fall on no cell of the mesh and are left out; first at line(s) 3 4 5 6 7 \n"),
            std::string::npos)
      << r.err;
  // No message per point may appear.
  EXPECT_EQ(r.err.find("Could not find cell"), std::string::npos);
  EXPECT_NE(readFile(c.sim / "log/console_Converter.log").find("Converter ran with  1  warning(s)"), std::string::npos);
  // The z of the one point on the mesh, 1.25, must appear in the corrected-cells log in scientific
  // notation.
  EXPECT_NE(readFile(c.sim / "log/topography_corrected_cells.txt").find("1.2500000000e+00"), std::string::npos);
}

}  // namespace
