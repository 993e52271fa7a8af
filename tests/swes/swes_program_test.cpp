// murvSolver with the shallow-water model, run as a user runs it on a small channel study:
// converter first, then the solver; files, exit code and a few values worked out by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analytic.h"
#include "studyFolder.h"

using analytic::g;

namespace {

namespace fs = murvtest::fs;

// The channel study, its mesh converted.
struct Study : murvtest::StudyFolder {
  Study() : StudyFolder({murvtest::testData("swes/channel")}) {
    const auto conv = run("murvConverter");
    EXPECT_EQ(conv.exit_code, 0) << conv.err;
  }
};

using murvtest::tableRows;

}  // namespace

TEST(SwesProgram, ChannelRunWritesEveryResult) {
  Study s;
  const auto res = s.run();
  ASSERT_EQ(res.exit_code, 0) << res.err;
  EXPECT_NE(res.err.find("Solver ran with  0  warning(s)"), std::string::npos) << res.err;
  // the timing report: processor seconds, the parts of the loop within the run's total and the
  // parts of the hyperbolic step within it
  auto seconds = [&res](const std::string& label) {
    const std::size_t at = res.err.find(label);
    return at == std::string::npos ? -1.0 : std::stod(res.err.substr(at + label.size()));
  };
  const double total = seconds("Total clock time = ");
  ASSERT_GE(total, 0.0) << res.err;
  const double hyperbolic = seconds("Hyperbolic time  = ");
  double loop = 0.0, steps = 0.0;
  for (const char* label : {"Hyperbolic time  = ", "Parabolic time   = ", "Source time      = ", "Storage time     = "})
    loop += seconds(label);
  for (const char* label : {"   - LRStates    = ", "   - TimeStep    = ", "   - Fluxes      = ", "   - Balance     = ",
                            "   - Div. corr.  = "}) {
    EXPECT_GE(seconds(label), 0.0) << label;
    steps += seconds(label);
  }
  EXPECT_LE(loop, total * (1 + 1e-4) + 1e-12) << res.err;
  EXPECT_LE(steps, hyperbolic * (1 + 1e-4) + 1e-12) << res.err;
  // maps at t_0, every 10 s and the end; the binary file beside them
  for (const char* stamp : {"0000d00h00m00s000", "0000d00h00m10s000", "0000d00h00m20s000", "0000d00h00m30s000"})
    EXPECT_TRUE(s.has(std::string("output/ResultHydro_p") + stamp + ".txt")) << stamp;
  EXPECT_TRUE(s.has("output/ResultHydro.bin"));
  // into a pipe, a run this short shows the closing progress line alone: where the run ended,
  // its steps and its computing time, with their units
  ASSERT_EQ(res.out.rfind("  ----> t = 30 s of 30 s (100.0 %), step ", 0), 0u) << res.out;
  EXPECT_NE(res.out.find(" s of computing\n"), std::string::npos) << res.out;
  EXPECT_EQ(std::count(res.out.begin(), res.out.end(), '\n'), 1) << res.out;
  EXPECT_EQ(res.out.find('\r'), std::string::npos) << res.out;
  // the extraction time 12 s is written after the step that reaches it, with its label
  bool extraction = false;
  for (const auto& e : fs::directory_iterator(s.path() / "output")) {
    const std::string n = e.path().filename().string();
    if (n.rfind("ResultTime_p0000d00h00m12s", 0) == 0 && n.size() > 10 && n.substr(n.size() - 9) == "early.txt")
      extraction = true;
  }
  EXPECT_TRUE(extraction);
  // a default map has the seven columns the hot start reads back
  const std::string map = s.file("output/ResultHydro_p0000d00h00m30s000.txt");
  EXPECT_EQ(map.substr(0, map.find('\n')),
            "x                \ty                \tzb               \twater_depth      \tunit_discharge_x \t"
            "unit_discharge_y \tunit_discharge_norm\t");
  const auto cells = tableRows(map, 1);
  ASSERT_EQ(cells.size(), 40u);
  for (const auto& c : cells) EXPECT_GT(c[3], 0.1);

  // boundary fluxes: codes in the mesh's order; the inflow of code -3 is 0.2 m2/s over 2 m
  const std::string flux = s.file("output/ResultBoundaryFluxes.txt");
  const std::string head = flux.substr(0, flux.find('\n'));
  EXPECT_EQ(head.substr(0, 4), "time");
  std::vector<std::string> codes;
  {
    std::istringstream hs(head);
    std::string tok;
    hs >> tok;
    while (hs >> tok) codes.push_back(tok);
  }
  ASSERT_EQ(codes.size(), 3u);
  const auto records = tableRows(flux, 1);
  ASSERT_EQ(records.size(), 1u + 6u + 1u);  // t_0, every 5 s, the final record
  EXPECT_EQ(records.front()[0], 0.0);
  EXPECT_EQ(records.back()[0], 30.0);
  for (std::size_t c = 0; c < codes.size(); ++c) {
    for (std::size_t k = 1; k < records.size(); ++k) {
      if (codes[c] == "-3") {
        EXPECT_NEAR(records[k][c + 1], 0.4, 1e-12);
      } else if (codes[c] == "-1") {
        EXPECT_NEAR(records[k][c + 1], 0.0, 1e-12);  // walls
      }
    }
  }
  // probes: two description lines, the header, then records of zb, h, q, r
  const std::string probes = s.file("output/ProbesTimeSeries.txt");
  EXPECT_EQ(probes.substr(0, probes.find('\n')), "P1\t5.5000000000e+00\t5.0000000000e-01");
  EXPECT_NE(probes.find("time\tP1_zb\tP1_h\tP1_q\tP1_r\tP2_zb\tP2_h\tP2_q\tP2_r\t\n"), std::string::npos);
  const auto probeRows = tableRows(probes, 3);
  ASSERT_EQ(probeRows.size(), 8u);
  EXPECT_NEAR(probeRows[0][1], 0.2 - 0.055, 1e-12);  // the cell's bottom, the mean of its nodes
  EXPECT_NEAR(probeRows[0][2], 0.5 - 0.145, 1e-12);  // level 0.5 over that bottom
  // no discharge sections: the header alone
  EXPECT_EQ(s.file("output/qsection.txt"), "time\n");
  // log tables and the parameter listing
  EXPECT_TRUE(s.has("log/edge_bnd_factors.txt"));
  EXPECT_TRUE(s.has("log/edge_int_factors.txt"));
  const std::string bndFactors = s.file("log/edge_bnd_factors.txt");
  EXPECT_EQ(bndFactors.substr(0, bndFactors.find('\n')),
            "x\ty\tidx_edge\tfact_1_F1\tfact_2_F2\tfact_2_F3\tfact_2_S2\tfact_1_F1\tfact_3_F3\tfact_3_S2\t");
  const std::string console = s.file("log/console_Solver.log");
  EXPECT_NE(console.find("cfl_max                        = 0.9\n"), std::string::npos);
  EXPECT_NE(console.find("momentum_diffusion_coefficient = 1e-06\n"), std::string::npos);
  EXPECT_NE(console.find("probe name, x, y               = P1\t5.5\t0.5\n"), std::string::npos);
}

