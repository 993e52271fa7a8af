/*
 * Tests the zone pipeline directly on small studies over a grid of unit squares. readInput parses
 * the four blocks of primary_files/input.zone. assignElements returns 0 on success. computeParam
 * writes one text map into the input folder for each Block 4 line. The Pipeline fixture's study()
 * must run first, so that the mesh is built before a pipeline uses it. Most tests then call the
 * three steps in that order. LogCapture catches the log lines, which are matched against the
 * expected messages in order; a true return from readInput or computeParam means failure.
 */
#include <gtest/gtest.h>

#include "common/geometry/mvMesh.h"
#include "common/mvIO.h"
#include "murvZone/mvZone.h"
#include "murvZone/mvZonePipeline.h"
#include "zone/zoneTestSupport.h"

namespace {

using zonetest::containsInOrder;
using zonetest::joinLines;
using zonetest::LogCapture;

// Opening and closing lines of the four blocks, each ending in its newline. The reader matches
// them exactly, so a trailing blank or a change of case leaves a block unopened, as the fault
// table shows.
const std::string b1 = "Block1: zones list BEGIN (compulsory line)\n";
const std::string e1 = "Block1: zones list END (compulsory line)\n";
const std::string b2 = "Block2: default parameter value BEGIN (compulsory line)\n";
const std::string e2 = "Block2: default parameter value END (compulsory line)\n";
const std::string b3 = "Block3: linking variable-zone BEGIN (compulsory line)\n";
const std::string e3 = "Block3: linking variable-zone END (compulsory line)\n";
const std::string b4 = "Block4: output file name BEGIN (compulsory line)\n";
const std::string e4 = "Block4: output file name END (compulsory line)\n";

// A study on a 4 x 3 grid of unit squares, with its pipeline.
class Pipeline : public ::testing::Test {
 protected:
  // Writes the zone file and an nx by ny grid geometry through makeStudy, then builds the mesh
  // (build returns false on success) and a pipeline over it. An empty zoneFile still gives a study
  // whose zone file a test can overwrite afterwards.
  void study(const std::string& zoneFile, std::uint64_t nx = 4, std::uint64_t ny = 3) {
    zonetest::makeStudy(dir.path(), zoneFile, nx, ny);
    io = new mvIO(dir.str());
    mesh = new mvMesh(io);
    ASSERT_FALSE(mesh->build());
    pipeline = new mvZonePipeline(mesh, io);
  }
  // Reads back a map the pipeline wrote, given its bare name, from the study's input folder.
  std::string map(const std::string& name) { return murvtest::readFile(dir.path() / "input" / name); }

