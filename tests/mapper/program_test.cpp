/*
 * Runs murvPorosityMapper as a separate process on temporary simulation folders and checks what it
 * prints, which maps it writes and what it leaves when it fails. The MapperStudy fixture copies a
 * stored study, runs murvConverter on it, and builds the same mesh in this process, so written
 * maps can be checked against cells, edges and areas. Other tests write their own small folders
 * through mappertest::writeStudy or by hand. Faults in input.pmap and in building files, failed
 * writes and runs killed part way are each expected to end with a named message and a consistent
 * set of maps. The helpers lines and numbers parse the programs' text output.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "common/geometry/mvMesh.h"
#include "common/mvFile.h"
#include "common/mvIO.h"
#include "mapper/mapperTestUtil.h"
#include "murvSolver/models/ddp/mvDdpPorosityMap.h"
#include "testUtil.h"

namespace {

namespace fs = std::filesystem;
using murvtest::quote;
using murvtest::readFile;
using murvtest::runProgram;
using murvtest::TempDir;
using murvtest::writeFile;

// Its own help: what it does and the maps it writes for each model of input.pmap.
const char* const help =
    "\nDESCRIPTION :\n"
    "  murvPorosityMapper computes the porosity maps of the porosity models from building footprints or a raster "
    "of building heights over the processed mesh\n"
    "\nPARAMETER :\n"
    "  murvPorosityMapper should receive exactly 1 parameter\n"
    "  The parameter can be:\n"
    "    the path of the simulation folder (containing the 'primary_files' folder)\n"
    "    -h or --help : show this message\n"
    "    -v or --version : show the version of the program\n"
    "\nCREATED FILES :\n"
    "  model sp: input\\SP_cell_porosity_map.txt\n"
    "  model dip: input\\DIP_cell_porosity_map.txt, input\\DIP_edge_bnd_porosity_map.txt, "
    "input\\DIP_edge_int_porosity_map.txt\n"
    "  model ddp: input\\DDP_cell_porosity_map.txt, input\\DDP_edge_bnd_porosity_map.txt, "
    "input\\DDP_edge_int_porosity_map.txt\n";

// Splits at newlines with std::getline, so a final newline adds no empty element: "a\nb\n" gives
// {"a", "b"}, and empty text gives an empty vector.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Reads whitespace-separated numbers until the first token that is not one, so "1 x 2" gives {1};
// map and result lines are made only of numbers.
std::vector<double> numbers(const std::string& line) {
  std::vector<double> out;
  std::istringstream in(line);
  for (double v; in >> v;) out.push_back(v);
  return out;
}

// An empty argument counts as no parameter, and "-hx" is not taken as a short form of -h: it is
// read as a folder path, which does not exist.
TEST(MapperProgram, ArgumentsHelpAndVersion) {
  auto v = runProgram("murvPorosityMapper", "-v");
  EXPECT_EQ(v.exit_code, 0);
  EXPECT_EQ(v.out, "MURV version " MURV_VERSION "\n");
  auto h = runProgram("murvPorosityMapper", "--help");
  EXPECT_EQ(h.exit_code, 0);
  EXPECT_EQ(h.out, help);
  auto none = runProgram("murvPorosityMapper", "");
  EXPECT_EQ(none.exit_code, 1);
  // rfind with position 0 checks only that the message begins the error output.
  EXPECT_EQ(none.err.rfind("murvPorosityMapper should receive 1 parameter and received 0\n", 0), 0u) << none.err;
  auto prefix = runProgram("murvPorosityMapper", "-hx");
  EXPECT_EQ(prefix.exit_code, 1);
  EXPECT_EQ(prefix.err, "Folder -hx does not exist\nUse option -h or --help to display option menu\n");
}

// The test study: the dam-break channel (20 m x 4 m, triangles and quadrilaterals) with three
// buildings: a 2 x 1 rectangle and a triangle of area 0.5, both 3 m tall, and an L of area
// 1.5, 6 m tall; 4 m2 of buildings in all.
class MapperStudy : public ::testing::Test {
 protected:
  // The converter must run before the mesh is built here; build() returning false is success, so
  // the ASSERT_FALSE stops the test on a failed build.
  void SetUp() override {
    murvtest::copyTree(fs::path(MURV_TEST_DATA_DIR) / "mapper" / "study", dir.path());
    ASSERT_EQ(runProgram("murvConverter", quote(dir.str())).exit_code, 0);
    io = new mvIO(dir.str());
    mesh = new mvMesh(io);
    ASSERT_FALSE(mesh->build());
  }
  // Deletes in the reverse order of creation in SetUp.
  void TearDown() override {
    delete mesh;
    delete io;
  }
  // `full_disk`: the suffix of the file whose writes fail, with the bytes accepted before
  // (murvtest::runProgramOnFullDisk); none when empty.
  murvtest::RunResult run(const std::string& model, const std::string& full_disk = "") {
    // Each call rewrites input.pmap with the model line alone; the logged copy checked below shows
    // the program then records "input footprint".
    writeFile(dir.path() / "primary_files" / "input.pmap", "model " + model + "\n");
    // A full_disk value such as "input/SP_cell_porosity_map.txt.tmp:100" lets that file accept 100
    // bytes before its writes fail.
    if (!full_disk.empty()) return murvtest::runProgramOnFullDisk("murvPorosityMapper", quote(dir.str()), full_disk);
    return runProgram("murvPorosityMapper", quote(dir.str()));
  }
  std::string map(const std::string& name) { return readFile(dir.path() / "input" / name); }
  // The values of a parameter map, after checking its five header lines.
  std::vector<double> values(const std::string& name, const char* column, std::size_t count) {
    const auto l = lines(map(name));
    EXPECT_EQ(l.size(), count + 5) << name;
    if (l.size() != count + 5) return {};
    EXPECT_EQ(l[0], "Unif\t0");
    EXPECT_EQ(l[1], "==== Default Param");
    EXPECT_EQ(l[2], column);
    EXPECT_EQ(l[3], l[5]) << "the default repeats element 0";
    EXPECT_EQ(l[4], "==== Distrib");
    std::vector<double> out;
    for (std::size_t i = 5; i < l.size(); ++i) out.push_back(std::stod(l[i]));
    return out;
  }
  // Sums (1 - porosity) times cell area. stride and level pick one level of a multi-level map:
  // with three values per cell, stride 3 and level 1 take the second level. A cell of area 2 and
  // porosity 0.25 adds 1.5.
  double coveredArea(const std::vector<double>& phi, std::size_t stride = 1, std::size_t level = 0) {
    double covered = 0.0;
    const auto cells = mesh->getCellsList();
    for (std::size_t c = 0; c < cells.size(); ++c) covered += (1.0 - phi[c * stride + level]) * cells[c]->getArea();
    return covered;
  }
  TempDir dir;
  mvIO* io = nullptr;
  mvMesh* mesh = nullptr;
};

// SP and DIP on the same study must give identical cell maps. "DIP" is given in upper case, and
// the logged copy shows it stored as "dip".
TEST_F(MapperStudy, SpAndDipMapsCoverTheBuildingsAndKeepEdgesBelowTheirCells) {
  auto sp = run("sp");
  ASSERT_EQ(sp.exit_code, 0) << sp.err;
  EXPECT_NE(sp.err.find("Compute SP \n"), std::string::npos) << sp.err;
  EXPECT_NE(sp.err.find("Write porosity map \n"), std::string::npos) << sp.err;
  EXPECT_EQ(readFile(dir.path() / "log" / "input.pmap"), "model\tsp\ninput\tfootprint\n");
  const auto cells = mesh->getCellsList();
  const auto phi_sp = values("SP_cell_porosity_map.txt", "PhiW", cells.size());
  // The 1e-6 tolerance allows for the map's six significant digits against the study's 4 m2 of
  // buildings.
  EXPECT_NEAR(coveredArea(phi_sp), 4.0, 1e-6);  // six significant digits in the map

  auto dip = run("DIP");
  ASSERT_EQ(dip.exit_code, 0) << dip.err;
  EXPECT_EQ(readFile(dir.path() / "log" / "input.pmap"), "model\tdip\ninput\tfootprint\n");
  const auto phi = values("DIP_cell_porosity_map.txt", "PhiW", cells.size());
  EXPECT_EQ(phi, phi_sp);
  const auto bnd = values("DIP_edge_bnd_porosity_map.txt", "PhiG", mesh->getEdgeBoundaryList().size());
  const auto in = values("DIP_edge_int_porosity_map.txt", "PhiG", mesh->getEdgeInternList().size());
  int closed = 0;
  // A boundary edge is bounded by its one cell, an internal edge by both of its cells.
  for (const mvEdgeBoundary* e : mesh->getEdgeBoundaryList()) EXPECT_LE(bnd[e->getIdx()], phi[e->getCell()->getIdx()]);
  for (const mvEdgeIntern* e : mesh->getEdgeInternList()) {
    EXPECT_LE(in[e->getIdx()], phi[e->getCells()[0]->getIdx()]);
    EXPECT_LE(in[e->getIdx()], phi[e->getCells()[1]->getIdx()]);
    EXPECT_GE(in[e->getIdx()], 0.0);
    closed += in[e->getIdx()] < 1.0;
  }
  // At least one closed internal edge shows that the buildings reach the edges, so the bounds
  // above are not met by an all-open map.
  EXPECT_GT(closed, 0);
  const std::string log = readFile(dir.path() / "log" / "console_PorosityMapper.log");
  EXPECT_NE(log.find("[Info] Compute DIP \n"), std::string::npos) << log;
  EXPECT_NE(log.find("[Info] Write porosity maps \n"), std::string::npos) << log;
  EXPECT_NE(log.find("capped at the cell porosity for"), std::string::npos) << log;
  // The single counted warning is the cap of edge porosities at the cell porosity.
  EXPECT_NE(log.find("Porosity mapper ran with  1  warning(s)"), std::string::npos) << log;
}

// Each DDP cell line holds eight numbers: -2, 3, then level and porosity pairs at 0, 3 and 6 m,
// the study's ground and its two building heights.
TEST_F(MapperStudy, DdpMapsHoldOneLawPerElementAtEveryLevel) {
  auto r = run("ddp");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto l = lines(map("DDP_cell_porosity_map.txt"));
  const auto cells = mesh->getCellsList();
  ASSERT_EQ(l.size(), cells.size() + 5);
  EXPECT_EQ(l[2], "Type\tParameters");
  EXPECT_EQ(l[3], l[5]);
  std::vector<double> phi;
  for (std::size_t i = 5; i < l.size(); ++i) {
    const auto v = numbers(l[i]);
    ASSERT_EQ(v.size(), 8u) << l[i];
    EXPECT_EQ(v[0], -2);
    EXPECT_EQ(v[1], 3);
    EXPECT_EQ(v[2], 0);
    EXPECT_EQ(v[4], 3);
    EXPECT_EQ(v[6], 6);
    // Porosity cannot fall with height, because a building covering a higher level also covers
    // every lower one.
    EXPECT_LE(v[3], v[5]);
    EXPECT_EQ(v[7], 1) << "no building is taller than the top level";
    phi.insert(phi.end(), {v[3], v[5], v[7]});
  }
  // At level 0 every building counts (4 m2); at 3 m only the L, 1.5 m2, is taller.
  EXPECT_NEAR(coveredArea(phi, 3, 0), 4.0, 1e-6);
  EXPECT_NEAR(coveredArea(phi, 3, 1), 1.5, 1e-6);  // only the L is taller than 3 m
  // The DDP model reads the three maps and accepts every law.
  const std::pair<std::string, std::size_t> maps[] = {{mvFile::input_ddp_porosity_cell_file, cells.size()},
                                                      {mvFile::input_ddp_porosity_edge_bnd_file,
                                                       mesh->getEdgeBoundaryList().size()},
                                                      {mvFile::input_ddp_porosity_edge_int_file,
                                                       mesh->getEdgeInternList().size()}};
  // Each map is read back through the solver's own reader, where false is success, and each law
  // must be eight values that lawFault accepts, returning nullptr.
  for (const auto& [name, count] : maps) {
    std::vector<std::string> names;
    mvDdpLevels::Laws laws;
    ASSERT_FALSE(mvDdpMap::readPorosityFile(io->absolutePath(name), count, names, laws)) << name;
    EXPECT_EQ(names, (std::vector<std::string>{"Type", "Parameters"}));
    ASSERT_EQ(laws.size(), count) << name;
    for (std::uint64_t i = 0; i < count; ++i) {
      EXPECT_EQ(laws.lawSize(i), 8u);
      EXPECT_EQ(mvDdpLevels::lawFault(laws.law(i), laws.lawSize(i)), nullptr) << name << " " << i;
    }
  }
}

// The map is written to a .tmp name first. After the injected failure at 100 bytes, neither the
// map nor its temporary is left.
TEST_F(MapperStudy, AFailedWriteLeavesNoMapAndEndsWithExitOne) {
  auto r = run("sp", "input/SP_cell_porosity_map.txt.tmp:100");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("Unable to write"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir.path() / "input" / "SP_cell_porosity_map.txt"));
  EXPECT_FALSE(fs::exists(dir.path() / "input" / "SP_cell_porosity_map.txt.tmp"));
}

// The maps of a model take their names together: a write that fails on the last edge map (a full
// disk), or a folder standing at its name, leaves the earlier run's set whole and no temporary.
TEST_F(MapperStudy, AFailedMapLeavesTheEarlierSetWhole) {
  // cell_map is written first and last_map last, so a failure on last_map comes after the new cell
  // map has been computed.
  struct Case {
    const char* model;
    const char* cell_map;
    const char* last_map;
  } cases[] = {{"dip", "DIP_cell_porosity_map.txt", "DIP_edge_int_porosity_map.txt"},
               {"ddp", "DDP_cell_porosity_map.txt", "DDP_edge_int_porosity_map.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    // false injects a full disk on the last map's temporary; true puts a folder at the last map's
    // name.
    for (const bool folder : {false, true}) {
      // Marks both maps "earlier"; the cell map still reading "earlier" afterwards shows that the
      // new set was not put in place in part.
      for (const char* name : {c.cell_map, c.last_map}) writeFile(dir.path() / "input" / name, "earlier\n");
      murvtest::RunResult r;
      if (folder) {
        // The file written just above is removed first, because create_directory does not replace
        // an existing file.
        fs::remove(dir.path() / "input" / c.last_map);
        fs::create_directory(dir.path() / "input" / c.last_map);
        r = run(c.model);
        // Removes the empty folder, so the next case can write the file at that name again.
        fs::remove(dir.path() / "input" / c.last_map);
      } else {
        r = run(c.model, std::string("input/") + c.last_map + ".tmp:100");
      }
      EXPECT_EQ(r.exit_code, 1) << r.err;
      EXPECT_EQ(map(c.cell_map), "earlier\n");
      for (const auto& entry : fs::directory_iterator(dir.path() / "input"))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
  }
}

// A mapping killed between any two of its steps leaves one run's set of maps, or the record of the
// set, which the solver refuses to start on and the next run finishes or undoes first: the next
// run leaves its own set whole and no temporary.
TEST_F(MapperStudy, AMappingKilledAtAnyStepIsFinishedByTheNextRun) {
  // Runs DIP to completion once while recording its steps, which gives the expected "next" maps.
  // It then kills a run at each step and checks that a clean rerun finishes the job.
  const std::vector<std::string> names = {"DIP_cell_porosity_map.txt", "DIP_edge_bnd_porosity_map.txt",
                                          "DIP_edge_int_porosity_map.txt"};
  auto maps = [&] {
    std::vector<std::string> m;
    for (const std::string& name : names) m.push_back(map(name));
    return m;
  };
  const std::vector<std::string> earlier(names.size(), "earlier\n");
  auto setEarlier = [&] {
    for (const std::string& name : names) writeFile(dir.path() / "input" / name, "earlier\n");
  };
  const fs::path trace = dir.path() / "steps.txt";
  writeFile(dir.path() / "primary_files" / "input.pmap", "model dip\n");
  // Kill point 0 lets the run finish (exit 0) and writes one line per step into the trace file.
  ASSERT_EQ(murvtest::runProgramKilledAt("murvPorosityMapper", quote(dir.str()), 0, trace.string()).exit_code, 0);
  const std::vector<std::string> next = maps();
  std::size_t steps = 0;
  std::istringstream lines_of(readFile(trace));
  for (std::string line; std::getline(lines_of, line);) ++steps;
  // The trace must hold at least 12 steps, so the loop below kills runs at many distinct points.
  ASSERT_GE(steps, 12u);
  const fs::path record = dir.path() / "input" / "murvPorosityMapper_maps.pending";
  std::size_t recorded = 0;
  for (std::size_t k = 1; k <= steps; ++k) {
    SCOPED_TRACE("killed at step " + std::to_string(k));
    setEarlier();
    const auto killed = murvtest::runProgramKilledAt("murvPorosityMapper", quote(dir.str()), k);
    // An exit code of neither 0 nor 1 shows that the process was killed, not ended through its own
    // error path.
    ASSERT_NE(killed.exit_code, 0);
    ASSERT_NE(killed.exit_code, 1) << killed.err;
    // Without the pending record the three maps must be all old or all new, never mixed.
    if (fs::exists(record)) ++recorded;
    else
      EXPECT_TRUE(maps() == earlier || maps() == next);
    const auto rerun = runProgram("murvPorosityMapper", quote(dir.str()));
    ASSERT_EQ(rerun.exit_code, 0) << rerun.err;
    EXPECT_TRUE(maps() == next);
    EXPECT_FALSE(fs::exists(record));
    for (const auto& entry : fs::directory_iterator(dir.path() / "input"))
      EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  }
  // At least one kill must fall while the record exists, so the recovery path is really exercised.
  EXPECT_GT(recorded, 0u);
}

// A fifo or a folder at the name of the map is named as what it is, and left as it was.
TEST_F(MapperStudy, AMapNameThatIsNoRegularFileIsRefusedNamingItsKind) {
  // Tries a fifo first, then a folder, each removed at the end of its pass.
  const fs::path at = dir.path() / "input" / "SP_cell_porosity_map.txt";
  for (const bool fifo : {true, false}) {
    const std::string kind = fifo ? "a fifo (named pipe)" : "a folder";
    SCOPED_TRACE(kind);
    // mkfifo returns 0 on success.
    if (fifo) ASSERT_EQ(mkfifo(at.c_str(), 0644), 0);
    else
      fs::create_directory(at);
    const murvtest::RunResult r = run("sp");
    EXPECT_EQ(r.exit_code, 1);
    // The program shows paths with backslash separators, so the expected text is built the same
    // way.
    const std::string shown = dir.str() + "\\input\\SP_cell_porosity_map.txt";
    EXPECT_NE(r.err.find("Unable to open " + shown), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(shown + " is " + kind + " where a regular file is expected: it is not opened"),
              std::string::npos)
        << r.err;
    // Whatever stood at the name must still be there, of the same kind.
    EXPECT_TRUE(fifo ? fs::is_fifo(at) : fs::is_directory(at));
    fs::remove(at);
  }
}

// A dart-shaped quadrilateral (area 1.5, reflex vertex (0.5, 1)) under a building over x <= 1,
// which covers 1.0 of it; its convex hull would give 1.5.
TEST(MapperProgram, NonConvexQuadrilateralCell) {
  // One quadrilateral, nodes (0,0), (2,1), (0,2), (0.5,1); the shoelace sum gives area 1.5. The
  // building spans x from 0 to 1 over y from -1 to 3.
  TempDir dir;
  writeFile(dir.path() / "primary_files" / "mesh.2dm",
            "MESH2D\nE4Q 1 1 2 3 4 1\nND 1 0 0 0\nND 2 2 1 0\nND 3 0 2 0\nND 4 0.5 1 0\n");
  writeFile(dir.path() / "primary_files" / "input.conv", "mesh_file mesh.2dm\ndefault_bc -1\n");
  writeFile(dir.path() / "primary_files" / "buildings.txt", "header\n0 -1 1 -1 1 3 0 3\n");
  writeFile(dir.path() / "primary_files" / "input.pmap", "model sp\n");
  ASSERT_EQ(runProgram("murvConverter", quote(dir.str())).exit_code, 0);
  ASSERT_EQ(runProgram("murvPorosityMapper", quote(dir.str())).exit_code, 0);
  const auto l = lines(readFile(dir.path() / "input" / "SP_cell_porosity_map.txt"));
  // Five header lines and one cell. Porosity is (1.5 - 1.0) / 1.5 = 1/3.
  ASSERT_EQ(l.size(), 6u);
  EXPECT_NEAR(std::stod(l[5]), 1.0 / 3.0, 1e-6);
}

// The example study with buildings from its primary files to its results with the DIP and DDP
// models on the mapper's maps: the solver accepts the maps, the water goes round the buildings,
// and the depth of a cell that a building covers wholly never changes.
TEST(MapperProgram, PorosityModelsRunOnTheMappersMaps) {
  // ground_value is 0 for the single-value DIP line and 3 for the DDP line, the porosity paired
  // with level 0.
  struct Case {
    const char* model;
    const char* scheme;
    const char* cell_map;
    std::size_t ground_value;  // position of the ground porosity in a cell's map line
  } cases[] = {{"dip", "muscl_evr", "DIP_cell_porosity_map.txt", 0},
               {"ddp", "godunov", "DDP_cell_porosity_map.txt", 3}};
  for (const Case& c : cases) {
    TempDir dir;
    murvtest::copyTree(fs::path(MURV_SOURCE_DIR) / "examples" / "dambreak_buildings", dir.path());
    writeFile(dir.path() / "primary_files" / "input.pmap", std::string("model ") + c.model + "\n");
    std::string solv = readFile(dir.path() / "input" / "input.solv");
    // Both replacements assume the text is present: find returning npos would make replace throw
    // std::out_of_range. 20 and 9 are the lengths of the replaced texts.
    solv.replace(solv.find("model_hyperb      sp"), 20, std::string("model_hyperb      ") + c.model);
    solv.replace(solv.find("muscl_evr"), 9, c.scheme);
    // Boundary edges of a built cell differ from its internal edges; the DIP model asks for leave.
    solv += "force_boundary_phi_gamma 1\n";
    writeFile(dir.path() / "input" / "input.solv", solv);
    // The four programs run in pipeline order on the same folder, and each must exit 0.
    for (const char* program : {"murvConverter", "murvZone", "murvPorosityMapper", "murvSolver"}) {
      auto r = runProgram(program, quote(dir.str()));
      ASSERT_EQ(r.exit_code, 0) << c.model << " " << program << "\n" << r.err;
    }
    const auto laws = lines(readFile(dir.path() / "input" / c.cell_map));
    const auto first = lines(readFile(dir.path() / "output" / "ResultHydro_p0000d00h00m00s000.txt"));
    const auto result = lines(readFile(dir.path() / "output" / "ResultHydro_p0000d00h01m00s000.txt"));
    // A result file has one header line where a map has five, so both count the same cells.
    ASSERT_EQ(laws.size() + 1 - 5, result.size());  // five header lines against one
    ASSERT_EQ(first.size(), result.size());
    int closed = 0, wet = 0;
    for (std::size_t cell = 0; cell + 5 < laws.size(); ++cell) {
      // Column 3 of a result line is compared as the depth. A cell with ground porosity 0 must
      // keep its starting depth at one minute.
      const double depth = numbers(result[cell + 1])[3];
      if (numbers(laws[cell + 5])[c.ground_value] == 0.0) {
        ++closed;
        EXPECT_EQ(depth, numbers(first[cell + 1])[3]) << c.model << " cell " << cell;
      } else {
        // Open cells deeper than 0.1 count as wet; more than 300 of them show the water spread
        // around the buildings.
        wet += depth > 0.1;
      }
    }
    EXPECT_GT(closed, 10) << c.model;
    EXPECT_GT(wet, 300) << c.model;
  }
}

// Each case needs exit 1 and every listed fragment somewhere in the error output; fragments may be
// partial lines.
TEST(MapperProgram, ParameterFileFaults) {
  struct Case {
    std::string pmap;
    std::vector<std::string> expected;
  } cases[] = {
      // each fault names the file and the line
      {"model sp\nwhat 1\nmodel dip ddp\n",
       {" Unknown parameter at line 2 : what \n", "    in line 2 of primary_files\\input.pmap : what 1 \n",
        "  line 3 is misformatted: model dip ddp \n", "expected 2 elements : 1 parameter name and 1 parameter value \n",
        "    in line 3 of primary_files\\input.pmap : model dip ddp \n", "  Unallowed value(s) in parameter file",
        "mvPorosityMapperParam readInputFile 129"}},
      // the models the mapper writes maps for, the last after "or" (a model added to the registry
      // joins the list)
      {"# only the input\ninput raster\n",
       {"  primary_files\\input.pmap names no porosity model: add the line 'model sp', 'model dip'", "'model ddp'",
        "' or 'model ", "  incoherence detected.", "src\\murvPorosityMapper\\main main 108"}},
      {"model none\nwhat 1\n",
       {"  Invalid value for parameter 'model_hyp' none", "Failure during mvConverterParam::read",
        "src\\murvPorosityMapper\\main main 97"}},
      // a flow model without porosity maps is no model of the mapper's; the fixed lines name the
      // solver's key and the converter's class, the lines after them this file's key and program
      {"# the model\nmodel SWES\n",
       {"  Invalid value for parameter 'model_hyp' SWES \n", "    allowed values for the 'model_hyp' parameter are \n",
        "    - ddp\tDepth Dependant Porosity model \n", "    - dip\tDual Integral Porosity model \n",
        "    - sp\tSingle Porosity model \n",
        "    the key of primary_files\\input.pmap is 'model': the porosity model whose maps murvPorosityMapper "
        "writes \n",
        "    in line 2 of primary_files\\input.pmap : model SWES \n", "Failure during mvConverterParam::read \n",
        "  murvPorosityMapper stops: a value of primary_files\\input.pmap is refused \n"}},
      {"input tiles\n",
       {"  Invalid value for parameter 'input' tiles", "    in line 1 of primary_files\\input.pmap : input tiles \n",
        "Failure during mvConverterParam::read"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // The folder gets a valid 2 x 2 raster study, and then the case's text overwrites input.pmap,
    // so only the parameter file is at fault.
    mappertest::writeStudy(dir, mappertest::Grid(), "sp", "raster", "0.5 0.5 0\n1.5 0.5 0\n0.5 -0.5 0\n1.5 -0.5 0\n");
    writeFile(dir.path() / "primary_files" / "input.pmap", c.pmap);
    auto r = runProgram("murvPorosityMapper", quote(dir.str()));
    EXPECT_EQ(r.exit_code, 1) << c.pmap;
    for (const std::string& e : c.expected) EXPECT_NE(r.err.find(e), std::string::npos) << c.pmap << "\n" << r.err;
    // A refused value ends the reading: later lines are not examined.
    if (c.pmap.rfind("model none", 0) == 0) {
      EXPECT_EQ(r.err.find("Unknown parameter"), std::string::npos) << r.err;
    }
  }
}

// Buildings that miss the mesh (2 x 1 unit cells from (0, 0)): the ones that reach it are
// mapped and the others named in one counted warning; when none reaches it, or the raster does
// not cover the mesh, the run stops before writing a map, naming the file.
TEST(MapperProgram, BuildingsOffTheMesh) {
  struct Case {
    const char* what;
    std::string input, buildings;
    int exit_code;
    std::vector<std::string> expected;
    const char* cells;  // the map's cell values when written
  } cases[] = {
      {"footprints partly off",
       "footprint",
       "0 0 1 0 1 1 0 1\n5 5 6 5 6 6\n\n1 1 2 1 2 2\n1.5 -1 2 -1 2 0\n",
       0,
       {"3 of the 4 footprint(s) of", "cover no part of the mesh and are left out; first at line(s) 3 5 6",
        "Porosity mapper ran with  1  warning(s)"},
       "0\n1\n"},
      {"footprints shifted 100 km",
       "footprint",
       "100000 0 100001 0 100001 1\n100000 0 100001 1 100000 1\n",
       1,
       {"No footprint of",
        "covers any part of the mesh ( 2 footprint(s) read): are the buildings and the mesh in the "
        "same coordinate system?",
        "reportBuildingsOffTheMesh"},
       nullptr},
      {"building pixels off a non-square mesh",
       "raster",
       "0.5 1.5 7\n1.5 1.5 0\n2.5 1.5 0\n0.5 0.5 3\n1.5 0.5 0\n2.5 0.5 0\n",
       0,
       {"1 of the 2 building pixel(s) of", "first at line(s) 2"},
       "0\n1\n"},
      {"raster short of the mesh",
       "raster",
       "0.25 0.75 0\n0.75 0.75 2\n0.25 0.25 0\n0.75 0.25 0\n",
       1,
       {"does not cover the mesh: every cell and edge must lie on its pixels",
        "  the pixels cover x from 0.000 to 1.000 , y from 0.000 to 1.000",
        "  the mesh nodes reach x from 0.000 to 2.000 , y from 0.000 to 1.000", "mvPorosityMapperPipeline init 425"},
       nullptr},
      {"raster elsewhere",
       "raster",
       "100000.5 0.5 1\n100001.5 0.5 0\n100000.5 -0.5 0\n100001.5 -0.5 0\n",
       1,
       {"no pixel touches the mesh: are the raster and the mesh in the same coordinate system?"},
       nullptr},
  };
  // Each case gets a fresh folder with an SP study on the default 2 x 1 grid.
  for (const Case& c : cases) {
    TempDir dir;
    mappertest::writeStudy(dir, mappertest::Grid(), "sp", c.input, c.buildings);
    auto r = runProgram("murvPorosityMapper", quote(dir.str()));
    EXPECT_EQ(r.exit_code, c.exit_code) << c.what << "\n" << r.err;
    for (const std::string& e : c.expected) EXPECT_NE(r.err.find(e), std::string::npos) << c.what << "\n" << r.err;
    const fs::path map = dir.path() / "input" / "SP_cell_porosity_map.txt";
    if (c.cells) {
      // A written map has the five header lines, with default 0 repeating the first cell, then one
      // line per cell.
      EXPECT_EQ(readFile(map), std::string("Unif\t0\n==== Default Param\nPhiW\n0\n==== Distrib\n") + c.cells) << c.what;
    } else {
      EXPECT_FALSE(fs::exists(map)) << c.what;
    }
  }
}

TEST(MapperProgram, BuildingFilesRefusedNamingTheLine) {
  struct Case {
    const char* what;
    std::string model, input, buildings;
    std::string expected;
  } cases[] = {
      {"bow tie", "sp", "footprint", "0 0 1 0 1 1 0 1\n0 0 1 1 1 0 0 1\n",
       "line 3 : the footprint outline crosses itself"},
      {"no height for ddp", "ddp", "footprint", "0 0 1 0 1 1 -2\n0 0 1 0 1 1\n",
       "line 3 : the footprint has no height"},
      {"positive height", "sp", "footprint", "0 0 1 0 1 1 2\n",
       "line 2 : the building height is written as a negative"},
      {"two vertices", "sp", "footprint", "0 0 1 0 -2\n", "line 2 : the footprint has fewer than 3 distinct vertices"},
      {"not a number", "sp", "footprint", "0 0 1 0 1 x\n", "line 2 : a value is not a finite number"},
      {"decimal comma", "sp", "footprint", "0 0 1 0 1 0,5\n", "line 2 : a value is not a finite number"},
      {"a footprint far beyond any map (its areas would be NaN)", "sp", "footprint",
       "0 0 1 0 1 1\n-1e308 0 1e308 0 0 3\n", "line 3 : a value lies beyond 1e12 in magnitude"},
      {"pixels far beyond any map", "sp", "raster", "-1e300 0.5 0\n1e300 0.5 0\n",
       "line 2 holds a value beyond 1e12 in magnitude"},
      {"decimal comma in a raster", "sp", "raster", "0.5 0.5 0\n1,5 0.5 0\n",
       "line 3 holds a value that is not a finite"},
      {"one row", "sp", "raster", "0.5 0.5 0\n1.5 0.5 0\n", "fewer than 2 rows"},
      {"one column", "sp", "raster", "0.5 0.5 0\n0.5 -0.5 0\n", "line 2 starts a first row of fewer than 2 pixels"},
      {"short row", "sp", "raster", "0.5 0.5 0\n1.5 0.5 0\n0.5 -0.5 0\n", "line 5 ends a row of 1 pixels"},
      {"long row", "sp", "raster", "0.5 0.5 0\n1.5 0.5 0\n0.5 -0.5 0\n1.5 -0.5 0\n2.5 -0.5 0\n",
       "line 6 makes its row longer"},
      {"irregular columns", "sp", "raster", "0.5 0.5 0\n1.5 0.5 0\n3 0.5 0\n0.5 -0.5 0\n1.5 -0.5 0\n3 -0.5 0\n",
       "line 4 breaks the regular spacing of the abscissas"},
      {"irregular rows", "sp", "raster", "0.5 0.5 0\n1.5 0.5 0\n0.5 -0.5 0\n1.5 -0.5 0\n0.5 -2 0\n1.5 -2 0\n",
       "line 6 breaks the regular spacing of the rows"},
      {"short data line", "sp", "raster", "0.5 0.5 0\n1.5 0.5\n", "line 3 holds fewer than 3 values"},
      {"rows ascending", "sp", "raster", "0.5 0.5 0\n1.5 0.5 0\n0.5 1.5 0\n",
       "  y values should be in descending order"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // The model comes from each case, so the ddp case asks for heights that the sp cases do not.
    mappertest::writeStudy(dir, mappertest::Grid(), c.model, c.input, c.buildings);
    auto r = runProgram("murvPorosityMapper", quote(dir.str()));
    EXPECT_EQ(r.exit_code, 1) << c.what;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << c.what << "\n" << r.err;
  }
}

}  // namespace