// On a terminal (a pseudo-terminal here) the progress is one line that is rewritten: the closing
// line rewrites it and ends it.
TEST(SwesProgram, OnATerminalTheProgressIsOneLineRewritten) {
  if (std::system("command -v script >/dev/null") != 0) GTEST_SKIP() << "no script(1) to give the solver a terminal";
  Study s;
  murvtest::TempDir capture;
  const fs::path out = capture.path() / "terminal";
  const std::string solver = "'" + std::string(MURV_BIN_DIR) + "/murvSolver' '" + s.str() + "' 2>/dev/null";
  const std::string command = "script -qec \"" + solver + "\" /dev/null </dev/null >'" + out.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string screen = murvtest::readFile(out);
  const std::size_t at = screen.find("\r  ----> t = 30 s of 30 s (100.0 %), step ");
  ASSERT_NE(at, std::string::npos) << screen;
  EXPECT_NE(screen.find(" s of computing\x1b[K\r\n", at), std::string::npos) << screen;
  EXPECT_EQ(screen.find('\n'), screen.size() - 1) << screen;
}

TEST(SwesProgram, MassBalanceOfAClosedChannelWithMuscl) {
  // every boundary a wall, a water step inside: the volume stays, to round-off
  Study s;
  // the converter's codes -2 and -3 become walls too
  murvtest::writeFile(s.path() / "input" / "hydro_boundary_time_series.txt",
                      "walls\n\n3\n\n-1 -2 -3\n\nq q q\n\n\n0 0 0 0\n");
  murvtest::writeFile(s.path() / "input" / "initial_conditions_map.txt",
                      "Unif\t1\n==== Default Param\nh\tq\tr\n0.4\t0\t0\n");
  s.set("num_scheme", "muscl_evr");
  s.set("output_format", "txt");
  s.set("store_flag", "all");
  s.set("t_max", "20");
  const auto res = s.run();
  ASSERT_EQ(res.exit_code, 0) << res.err;
  EXPECT_FALSE(s.has("output/ResultHydro.bin"));
  const auto first = tableRows(s.file("output/ResultHydro_p0000d00h00m00s000.txt"), 1);
  const auto last = tableRows(s.file("output/ResultHydro_p0000d00h00m20s000.txt"), 1);
  ASSERT_EQ(first.size(), 40u);
  ASSERT_EQ(first[0].size(), 14u);
  double v0 = 0, v1 = 0, moving = 0;
  for (std::size_t c = 0; c < 40; ++c) {
    v0 += first[c][3];  // unit cells
    v1 += last[c][3];
    moving = std::max(moving, std::fabs(last[c][4]));
  }
  EXPECT_NEAR(v1, v0, 1e-8);  // the maps hold 10 decimals
  EXPECT_GT(moving, 1e-3);    // the water did move down the slope
}