  murvtest::TempDir dir;
  // Catches log output for the whole test; cases that check messages open a LogCapture of their
  // own just before the step they check.
  LogCapture log;
  // Set by study() and null until it runs.
  mvIO* io = nullptr;
  mvMesh* mesh = nullptr;
  mvZonePipeline* pipeline = nullptr;
};

// One case of the reader table: a label shown on failure, the whole zone file, whether readInput
// should report failure (true), and the log lines to find.
struct ReadCase {
  const char* what;
  std::string file;
  bool fails;
  std::vector<std::string> lines;  // exact log lines, in this order
};

// Prefix of the location line the reader logs after an error; cases append the source line number
// that the line reports.
const std::string loc = "[Err.] src/murvZone/mvZonePipeline readInput ";

TEST_F(Pipeline, ReaderFaultTable) {
  const std::string zones = b1 + "A P 0 0 2 0 2 2 0 2\n" + e1;  // lines 1-3
  const std::string defaults = b2 + "n 0.03\nh 1\n" + e2;       // lines 4-7
  const std::string outputs = b4 + "friction_manning_map.txt n\n" + e4;
  const std::vector<ReadCase> cases = {
      {"complete",
       zones + defaults + b3 + "n 0.05 A\n" + e3 + outputs,
       false,
       {"[Info] Importing parameters for primary_files\\input.zone ", "[Info]   Number of zones: 1 ",
        "[Info] ...Done "}},
      {"Block 3 holding only comments counts as read",
       zones + defaults + b3 + "# none\n==\n\n" + e3 + outputs,
       false,
       {"[Info]   Number of zones: 1 "}},
      {"no Block 3 is a warning",
       zones + defaults + outputs,
       false,
       {"[Warn] Warning, block 3 not defined (only uniform values considered) "}},
      {"no Block 4",
       zones + defaults + b3 + e3,
       true,
       {"[Err.] Missing zone blocks in primary_files\\input.zone ", "[Err.] Blocks read (1, 2, 3, 4):  1 1 1 0 "}},
      {"no Blocks 3 and 4", zones + defaults, true, {"[Err.] Blocks read (1, 2, 3, 4):  1 1 0 0 "}},
      {"opening line with a trailing blank",
       zones + "Block2: default parameter value BEGIN (compulsory line) \nn 1\n" + e2 + outputs,
       true,
       {"[Err.] Blocks read (1, 2, 3, 4):  1 0 0 1 "}},
      {"opening line in other case",
       zones + "block2: default parameter value BEGIN (compulsory line)\n" + e2 + outputs,
       true,
       {"[Err.] Blocks read (1, 2, 3, 4):  1 0 0 1 "}},
      {"end of file inside Block 4",
       zones + defaults + b3 + e3 + b4 + "friction_manning_map.txt n\n",
       true,
       {"[Err.] End of file reached inside block 4 ", "[Err.] Missing zone blocks in primary_files\\input.zone ",
        "[Err.] Blocks read (1, 2, 3, 4):  1 1 1 0 "}},
      {"end of file inside Block 3",
       zones + defaults + outputs + b3 + "n 0.05 A\n",
       true,
       {"[Err.] End of file reached inside block 3 ", "[Err.] Blocks read (1, 2, 3, 4):  1 1 0 1 "}},
      {"end of file inside Block 1",
       b1 + "A P 0 0 1 0 1 1",
       true,
       {"[Err.] End of file reached inside block 1 ", "[Err.] Blocks read (1, 2, 3, 4):  0 0 0 0 "}},
      {"zone of unknown type",
       b1 + "A p 0 0 1 0 1 1\n" + e1,
       true,
       {"[Err.] Unknown type of zone ", "[Err.] Incoherent data to construct a zone (line 2 ) ", loc + "141 "}},
      {"Block 1 without its closing line",
       b1 + "A P 0 0 1 0 1 1\n" + b2,
       true,
       {"[Err.] Unknown type of zone ", "[Err.] Incoherent data to construct a zone (line 3 ) "}},
      {"Block 2 value that is not a number",
       zones + b2 + "n rough\n" + e2,
       true,
       {"[Err.] line is misformatted (line 5 ) ", loc + "158 "}},
      {"Block 2 value that is not finite",
       zones + b2 + "n nan\n" + e2,
       true,
       {"[Err.] line is misformatted (line 5 ) ", loc + "158 "}},
      {"Block 3 value that is not finite",
       zones + defaults + b3 + "n inf A\n" + e3,
       true,
       {"[Err.] line is misformatted (line 9 ) ", loc + "189 "}},
      {"Block 2 line with one token",
       zones + b2 + "n 1\nh\n" + e2,
       true,
       {"[Err.] line is misformatted (line 6 ) ", loc + "158 "}},
      {"Block 2 line beginning with a blank",
       zones + b2 + " n 1\n" + e2,
       true,
       {"[Err.] line is misformatted (line 5 ) "}},
      {"Block 3 line with two tokens",
       zones + defaults + b3 + "n 0.05\n" + e3,
       true,
       {"[Err.] line is misformatted (line 9 ) ", loc + "189 "}},
      {"Block 3 value that is not a number",
       zones + defaults + b3 + "n x A\n" + e3,
       true,
       {"[Err.] line is misformatted (line 9 ) ", loc + "189 "}},
      // a decimal comma would be read as its integer part
      {"Block 2 value with a decimal comma",
       zones + b2 + "h 1,5\n" + e2,
       true,
       {"[Err.]   decimal comma in the number 1,5 (write a decimal point) ", "[Err.] line is misformatted (line 5 ) "}},
      {"Block 3 value with a decimal comma",
       zones + defaults + b3 + "n 0,035 A\n" + e3,
       true,
       {"[Err.]   decimal comma in the number 0,035 (write a decimal point) ",
        "[Err.] line is misformatted (line 9 ) "}},
      // a typo in a number is not read as its leading part (0.O35 was read as a Manning n of 0)
      {"Block 3 value with a letter O",
       zones + defaults + b3 + "n 0.O35 A\n" + e3,
       true,
       {"[Err.]   value '0.O35' is not a number ", "[Err.] line is misformatted (line 9 ) ",
        "[Err.]   in file primary_files\\input.zone "}},
      {"Block 2 value with a unit",
       zones + b2 + "h 1.5m\n" + e2,
       true,
       {"[Err.]   value '1.5m' is not a number ", "[Err.] line is misformatted (line 5 ) "}},
      {"Block 1 vertex with a typo",
       b1 + "A P 0 0 1 0 1 1O\n" + e1,
       true,
       {"[Err.]   value '1O' is not a number ", "[Err.] line is misformatted ",
        "[Err.] Incoherent data to construct a zone (line 2 ) ", "[Err.]   in file primary_files\\input.zone "}},
      {"Block 1 vertex with a decimal comma",
       b1 + "A P 0 0 1,5 0 1 1\n" + e1,
       true,
       {"[Err.]   decimal comma in the number 1,5 (write a decimal point) ", "[Err.] line is misformatted ",
        "[Err.] Incoherent data to construct a zone (line 2 ) "}},
      {"Block 3 zone not in Block 1 (case counts)",
       zones + defaults + b3 + "n 0.05 a\n" + e3,
       true,
       {"[Err.] Line 9 ", "[Err.] Impossible to define parameter for zone a ",
        "[Err.] This zone has not been defined in Block1 ", "[Err.]   in file primary_files\\input.zone "}},
      {"Block 3 variable without default",
       zones + defaults + b3 + "k 0.5 A\n" + e3,
       true,
       {"[Err.] cannot assign parameter k ", "[Err.] no default value have been specified for this parameter ",
        "[Err.] Error in zone->addVariable() ", "[Err.] k 0.5 [ n h ] ",
        "[Err.]   at line 9 of file primary_files\\input.zone ", loc + "189 "}},
      {"Block 1 polygon with a lone last coordinate",
       b1 + "A P 0 0 2 0 2 2 0\n" + e1,
       true,
       {"[Err.] Zone A gives 7 coordinates, an odd number: its last vertex lacks its y ",
        "[Err.] Incoherent data to construct a zone (line 2 ) ", "[Err.]   in file primary_files\\input.zone ",
        loc + "141 "}},
      {"Block 4 line without a variable",
       zones + defaults + b4 + "friction_manning_map.txt\n" + e4,
       true,
       {"[Err.] No variable given for file friction_manning_map.txt ", "[Err.] line is misformatted (line 9 ) ",
        loc + "204 "}},
  };
  // The mesh and io are built once from an empty zone file. Each case then overwrites the file and
  // reads it with a fresh pipeline, so no zones or defaults carry over from the case before.
  study("");
  for (const ReadCase& c : cases) {
    murvtest::writeFile(dir.path() / "primary_files" / "input.zone", c.file);
    // A capture per case keeps each case's lines apart; on a mismatch, all caught lines are
    // printed under the case's label.
    LogCapture caseLog;
    mvZonePipeline reader(mesh, io);
    EXPECT_EQ(reader.readInput(), c.fails) << c.what;
    const std::vector<std::string> lines = caseLog.lines();
    EXPECT_TRUE(containsInOrder(lines, c.lines)) << c.what << "\n" << joinLines(lines);
  }
}

TEST_F(Pipeline, MissingFileAndWarningCount) {
  study("");
  // Without the zone file, readInput fails and logs the system's reason for the failed open.
  std::filesystem::remove(dir.path() / "primary_files" / "input.zone");
  {
    LogCapture caseLog;
    EXPECT_TRUE(pipeline->readInput());
    EXPECT_TRUE(containsInOrder(caseLog.lines(),
                                {"[Err.]     Unable to open primary_files\\input.zone: No such file or directory ",
                                 loc + "118 "}));
  }
  // Block 1 may be empty and Block 3 absent: the read succeeds, and the test expects the
  // missing-Block-3 warning to be the one warning in mvMessage::nb_warn.
  murvtest::writeFile(dir.path() / "primary_files" / "input.zone",
                      b1 + e1 + b2 + "n 0.03\n" + e2 + b4 + "friction_manning_map.txt n\n" + e4);
  LogCapture caseLog;
  mvZonePipeline reader(mesh, io);
  EXPECT_FALSE(reader.readInput());
  EXPECT_EQ(mvMessage::nb_warn, 1);
}

TEST_F(Pipeline, ReadsBlocksInAnyOrderAndKeepsRepeats) {
  // Free text before the first block is skipped, and the blocks come in the order 4, 1, 2, 3. Zone
  // A is given twice, once by coordinates and once with type N, and both zones are kept. The name
  // n is repeated both as a Block 2 default and in the Block 4 variable list, and each repeat
  // stays in its list. Tokens after the zone name on the Block 3 line do not stop the read.
  study("header text\n" + b4 + "friction_manning_map.txt n n\n" + e4 + b1 + "A P 0 0 1 0 1 1\nA N 0 1 6\n" + e1 + b2 +
        "# comment\nn 0.03\nn 0.04\n" + e2 + b3 + "n 0.05 A extra tokens\n" + e3);
  ASSERT_FALSE(pipeline->readInput());
  EXPECT_EQ(pipeline->getZones().size(), 2u);
  EXPECT_EQ(pipeline->getDefaultNames(), (std::vector<std::string>{"n", "n"}));
  EXPECT_EQ(pipeline->getOutputVariables()[0], (std::vector<std::string>{"n", "n"}));
  // Block 3 values go to the later of two zones of one name.
  EXPECT_TRUE(pipeline->getZones()[0]->getVariables().empty());
  EXPECT_EQ(pipeline->getZones()[1]->getVariables(), (std::vector<std::string>{"n"}));
}

// Zones of the 4 x 3 grid: cells are numbered row by row from the bottom, cell k has its
// centre at (k % 4 + 0.5, k / 4 + 0.5).
TEST_F(Pipeline, ManningMapLayoutOverlapAndDefaults) {
  // Left spans x 0 to 2 and y 0 to 3; Middle spans x 1 to 3 and y 0 to 2. Cell 1 (centre 1.5, 0.5)
  // lies in both and takes Middle's 0.1, the later zone. Cell 3 (centre 3.5, 0.5) lies in neither
  // and keeps the default 0.035. In row 2 (y 2.5) only Left reaches, over cells 8 and 9.
  study(b1 + "Left P 0 0 2 0 2 3 0 3\nMiddle P 1 0 3 0 3 2 1 2\n" + e1 + b2 + "n 0.035\nh 1e6\nz 2345678\n" + e2 + b3 +
        "n 0.05 Left\nn 0.1 Middle\nh 0.000001 Left\nh 25 Left\n" + e3 + b4 + "friction_manning_map.txt n\n" +
        "initial_conditions_map.txt h z n\n" + e4);
  ASSERT_FALSE(pipeline->readInput());
  ASSERT_EQ(pipeline->assignElements(), 0);
  ASSERT_FALSE(pipeline->computeParam());

  std::vector<std::string> header;
  auto rows = zonetest::mapRows(map("friction_manning_map.txt"), &header);
  // A map starts with Unif 0, then the default names and values under a marker line, then one row
  // per cell after the Distrib marker.
  EXPECT_EQ(header, (std::vector<std::string>{"Unif\t0", "==== Default Param", "n", "0.035", "==== Distrib"}));
  ASSERT_EQ(rows.size(), 12u);
  const char* expected[12] = {"0.05", "0.1",  "0.1",   "0.035",  // row 0: Middle wins over Left in cell 1
                              "0.05", "0.1",  "0.1",   "0.035",  // row 1
                              "0.05", "0.05", "0.035", "0.035"};
  for (int k = 0; k < 12; ++k) EXPECT_EQ(rows[k], (std::vector<std::string>{expected[k]})) << "cell " << k;

  header.clear();
  rows = zonetest::mapRows(map("initial_conditions_map.txt"), &header);
  EXPECT_EQ(header[2], "h\tz\tn");
  // Values are printed to six significant digits: 1e6 as 1e+06 and 2345678 as 2.34568e+06.
  EXPECT_EQ(header[3], "1e+06\t2.34568e+06\t0.035");
  ASSERT_EQ(rows.size(), 12u);
  // Within one zone the later Block 3 line wins.
  EXPECT_EQ(rows[0], (std::vector<std::string>{"25", "2.34568e+06", "0.05"}));
  // Cell 3 lies in no zone, so every column keeps its Block 2 default.
  EXPECT_EQ(rows[3], (std::vector<std::string>{"1e+06", "2.34568e+06", "0.035"}));
  const std::string text = map("friction_manning_map.txt");
  // The file ends with a newline, and no line has a tab just before its end.
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find("\t\n"), std::string::npos);
}

