#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/geometry/mvMesh.h"
#include "common/mvFile.h"
#include "common/mvIO.h"
#include "testUtil.h"
#include "zone/zoneTestSupport.h"

namespace {

namespace fs = std::filesystem;
using murvtest::quote;
using murvtest::runProgram;
using murvtest::TempDir;

const char* const usage =
    "murvZone should receive exactly 1 parameter, received %d.\n"
    "  The parameter can be:\n"
    "    the path of the simulation folder (containing the 'primary_files' and 'input' folders)\n"
    "    -h or --help : displays the help menu\n"
    "    -v or --version : show the version of the program\n";

std::string usageFor(int n) {
  char buf[512];
  std::snprintf(buf, sizeof buf, usage, n);
  return buf;
}

const char* const help =
    "\nDESCRIPTION :\n"
    "  murvZone uses the geometry processed by murvConverter to generate spatially distributed hydrodynamic "
    "parameters over the computational mesh\n"
    "\nPARAMETERS :\n"
    "  murvZone should receive exactly 1 parameter\n"
    "  The parameter can be:\n"
    "    the path of the simulation folder (containing the 'primary_files' folder)\n"
    "    -h or --help : show this message\n"
    "    -v or --version : show the version of the program\n"
    "\nCREATED FILES :\n"
    "  A text file in the 'input' folder which name is defined automatically\n";

TEST(ZoneProgram, ArgumentsHelpAndVersion) {
  auto v = runProgram("murvZone", "-v");
  EXPECT_EQ(v.exit_code, 0);
  EXPECT_EQ(v.out, "MURV version " MURV_VERSION "\n");
  EXPECT_EQ(runProgram("murvZone", "--version").out, v.out);
  auto h = runProgram("murvZone", "-h");
  EXPECT_EQ(h.exit_code, 0);
  EXPECT_EQ(h.out, help);
  EXPECT_EQ(runProgram("murvZone", "--help").out, help);
  auto none = runProgram("murvZone", "");
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_EQ(none.err, usageFor(0));
  EXPECT_EQ(runProgram("murvZone", "a b").err, usageFor(2));

  TempDir dir;
  const fs::path missing = dir.path() / "nothing";
  auto m = runProgram("murvZone", quote(missing.string()));
  EXPECT_EQ(m.exit_code, 1);
  EXPECT_EQ(m.err, "Folder " + missing.string() + " does not exist\nUse option -h or --help to display option menu\n");
  EXPECT_FALSE(fs::exists(missing));
}

TEST(ZoneProgram, FolderWithoutGeometryIsFatal) {
  TempDir dir;
  auto r = runProgram("murvZone", quote(dir.str()));
  EXPECT_EQ(r.exit_code, 1);
  const std::string log = murvtest::readFile(dir.path() / "log" / "console_Zone.log");
  EXPECT_EQ(log.rfind("[Info] Version :  " MURV_VERSION " \n[Info] Command line: ", 0), 0u) << log;
  EXPECT_NE(log.find("[Info] Read the mesh \n[Info] ...done \n"), std::string::npos) << log;
  EXPECT_NE(r.err.find("Fatal error occured. Quitting."), std::string::npos);
  EXPECT_TRUE(fs::is_directory(dir.path() / "output"));

  // A geometry file of another layout version: the mesh refuses it and the run stops.
  murvtest::writeFile(dir.path() / "input" / "geometry.murv", std::string("\x01\0\0\0\0\0\0\0"
                                                                          "3",
                                                                          9));
  r = runProgram("murvZone", quote(dir.str()));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("Error while building mesh"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("src/murvZone/main main 92"), std::string::npos) << r.err;
}

// The example study: a 10 x 6 grid of unit squares; a channel zone by coordinates and a pond
// zone by node indices (nodes 0, 3, 36, 33 are (0,0), (3,0), (3,3), (0,3)).
TEST(ZoneProgram, StudyWritesManningAndInitialConditionMaps) {
  TempDir dir;
  murvtest::copyTree(fs::path(MURV_TEST_DATA_DIR) / "zone" / "study", dir.path());
  fs::create_directories(dir.path() / "input");
  ASSERT_TRUE(gridgeometry::writeGridGeometry((dir.path() / "input" / "geometry.murv").string(), 10, 6, 1.0, 1.0));
  auto r = runProgram("murvZone", quote(dir.str()));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string log = murvtest::readFile(dir.path() / "log" / "console_Zone.log");
  EXPECT_NE(log.find("[Info] Writing input\\friction_manning_map.txt \n[Info] ... done \n"), std::string::npos);
  EXPECT_NE(log.find("[Info] Done \n       Zone ran with  0  warning(s) \n"), std::string::npos) << log;

  std::vector<std::string> header;
  auto n = zonetest::mapRows(murvtest::readFile(dir.path() / "input" / "friction_manning_map.txt"), &header);
  EXPECT_EQ(header[2], "n_1\tn_2\talpha");
  ASSERT_EQ(n.size(), 60u);
  auto ic = zonetest::mapRows(murvtest::readFile(dir.path() / "input" / "initial_conditions_map.txt"), &header);
  ASSERT_EQ(ic.size(), 60u);
  for (int k = 0; k < 60; ++k) {
    const double x = k % 10 + 0.5, y = k / 10 + 0.5;
    const std::string nk = (y > 2 && y < 4) ? "0.015" : "0.03";
    EXPECT_EQ(n[k], (std::vector<std::string>{nk, nk, "0"})) << k;
    const std::vector<std::string> icRow{(x < 3 && y < 3) ? "1.5" : "0", "0", "0"};
    EXPECT_EQ(ic[k], icRow) << k;
  }

  // The solver's reader of parameter maps takes them as written.
  zonetest::LogCapture readerLog;
  std::vector<std::string> names;
  std::vector<std::vector<double>> values;
  mvIO::readVectorParameterFile(mvIO(dir.str()).absolutePath(mvFile::input_initial_conditions_file), 3, 60, names,
                                values);
  EXPECT_EQ(names, (std::vector<std::string>{"h", "q", "r"}));
  mvIO::readVectorParameterFile(mvIO(dir.str()).absolutePath(mvFile::input_friction_manning_map), 3, 60, names, values);
  ASSERT_EQ(values.size(), 3u);
  ASSERT_EQ(values[0].size(), 60u);
  for (int k = 0; k < 60; ++k) {
    const double y = k / 10 + 0.5;
    EXPECT_EQ(values[0][k], (y > 2 && y < 4) ? 0.015 : 0.03) << k;
  }
  EXPECT_EQ(mvMessage::nb_warn, 0);
}

TEST(ZoneProgram, StepFailuresEndWithExitCodeOne) {
  struct Case {
    std::string edit;  // replaces the study's zoning file
    std::string line;  // expected in the log
    bool complete;
  };
  const std::string base =
      murvtest::readFile(fs::path(MURV_TEST_DATA_DIR) / "zone" / "study" / "primary_files" / "input.zone");
  // The study's file without the stretch from `from` up to `to` (or up to the end).
  auto without = [&](const std::string& from, const std::string& to) {
    const std::size_t b = to.empty() ? base.size() : base.find(to);
    return base.substr(0, base.find(from)) + base.substr(b);
  };
  const std::vector<Case> cases = {
      {without("Block4:", ""), "[Err.] failure during zone_pipeline->readInput() ", false},
      {base + "\nBlock4: output file name BEGIN (compulsory line)\nfriction_chezy_map.txt c\n"
              "Block4: output file name END (compulsory line)\n",
       "[Err.] failure during zone_pipeline->computeParam() ", false},
      {without("Block3: linking", "Block4:"), "[Warn] Warning, block 3 not defined (only uniform values considered) ",
       true},
      // a rectangle missing its last y, which would have made a triangle
      {[&] {
         std::string zones = base;
         zones.replace(zones.find("Channel P 0 2 10 2 10 4 0 4"), 27, "Channel P 0 2 10 2 10 4 0");
         return zones;
       }(),
       "[Err.] Zone Channel gives 7 coordinates, an odd number: its last vertex lacks its y \n"
       "[Err.] Incoherent data to construct a zone (line 5 ) \n[Err.]   in file primary_files\\input.zone ",
       false},
      {[&] {
         std::string zones = base;
         zones.replace(zones.find("h 1.5   Pond"), 12, "n_3 1.5 Pond");
         return zones;
       }(),
       "[Err.] n_3 1.5 [ n_1 n_2 alpha h q r ] \n[Err.]   at line 21 of file primary_files\\input.zone ", false},
      // Zones that miss the mesh: shifted 100 km, and one between two cell centres.
      {[&] {
         std::string zones = base;
         zones.insert(zones.find("Block1: zones list END"),
                      "Far P 100000 0 100010 0 100010 6\nThin P 4.6 0 4.9 0 4.9 6 4.6 6\n");
         return zones;
       }(),
       "[Warn] 2 of the 4 zone(s) of primary_files\\input.zone hold no cell centre, so their values reach no cell; "
       "first at line(s) 7 8 ",
       true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    zonetest::makeStudy(dir.path(), c.edit, 10, 6);
    auto r = runProgram("murvZone", quote(dir.str()));
    EXPECT_EQ(r.exit_code, c.complete ? 0 : 1) << c.line;
    const std::string log = murvtest::readFile(dir.path() / "log" / "console_Zone.log");
    EXPECT_NE(log.find(c.line + "\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Zone ran with  1  warning(s)") != std::string::npos, c.complete) << log;
  }
  // A Block 4 map that is not one the program writes: fatal, named with its line, before any map
  // is written (the map of the line above it keeps what an earlier run wrote).
  TempDir dir;
  zonetest::makeStudy(dir.path(),
                      without("Block4:", "") +
                          "Block4: output file name BEGIN (compulsory line)\n"
                          "friction_manning_map.txt n_1 n_2 alpha\nrunoff_coefficient_map.txt n_1\n"
                          "Block4: output file name END (compulsory line)\n",
                      10, 6);
  murvtest::writeFile(dir.path() / "input" / "friction_manning_map.txt", "earlier\n");
  auto r = runProgram("murvZone", quote(dir.str()));
  EXPECT_EQ(r.exit_code, 1);
  const auto unknown = r.err.find("Unknown file : input\\runoff_coefficient_map.txt");
  ASSERT_NE(unknown, std::string::npos) << r.err;
  EXPECT_NE(r.err.find("asked for at line", unknown), std::string::npos) << r.err;
  EXPECT_EQ(murvtest::readFile(dir.path() / "input" / "friction_manning_map.txt"), "earlier\n");
}

}  // namespace

namespace {

// The example study runs from its primary files: converter, then zoning.
TEST(ZoneProgram, DambreakExampleGetsItsMaps) {
  TempDir dir;
  murvtest::copyTree(fs::path(MURV_SOURCE_DIR) / "examples" / "dambreak", dir.path());
  ASSERT_EQ(runProgram("murvConverter", quote(dir.str())).exit_code, 0);
  auto r = runProgram("murvZone", quote(dir.str()));
  ASSERT_EQ(r.exit_code, 0) << r.err;

  zonetest::LogCapture log;
  mvIO io(dir.str());
  mvMesh mesh(&io);
  ASSERT_FALSE(mesh.build());
  const auto cells = mesh.getCellsList();
  std::vector<std::string> names;
  std::vector<std::vector<double>> n, ic;
  mvIO::readVectorParameterFile(io.absolutePath(mvFile::input_friction_manning_map), 3, cells.size(), names, n);
  mvIO::readVectorParameterFile(io.absolutePath(mvFile::input_initial_conditions_file), 3, cells.size(), names, ic);
  EXPECT_EQ(names, (std::vector<std::string>{"h", "q", "r"}));
  for (const mvCell* c : cells) {
    const std::uint64_t k = c->getIdx();
    EXPECT_EQ(ic[0][k], c->getXG() < 10 ? 1.0 : 0.1) << k;
    EXPECT_EQ(n[0][k], c->getXG() > 14 ? 0.035 : 0.02) << k;
    EXPECT_EQ(n[1][k], n[0][k]);
    EXPECT_EQ(n[2][k], 0.0);
  }

  // The inflow hydrograph starts from rest at the first time of the run (t_0 = 0): its first
  // data line is line 10 of the boundary file, lines 8 and 9 being free text.
  std::vector<std::int32_t> codes;
  std::vector<std::string> types;
  std::vector<double> times;
  std::vector<std::vector<double>> values;
  io.readBoundaryTimeSeriesFile(io.absolutePath(mvFile::input_hydro_boundary_timeseries), codes, types, times, values);
  EXPECT_EQ(codes, (std::vector<std::int32_t>{-1, -2, -3}));
  ASSERT_FALSE(times.empty());
  EXPECT_EQ(times[0], 0.0);
  EXPECT_EQ(values[2][0], 0.0);
}

}  // namespace

namespace {

// The maps of a zoning take their names together: a full disk on any of them, or a folder at the
// name of the last, leaves the earlier zoning whole (both maps as they were, not new friction
// beside old initial conditions) and no temporary; the error says what was kept. Exit code 1.
TEST(ZoneProgram, AMapThatCannotBeWrittenWholeLeavesThePreviousOne) {
  TempDir dir;
  murvtest::copyTree(fs::path(MURV_TEST_DATA_DIR) / "zone" / "study", dir.path());
  fs::create_directories(dir.path() / "input");
  ASSERT_TRUE(gridgeometry::writeGridGeometry((dir.path() / "input" / "geometry.murv").string(), 10, 6, 1.0, 1.0));
  const fs::path map = dir.path() / "input" / "friction_manning_map.txt";
  const fs::path initial = dir.path() / "input" / "initial_conditions_map.txt";
  ASSERT_EQ(runProgram("murvZone", quote(dir.str())).exit_code, 0);
  const std::string whole = murvtest::readFile(map);
  const std::string whole_initial = murvtest::readFile(initial);
  // the new zoning changes both maps
  const fs::path zone = dir.path() / "primary_files" / "input.zone";
  const std::string zoning = murvtest::readFile(zone);
  std::string changed = zoning;
  changed.replace(changed.find("n_1 0.015"), 9, "n_1 0.045");
  changed.replace(changed.find("h 1.5"), 5, "h 2.5");
  murvtest::writeFile(zone, changed);

  struct Case {
    const char* name;
    const char* full_disk;  // empty: a folder at the initial conditions' name
    const char* message;
  };
  const Case cases[] = {
      {"first map", "input/friction_manning_map.txt.tmp:200", "Unable to write input\\friction_manning_map.txt"},
      {"second map", "input/initial_conditions_map.txt.tmp:200", "Unable to write input\\initial_conditions_map.txt"},
      {"folder at the second map", "", "Unable to open input\\initial_conditions_map.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool folder = *c.full_disk == '\0';
    if (folder) {
      fs::remove(initial);
      fs::create_directory(initial);
    }
    auto r = folder ? runProgram("murvZone", quote(dir.str()))
                    : murvtest::runProgramOnFullDisk("murvZone", quote(dir.str()), c.full_disk);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("No map of primary_files\\input.zone is written: the earlier zoning stays whole"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(murvtest::readFile(map), whole);
    if (folder) {
      EXPECT_NE(r.err.find("is a folder"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("kept as they were: input\\friction_manning_map.txt \n"), std::string::npos) << r.err;
      fs::remove(initial);
      murvtest::writeFile(initial, whole_initial);
    } else {
      EXPECT_NE(r.err.find("kept as they were: input\\friction_manning_map.txt input\\initial_conditions_map.txt"),
                std::string::npos)
          << r.err;
      EXPECT_EQ(murvtest::readFile(initial), whole_initial);
    }
    for (const auto& entry : fs::directory_iterator(dir.path() / "input"))
      EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  }
  // the new zoning once the disk has room: both maps change
  ASSERT_EQ(runProgram("murvZone", quote(dir.str())).exit_code, 0);
  EXPECT_NE(murvtest::readFile(map), whole);
  EXPECT_NE(murvtest::readFile(initial), whole_initial);
  murvtest::writeFile(zone, zoning);
  ASSERT_EQ(runProgram("murvZone", quote(dir.str())).exit_code, 0);

  // a link planted at the temporary name is replaced, not written through
  const fs::path victim = dir.path() / "victim.txt";
  murvtest::writeFile(victim, "keep");
  fs::create_symlink(victim, dir.path() / "input" / "friction_manning_map.txt.tmp");
  fs::remove(map);
  ASSERT_EQ(runProgram("murvZone", quote(dir.str())).exit_code, 0);
  EXPECT_EQ(murvtest::readFile(victim), "keep");
  EXPECT_EQ(murvtest::readFile(map), whole);
}

// The steps of a run that change the file system, as the test build traced them: one line each.
std::vector<std::string> tracedSteps(const fs::path& trace) {
  std::vector<std::string> steps;
  std::istringstream in(murvtest::readFile(trace));
  for (std::string line; std::getline(in, line);) steps.push_back(line);
  return steps;
}

// A zoning killed between any two of its steps leaves the maps of one zoning or the record of its
// set: the solver refuses to start while the record stands, naming murvZone, and the next run of
// murvZone finishes or undoes the set before it writes its own, leaving no temporary.
TEST(ZoneProgram, AZoningKilledAtAnyStepIsFinishedByTheNextRun) {
  TempDir dir;
  murvtest::copyTree(fs::path(MURV_TEST_DATA_DIR) / "zone" / "study", dir.path());
  fs::create_directories(dir.path() / "input");
  ASSERT_TRUE(gridgeometry::writeGridGeometry((dir.path() / "input" / "geometry.murv").string(), 10, 6, 1.0, 1.0));
  const fs::path input = dir.path() / "input";
  const fs::path zone = dir.path() / "primary_files" / "input.zone";
  const std::string zoning = murvtest::readFile(zone);
  std::string changed = zoning;
  changed.replace(changed.find("n_1 0.015"), 9, "n_1 0.045");
  changed.replace(changed.find("h 1.5"), 5, "h 2.5");
  const std::vector<std::string> names = {"friction_manning_map.txt", "initial_conditions_map.txt"};
  auto maps = [&] {
    std::vector<std::string> m;
    for (const std::string& name : names) m.push_back(murvtest::readFile(input / name));
    return m;
  };
  // the maps of the new zoning, and the steps of its run
  murvtest::writeFile(zone, changed);
  const fs::path trace = dir.path() / "steps.txt";
  ASSERT_EQ(murvtest::runProgramKilledAt("murvZone", quote(dir.str()), 0, trace.string()).exit_code, 0);
  const std::vector<std::string> next = maps();
  const std::size_t steps = tracedSteps(trace).size();
  ASSERT_GE(steps, 8u);
  murvtest::writeFile(zone, zoning);
  ASSERT_EQ(runProgram("murvZone", quote(dir.str())).exit_code, 0);
  const std::vector<std::string> earlier = maps();
  ASSERT_NE(earlier[0], next[0]);
  ASSERT_NE(earlier[1], next[1]);

  murvtest::writeFile(zone, changed);
  std::size_t refused = 0;
  for (std::size_t k = 1; k <= steps; ++k) {
    SCOPED_TRACE("killed at step " + std::to_string(k));
    const auto killed = murvtest::runProgramKilledAt("murvZone", quote(dir.str()), k);
    ASSERT_NE(killed.exit_code, 0);
    ASSERT_NE(killed.exit_code, 1) << killed.err;
    const std::vector<std::string> now = maps();
    if (fs::exists(input / "murvZone_maps.pending")) {
      const auto solver = runProgram("murvSolver", quote(dir.str()));
      EXPECT_EQ(solver.exit_code, 1);
      EXPECT_NE(solver.err.find("A run of murvZone was stopped while it"), std::string::npos) << solver.err;
      EXPECT_NE(solver.err.find("Run murvZone again: it finishes or undoes them first"), std::string::npos)
          << solver.err;
      ++refused;
    } else {
      EXPECT_TRUE(now == earlier || now == next);
    }
    const auto rerun = runProgram("murvZone", quote(dir.str()));
    ASSERT_EQ(rerun.exit_code, 0) << rerun.err;
    EXPECT_TRUE(maps() == next);
    for (const auto& entry : fs::directory_iterator(input)) EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    EXPECT_FALSE(fs::exists(input / "murvZone_maps.pending"));
    // back to the earlier zoning for the next kill
    for (std::size_t m = 0; m < names.size(); ++m) murvtest::writeFile(input / names[m], earlier[m]);
  }
  EXPECT_GT(refused, 0u);
}

}  // namespace