TEST(SwesProgram, BoundaryTypesAgainstHandValues) {
  // still water at level 0.5; the downstream code -2 gets each type in turn; the first step's
  // flux through its 2 m is compared with the value worked out by hand
  const double h = 0.5 - 0.005;  // depth of the downstream cells (bottom 0.005)
  const double c = std::sqrt(g * h);
  struct Case {
    std::string type;
    std::string value;
    double flux;
  };
  const double U = 2 * c / 2.5;  // outflow of Froude 0.5: U = (u - 2c) / (-Fr - 2) with u = 0
  const std::vector<Case> cases = {
      {"h", "0.6", 2 * c * (0.6 - h)},
      {"z", "0.4", 2 * c * (0.4 - 0.005 - h)},
      {"q", "-0.1", -0.2},
      {"fr", "0.5", 2 * (-0.5 * U * U * U / g)},
      {"powerlaw", "", 2 * (-1.5 * std::pow(0.5 - 0.3, 1.5))},
  };
  for (const Case& k : cases) {
    Study s;
    s.set("dt_time_series", "0.01");
    s.set("t_max", "0.01");
    s.set("dt_max", "0.01");
    const std::string type = k.type == "powerlaw" ? "q" : k.type;
    murvtest::writeFile(s.path() / "input" / "hydro_boundary_time_series.txt",
                        "types\n\n" + std::string(k.type == "powerlaw" ? "2" : "3") + "\n\n" +
                            (k.type == "powerlaw" ? "-1 -3\n\nq q\n\n\n0 0 0\n"
                                                  : "-1 -2 -3\n\nq " + type + " q\n\n\n0 0 " + k.value + " 0\n"));
    if (k.type == "powerlaw")
      murvtest::writeFile(s.path() / "input" / "hydro_boundary_rating_curve.txt",
                          "rating curves\n=== downstream\nbc_code -2\ntype powerlaw\nz0 0.3\na 1.5\nb 1.5\n");
    const auto res = s.run();
    ASSERT_EQ(res.exit_code, 0) << k.type << res.err;
    const std::string flux = s.file("output/ResultBoundaryFluxes.txt");
    std::istringstream hs(flux.substr(0, flux.find('\n')));
    std::string tok;
    int col = -1, n = 0;
    while (hs >> tok) {
      if (tok == "-2") col = n;
      ++n;
    }
    ASSERT_GT(col, 0);
    const auto records = tableRows(flux, 1);
    ASSERT_GE(records.size(), 2u);
    EXPECT_NEAR(records[1][col], k.flux, 1e-9) << k.type;
  }
}