TEST_F(Pipeline, SmallNumbersAndRepeatedDefaults) {
  // Zone A covers the whole 4 x 3 grid, so every row takes A's q. The name p is given twice in
  // Block 2, and r's nine digits come out as -1.23457e+08.
  study(b1 + "A P 0 0 4 0 4 3 0 3\n" + e1 + b2 + "p 0.1\np 0.2\nq 1e-06\nr -123456789\n" + e2 + b3 + "q 1.5e-7 A\n" +
        e3 + b4 + "SP_cell_porosity_map.txt p q r\n" + e4);
  ASSERT_FALSE(pipeline->readInput());
  ASSERT_EQ(pipeline->assignElements(), 0);
  ASSERT_FALSE(pipeline->computeParam());
  std::vector<std::string> header;
  auto rows = zonetest::mapRows(map("SP_cell_porosity_map.txt"), &header);
  // The default line shows the last entry of a name, the rows its first.
  EXPECT_EQ(header[3], "0.2\t1e-06\t-1.23457e+08");
  // 1.5e-7 is printed as 1.5e-07, with the two-digit exponent of standard stream output.
  EXPECT_EQ(rows[5], (std::vector<std::string>{"0.1", "1.5e-07", "-1.23457e+08"}));
}

TEST_F(Pipeline, EdgeMapsFollowTheirMidpoints) {
  // Zone A spans x -0.5 to 1.8 and y -0.5 to 0.8. Of the internal edges, only the vertical one at
  // x 1 has its midpoint (1, 0.5) inside. Of the boundary edges, the bottom ones at (0.5, 0) and
  // (1.5, 0) and the left one at (0, 0.5) lie inside, while (2.5, 0) lies past 1.8: three in all.
  study(b1 + "A P -0.5 -0.5 1.8 -0.5 1.8 0.8 -0.5 0.8\n" + e1 + b2 + "phi 1\n" + e2 + b3 + "phi 0.5 A\n" + e3 + b4 +
        "DIP_edge_int_porosity_map.txt phi\nDIP_edge_bnd_porosity_map.txt phi\n" + e4);
  ASSERT_FALSE(pipeline->readInput());
  ASSERT_EQ(pipeline->assignElements(), 0);
  ASSERT_FALSE(pipeline->computeParam());
  const auto internal = mesh->getEdgeInternList();
  auto rows = zonetest::mapRows(map("DIP_edge_int_porosity_map.txt"), nullptr);
  // Each edge map has one row per edge of its kind, and row k belongs to the edge whose index is
  // k.
  ASSERT_EQ(rows.size(), internal.size());
  for (mvEdgeIntern* e : internal) {
    const bool in = e->getXM() == 1.0 && e->getYM() == 0.5;
    EXPECT_EQ(rows[e->getIdx()][0], in ? "0.5" : "1") << e->getIdx();
  }
  const auto boundary = mesh->getEdgeBoundaryList();
  rows = zonetest::mapRows(map("DIP_edge_bnd_porosity_map.txt"), nullptr);
  ASSERT_EQ(rows.size(), boundary.size());
  int inside = 0;
  for (mvEdgeBoundary* e : boundary) {
    const bool in = (e->getYM() == 0.0 && e->getXM() < 2.0) || (e->getXM() == 0.0 && e->getYM() < 1.0);
    EXPECT_EQ(rows[e->getIdx()][0], in ? "0.5" : "1") << e->getIdx();
    inside += in;
  }
  EXPECT_EQ(inside, 3);
}