TEST(SwesProgram, ProbeOutsideTheMeshFailsTheInitialisation) {
  Study s;
  murvtest::writeFile(s.path() / "input" / "probe_locations.txt", "x y name\n5.5 0.5 P1\n50 50 FAR\n");
  const auto res = s.run();
  EXPECT_EQ(res.exit_code, 1);
  EXPECT_NE(res.err.find("Error while looking for probe coordinates. Probe could be out of the mesh"),
            std::string::npos);
  // refused before any result file is written
  EXPECT_FALSE(s.has("output/ProbesTimeSeries.txt"));
}

// After a hot start the binary result file holds the earlier run's records before t_0 and the
// continuation's after them: the maxima post-processed from it are those of the text maps.
TEST(SwesProgram, MaximaOfTheBinaryFileAfterAHotStartAreThoseOfTheTextMaps) {
  Study s;
  // the channel drains from a higher level: the highest water is at the start, before t_0
  murvtest::writeFile(s.path() / "input" / "initial_conditions_map.txt", "Unif\t1\n====\nz\tq\tr\n1.0\t0\t0\n");
  s.set("t_max", "20");
  ASSERT_EQ(s.run().exit_code, 0);
  fs::copy_file(s.path() / "output" / "ResultHydro_p0000d00h00m10s000.txt",
                s.path() / "input" / "ResultHydro_p0000d00h00m10s000.txt");
  s.set("hotstart_time", "10");
  s.set("t_0", "10");
  const auto res = s.run();
  ASSERT_EQ(res.exit_code, 0) << res.err;
  EXPECT_NE(res.err.find("Hot start: output\\ResultHydro.bin keeps the 1 record(s) of the earlier run stored before "
                         "t_0 = 10 s; this run's records follow them"),
            std::string::npos)
      << res.err;

  auto maxima = [&](const char* format) {
    murvtest::writeFile(s.path() / "input" / "input.postproc",
                        std::string("compute_max 1\ninput_max resulthydro\ninput_format ") + format + "\n");
    const auto post = murvtest::runProgram("murvPostProcess", "'" + s.str() + "'");
    EXPECT_EQ(post.exit_code, 0) << post.err;
    std::vector<std::vector<double>> columns;
    for (const char* table : {"ResultHydro_Max.txt", "ResultHydro_DateOfMax.txt"})
      for (const char* name : {"water_depth", "unit_discharge_norm"})
        columns.push_back(murvtest::mapColumn(s.path() / "output" / table, name));
    return columns;
  };
  const auto bin = maxima("bin");
  const auto txt = maxima("txt");
  ASSERT_EQ(bin.size(), txt.size());
  for (std::size_t k = 0; k < bin.size(); ++k) {
    ASSERT_EQ(bin[k].size(), 40u);
    ASSERT_EQ(txt[k].size(), 40u);
    for (std::size_t c = 0; c < 40; ++c) EXPECT_NEAR(bin[k][c], txt[k][c], 1e-8) << k << " cell " << c;
  }
  // the highest water of the drained channel is the earlier run's, at 0 s
  EXPECT_EQ(bin[2], std::vector<double>(40, 0.0));
}

TEST(SwesProgram, NoStepWhenTheRunStartsAtItsEnd) {
  // t_0 = t_max: the initial and the final stores both write records of t_0
  Study s;
  s.set("t_0", "30");
  s.set("t_max", "30");
  const auto res = s.run();
  ASSERT_EQ(res.exit_code, 0) << res.err;
  const auto flux = tableRows(s.file("output/ResultBoundaryFluxes.txt"), 1);
  ASSERT_EQ(flux.size(), 2u);
  EXPECT_EQ(flux[0][0], 30.0);
  EXPECT_EQ(flux[1][0], 30.0);
  EXPECT_EQ(tableRows(s.file("output/ProbesTimeSeries.txt"), 3).size(), 2u);
  EXPECT_TRUE(s.has("output/ResultHydro_p0000d00h00m30s000.txt"));
}

TEST(SwesProgram, DischargeSectionsFollowTheirEdgesAndSigns) {
  // the upstream boundary (nodes 1-22-43) as a section, and the same edges listed reversed
  Study s;
  s.set("q_section", "1");
  murvtest::writeFile(s.path() / "input" / "qsection.txt", "4\n1 22 up\n22 43 up\n22 1 back\n43 22 back\n");
  const auto res = s.run();
  ASSERT_EQ(res.exit_code, 0) << res.err;
  const std::string text = s.file("output/qsection.txt");
  EXPECT_EQ(text.substr(0, text.find('\n')), "time\tup\tback");
  const auto rows = tableRows(text, 1);
  ASSERT_EQ(rows.size(), 8u);
  // the first line too: it holds the fluxes of the initial state
  for (std::size_t k = 0; k < rows.size(); ++k) {
    EXPECT_NEAR(std::fabs(rows[k][1]), 0.4, 1e-12);
    EXPECT_EQ(rows[k][2], -rows[k][1]);
  }
}

TEST(SwesProgram, LongRunsStoreEveryMapTimeOnceWithoutStalling) {
  // at 2e7 s, 1e-10 s is below the resolution of the time: every map time of 0.7 s must still
  // be reached, stored once, and the run must go on
  Study s;
  fs::remove(s.path() / "input" / "extraction_times_list.txt");
  s.set("t_0", "20000000");
  s.set("t_max", "20000010");
  s.set("dt_map", "0.7");
  s.set("dt_max", "0.3");
  s.set("output_format", "txt");
  const auto res = s.run();
  ASSERT_EQ(res.exit_code, 0) << res.err;
  std::vector<std::string> maps;
  for (const auto& e : fs::directory_iterator(s.path() / "output")) {
    const std::string n = e.path().filename().string();
    if (n.rfind("ResultHydro_p", 0) == 0) maps.push_back(n.substr(13, 17));
  }
  std::sort(maps.begin(), maps.end());
  const std::vector<std::string> expected = {"0231d11h33m20s000", "0231d11h33m20s300", "0231d11h33m21s000",
                                             "0231d11h33m21s700", "0231d11h33m22s400", "0231d11h33m23s100",
                                             "0231d11h33m23s800", "0231d11h33m24s500", "0231d11h33m25s200",
                                             "0231d11h33m25s900", "0231d11h33m26s600", "0231d11h33m27s300",
                                             "0231d11h33m28s000", "0231d11h33m28s700", "0231d11h33m29s400",
                                             "0231d11h33m30s000"};
  EXPECT_EQ(maps, expected);
}

TEST(SwesProgram, LakeAtRestBetweenWallsStaysAtRest) {
  for (const char* scheme : {"godunov", "muscl_evr"}) {
    Study s;
    murvtest::writeFile(s.path() / "input" / "hydro_boundary_time_series.txt",
                        "walls\n\n3\n\n-1 -2 -3\n\nq q q\n\n\n0 0 0 0\n");
    s.set("num_scheme", scheme);
    s.set("t_max", "60");
    ASSERT_EQ(s.run().exit_code, 0) << scheme;
    const auto first = tableRows(s.file("output/ResultHydro_p0000d00h00m00s000.txt"), 1);
    const auto last = tableRows(s.file("output/ResultHydro_p0000d00h01m00s000.txt"), 1);
    ASSERT_EQ(last.size(), 40u);
    for (std::size_t c = 0; c < last.size(); ++c) {
      EXPECT_LT(std::fabs(last[c][4]), 1e-12) << scheme << " cell " << c;
      EXPECT_LT(std::fabs(last[c][5]), 1e-12) << scheme << " cell " << c;
      EXPECT_EQ(last[c][3], first[c][3]) << scheme << " cell " << c;
    }
  }
}