// Every writable map, with the element kind of its rows; the runoff, infiltration and DDP maps
// are not among them.
TEST_F(Pipeline, EveryWritableMapHasItsElementKind) {
  // Rows follow cells for 'c', boundary edges for 'b' and internal edges for 'i'.
  const std::vector<std::pair<std::string, char>> maps = {
      {"Boussinesq_map.txt", 'c'},
      {"cell_momentum_dissipation_map.txt", 'c'},
      {"DIP_cell_porosity_map.txt", 'c'},
      {"DIP_edge_bnd_porosity_map.txt", 'b'},
      {"DIP_edge_int_porosity_map.txt", 'i'},
      {"friction_chezy_map.txt", 'c'},
      {"friction_manning_map.txt", 'c'},
      {"friction_strickler_map.txt", 'c'},
      {"initial_conditions_map.txt", 'c'},
      {"precipitation_station_codes_map.txt", 'c'},
      {"singular_head_loss_map.txt", 'c'},
      {"SP_cell_porosity_map.txt", 'c'},
      {"wind_station_codes_map.txt", 'c'},
  };
  std::string block4;
  // Every map asks for v, whose single default 2 gives every row a value even though Block 3 is
  // empty.
  for (const auto& m : maps) block4 += m.first + " v\n";
  study(b1 + e1 + b2 + "v 2\n" + e2 + b3 + e3 + b4 + block4 + e4);
  ASSERT_FALSE(pipeline->readInput());
  ASSERT_EQ(pipeline->assignElements(), 0);
  ASSERT_FALSE(pipeline->computeParam());
  for (const auto& m : maps) {
    const std::size_t expected = m.second == 'c'   ? mesh->getCellsList().size()
                                 : m.second == 'b' ? mesh->getEdgeBoundaryList().size()
                                                   : mesh->getEdgeInternList().size();
    EXPECT_EQ(zonetest::mapRows(map(m.first), nullptr).size(), expected) << m.first;
  }
  // Names the reader accepts but computeParam does not write, including one that differs only by
  // case. The pipeline ends the process with exit code 1, so EXPECT_EXIT runs each call in a child
  // process.
  for (const char* other : {"runoff_coefficient_map.txt", "infiltration_coefficient_map.txt", "scs_parameter_map.txt",
                            "infiltration_horton_parameter_map.txt", "infiltration_h_proportional_parameter_map.txt",
                            "DDP_cell_porosity_map.txt", "DDP_edge_int_porosity_map.txt", "friction_Manning_map.txt"}) {
    murvtest::writeFile(dir.path() / "primary_files" / "input.zone",
                        b1 + e1 + b2 + "v 2\n" + e2 + b3 + e3 + b4 + other + " v\n" + e4);
    // A fresh reader per name keeps earlier Block 4 lines out of its list.
    mvZonePipeline reader(mesh, io);
    ASSERT_FALSE(reader.readInput());
    EXPECT_EXIT(reader.computeParam(), ::testing::ExitedWithCode(1), "Unknown file") << other;
  }
}