TEST(SwesProgram, StoreFlagAndOutputFormatChooseTheFilesWritten) {
  struct Case {
    const char* store_flag;
    const char* format;
    const char* log_write;
    bool text_maps, extraction_map, binary, logs;
  };
  const Case cases[] = {
      {"none", "all", "true", false, false, true, true},      // nothing but the geometry in the binary file
      {"default", "bin", "false", false, true, true, false},  // extraction maps are text whatever the format
      {"default", "txt", "true", true, true, false, true},
  };
  for (const Case& c : cases) {
    Study s;
    s.set("store_flag", c.store_flag);
    s.set("output_format", c.format);
    s.set("log_write", c.log_write);
    const auto res = s.run();
    ASSERT_EQ(res.exit_code, 0) << res.err;
    bool text = false, extraction = false;
    for (const auto& e : fs::directory_iterator(s.path() / "output")) {
      const std::string n = e.path().filename().string();
      if (n.rfind("ResultHydro_p", 0) == 0) text = true;
      if (n.rfind("ResultTime_p", 0) == 0) extraction = true;
    }
    const std::string what = std::string(c.store_flag) + " " + c.format;
    EXPECT_EQ(text, c.text_maps) << what;
    EXPECT_EQ(extraction, c.extraction_map) << what;
    EXPECT_EQ(s.has("output/ResultHydro.bin"), c.binary) << what;
    EXPECT_EQ(s.has("log/edge_bnd_factors.txt"), c.logs) << what;
    const std::string console = s.file("log/console_Solver.log");
    EXPECT_EQ(console.find("cfl_max                        = ") != std::string::npos, c.logs) << what;
    EXPECT_EQ(console.find("mvSwes::init - write log files") != std::string::npos, c.logs) << what;
    // the series are written whatever the maps
    EXPECT_EQ(tableRows(s.file("output/ResultBoundaryFluxes.txt"), 1).size(), 8u) << what;
  }
}

TEST(SwesProgram, InitialConditionsTakeTheirColumnsByName) {
  // no step (t_0 = t_max): the map of t_0 shows the state as read
  struct Case {
    const char* names;
    const char* values;
    const char* fatal;  // nullptr: the run succeeds
  };
  const Case cases[] = {
      {"z\tu\tv", "0.1\t2\t3", nullptr},        // level and velocities: dry below the bottom
      {"u\th\tv", "2\t0.3\t-1", nullptr},       // any column order
      {"h\tq\tr", "-0.1\t0.5\t0.25", nullptr},  // a negative depth starts the cell dry
      {"h\tz\tq", "1\t1\t1", "Could find neither r nor v in initial conditions. Stopping here."},
      {"H\tQ\tR", "1\t1\t1", "Could find neither h nor z in initial conditions. Stopping here."},
      {"h\tz\tr", "1\t1\t1", "Could find neither q nor u in initial conditions. Stopping here."},
  };
  for (const Case& c : cases) {
    Study s;
    s.set("t_max", "0");
    murvtest::writeFile(s.path() / "input" / "initial_conditions_map.txt",
                        std::string("Unif\t1\n==== Default Param\n") + c.names + "\n" + c.values + "\n");
    const auto res = s.run();
    if (c.fatal) {
      EXPECT_EQ(res.exit_code, 1) << c.names;
      EXPECT_NE(res.err.find(c.fatal), std::string::npos) << c.names << "\n" << res.err;
      continue;
    }
    ASSERT_EQ(res.exit_code, 0) << c.names << res.err;
    const auto cells = tableRows(s.file("output/ResultHydro_p0000d00h00m00s000.txt"), 1);
    ASSERT_EQ(cells.size(), 40u);
    for (const auto& cell : cells) {
      const double zb = cell[2], h = cell[3], q = cell[4], r = cell[5];
      if (c.names[0] == 'z') {
        // zb as printed, to 10 decimals
        const double depth = std::max(0.0, 0.1 - zb);
        EXPECT_NEAR(h, depth, 1e-10);
        EXPECT_NEAR(q, 2 * depth, 1e-10);
        EXPECT_NEAR(r, 3 * depth, 1e-10);
        if (zb > 0.1) {
          EXPECT_EQ(h + q + r, 0.0);
        }
      } else if (c.names[0] == 'u') {
        EXPECT_DOUBLE_EQ(h, 0.3);
        EXPECT_DOUBLE_EQ(q, 2 * 0.3);
        EXPECT_DOUBLE_EQ(r, -0.3);
      } else {
        EXPECT_EQ(h + q + r, 0.0);
      }
    }
  }
}

TEST(SwesProgram, HotStartMapWithoutTheStateColumnsIsRefused) {
  Study s;
  s.set("t_max", "0");
  ASSERT_EQ(s.run().exit_code, 0);
  std::string map = s.file("output/ResultHydro_p0000d00h00m00s000.txt");
  map.replace(map.find("water_depth"), 11, "depth      ");
  murvtest::writeFile(s.path() / "input" / "ResultHydro_p0000d00h00m00s000.txt", map);
  s.set("hotstart_time", "0");
  const auto res = s.run();
  EXPECT_EQ(res.exit_code, 1);
  EXPECT_NE(res.err.find("water_depth"), std::string::npos) << res.err;
}

TEST(SwesProgram, ExtractionTimesAreStoredAfterTheStepThatReachesThem) {
  Study s;
  murvtest::writeFile(s.path() / "input" / "extraction_times_list.txt",
                      "# extraction times\n0 start\n12 a\n13 b\n100 late\n");
  const auto res = s.run();
  ASSERT_EQ(res.exit_code, 0) << res.err;
  std::vector<std::string> maps;
  for (const auto& e : fs::directory_iterator(s.path() / "output")) {
    const std::string n = e.path().filename().string();
    if (n.rfind("ResultTime_p", 0) == 0) maps.push_back(n.substr(12));
  }
  std::sort(maps.begin(), maps.end());
  // an entry after t_max is never written
  ASSERT_EQ(maps.size(), 3u);
  // an entry at t_0 is stored after the first step, stamped with the time reached then
  EXPECT_EQ(maps[0].substr(0, 14), "0000d00h00m00s");
  EXPECT_NE(maps[0], "0000d00h00m00s000start.txt");
  EXPECT_EQ(maps[0].substr(17), "start.txt");
  EXPECT_EQ(maps[1].substr(0, 14), "0000d00h00m12s");
  EXPECT_EQ(maps[1].substr(17), "a.txt");
  EXPECT_EQ(maps[2].substr(0, 14), "0000d00h00m13s");
  EXPECT_EQ(maps[2].substr(17), "b.txt");
}

TEST(SwesProgram, AStepThatCannotMoveTheTimeOnStopsTheRun) {
  // at t = 1e17 s (resolution 16 s) a step of a fraction of a second does not move t: the run
  // would never end
  Study s;
  s.set("t_0", "1e17");
  s.set("t_max", "2e17");
  // a dt_max that could reach t_max, so that the run gets past its parameters
  s.set("dt_max", "1e9");
  const auto res = s.run();
  EXPECT_EQ(res.exit_code, 1);
  const std::string log = s.file("log/console_Solver.log");
  EXPECT_NE(log.find("SWES - the time step does not advance the time at t = 1e+17 : dt = 0.1"), std::string::npos)
      << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
  EXPECT_NE(log.find("src/murvSolver/models/swes/mvSwes"), std::string::npos);
}