TEST_F(Pipeline, VariablesWithoutDefaultWriteNothing) {
  study(b1 + e1 + b2 + "n 1\n" + e2 + b3 + e3 + b4 + "friction_manning_map.txt k\nBoussinesq_map.txt n k2\n" + e4);
  ASSERT_FALSE(pipeline->readInput());
  ASSERT_EQ(pipeline->assignElements(), 0);
  LogCapture caseLog;
  EXPECT_TRUE(pipeline->computeParam());
  EXPECT_TRUE(containsInOrder(caseLog.lines(), {"[Err.] Default value (Block2) have to be defined for variable k ",
                                                "[Err.]   asked for at line 9 of file primary_files\\input.zone ",
                                                "[Err.] Default value (Block2) have to be defined for variable k2 ",
                                                "[Err.]   asked for at line 10 of file primary_files\\input.zone ",
                                                "[Err.] parameters are incoherent "}))
      << joinLines(caseLog.lines());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "input" / "friction_manning_map.txt"));
}

TEST_F(Pipeline, UnknownMapIsFatalAfterEarlierMaps) {
  // The second name already carries input\, and the pipeline joins it to the input folder again,
  // giving input\input\friction_chezy_map.txt. In the EXPECT_EXIT pattern, each literal backslash
  // is written as four in the C++ source.
  study(b1 + e1 + b2 + "n 1\n" + e2 + b3 + e3 + b4 + "friction_manning_map.txt n\ninput\\friction_chezy_map.txt n\n" +
        e4);
  ASSERT_FALSE(pipeline->readInput());
  ASSERT_EQ(pipeline->assignElements(), 0);
  EXPECT_EXIT(pipeline->computeParam(), ::testing::ExitedWithCode(1),
              "Unknown file : input\\\\input\\\\friction_chezy_map.txt");
}

TEST_F(Pipeline, UnwritableMapFails) {
  study(b1 + e1 + b2 + "n 1\n" + e2 + b3 + e3 + b4 + "friction_manning_map.txt n\n" + e4);
  std::filesystem::create_directories(dir.path() / "input" / "friction_manning_map.txt");  // a folder in the way
  ASSERT_FALSE(pipeline->readInput());
  ASSERT_EQ(pipeline->assignElements(), 0);
  LogCapture caseLog;
  // The failed open comes back as a true return from computeParam, with the failing call and the
  // map's name logged after it.
  EXPECT_TRUE(pipeline->computeParam());
  EXPECT_TRUE(containsInOrder(caseLog.lines(),
                              {"[Err.]     Unable to open input\\friction_manning_map.txt ",
                               "[Err.] src/murvZone/mvZonePipeline writeFile 341 ", "[Err.] Error in writeFile ",
                               "[Err.] Error while writing friction_manning_map.txt "}));
}

}  // namespace
