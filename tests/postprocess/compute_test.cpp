/*
 * Runs the murvPostProcess program on small study folders built by posttest::Study and checks the
 * tables it writes: the maxima with their dates, and the first submersion dates with the
 * submersion durations. Each test writes result maps as text (txtMap, write) or as one binary file
 * (binFile), writes the parameter file with params, runs the program, then reads the tables back
 * with table or file. Many tests feed the same records in both formats and expect the same
 * numbers, so the text and binary readers are checked against each other. The fault test expects
 * exit code 1 and a given error text for each broken input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "postTestUtil.h"

namespace {

namespace fs = std::filesystem;
using posttest::Record;
using posttest::Study;

// The four variables most tests store, in this order; in the maximum tables, column 3 + v holds
// variable v after the x, y and bottom columns.
const std::vector<std::string> default_names = {"water_depth", "unit_discharge_x", "unit_discharge_y",
                                                "unit_discharge_norm"};

using Columns = std::vector<std::vector<double>>;

// Declared ahead because tests above its definition use it; it counts occurrences of what in text,
// overlapping ones included.
std::size_t count(const std::string& text, const std::string& what);

// Water depths of four cells at 0, 100, ..., 900 s.
std::vector<Record> submersionRecords() {
  std::vector<Record> records;
  // Ten records, one every 100 s, so the last is at 900 s, the t_max the binary run of the next
  // test passes.
  for (int k = 0; k < 10; ++k) {
    const double t = 100.0 * k;
    const double c0 = (k == 0 || k == 4) ? 0.0 : 1.0;   // dry at 0 and 400 s
    const double c1 = 0.005;                            // never wet
    // 0.01 equals the default h_min that the parameter test echoes, so this cell is wet only at
    // 300, 400 and 500 s, which gives it the first date 300.
    const double c2 = (k >= 3 && k <= 5) ? 0.5 : 0.01;  // at h_min exactly: dry
    const double c3 = 2.0;                              // always wet
    records.push_back(Record{t, {{c0, c1, c2, c3}}});
  }
  return records;
}

// With only first_submersion 1 asked for, the submersion table still holds all six columns,
// durations included.
TEST(PostProcessSubmersions, WetPeriodsFromTextAndBinaryResults) {
  for (const char* format : {"txt", "bin"}) {
    SCOPED_TRACE(format);
    Study study(4, {"water_depth"});
    const std::vector<Record> records = submersionRecords();
    if (std::string(format) == "txt") {
      for (const Record& r : records) study.txtMap(r);
    } else {
      study.binFile(records, 0.0, 900.0);
    }
    study.params(std::string("first_submersion 1\ninput_format ") + format + "\n");
    const murvtest::RunResult r = study.run("murvPostProcess");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> header;
    const Columns t = study.table(mvFile::output_map_submersion_durations, &header);
    EXPECT_EQ(header, (std::vector<std::string>{"x", "y", "zb", "first_submersion_date", "max_submersion_duration",
                                                "total_submersion_duration"}));
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[0], study.x);
    EXPECT_EQ(t[2], study.zb);
    // Cell 0 is dry at 0 s and first wet at 100 s; cell 1 stays at 0.005 and gets -999; cell 3 is
    // wet from the first record, so its date is 0.
    EXPECT_EQ(t[3], (std::vector<double>{100, -999, 300, 0}));
    EXPECT_EQ(t[4], (std::vector<double>{400, 0, 300, 900}));
    EXPECT_EQ(t[5], (std::vector<double>{800, 0, 300, 900}));
    // Progress lines go to the error stream, so they are searched for in r.err.
    EXPECT_NE(r.err.find("Computing submersion durations"), std::string::npos);
  }
}

// Maxima of cell 0 and cell 1 at 0, 300, 600 and 900 s.
std::vector<Record> maxRecords() {
  // per variable: {cell 0, cell 1}
  return {
      Record{0, {{1, 0}, {5, 1}, {0, 0}, {1, 5}, {2, 3}}},
      Record{300, {{3, 0}, {9, 7}, {0, 1}, {2, 1}, {8, 1}}},
      Record{600, {{2, 0}, {1, 0}, {4, 0}, {7, 1}, {9, 1}}},
      Record{900, {{3, 0}, {2, 0}, {9, 0}, {3, 1}, {1, 1}}},
  };
}

TEST(PostProcessMaxima, NormCarriesItsComponentsAndTiesKeepTheEarlierDate) {
  std::string tables[2];
  int n = 0;
  for (const char* format : {"txt", "bin"}) {
    SCOPED_TRACE(format);
    // Five variables: the unit discharge components have a norm column, while velocity_x has no
    // matching norm.
    Study study(2, {"water_depth", "unit_discharge_x", "unit_discharge_y", "unit_discharge_norm", "velocity_x"});
    const std::vector<Record> records = maxRecords();
    if (std::string(format) == "txt") {
      for (const Record& r : records) study.txtMap(r);
    } else {
      study.binFile(records, 0.0, 900.0);
    }
    study.params(std::string("compute_max 1\ninput_format ") + format + "\n");
    const murvtest::RunResult r = study.run("murvPostProcess");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> header;
    const Columns mx = study.table(mvFile::output_map_max_file, &header);
    const Columns dt = study.table(mvFile::output_map_max_date_file);
    EXPECT_EQ(header, (std::vector<std::string>{"x", "y", "bottom_elevation", "water_depth", "unit_discharge_x",
                                                "unit_discharge_y", "unit_discharge_norm", "velocity_x"}));
    ASSERT_EQ(mx.size(), 8u);
    ASSERT_EQ(dt.size(), 8u);
    EXPECT_EQ(mx[1], study.y);
    EXPECT_EQ(dt[2], study.zb);
    // water_depth: 3 at 300 and again at 900: the earlier record gives the date
    EXPECT_EQ(mx[3], (std::vector<double>{3, 0}));
    EXPECT_EQ(dt[3], (std::vector<double>{300, 0}));
    // cell 0: the norm peaks at 600 s and its components take their values of 600 s;
    // cell 1: the norm never exceeds its first value, the components keep the first record
    EXPECT_EQ(mx[4], (std::vector<double>{1, 1}));
    EXPECT_EQ(mx[5], (std::vector<double>{4, 0}));
    // Traced for cell 0: the norms 1, 2, 7, 3 peak at 600 s, where the components are 1 and 4; for
    // cell 1 the norms 5, 1, 1, 1 keep the 0 s record with components 1 and 0.
    EXPECT_EQ(mx[6], (std::vector<double>{7, 5}));
    for (int v : {4, 5, 6}) EXPECT_EQ(dt[v], (std::vector<double>{600, 0}));
    // an "_x" variable without a norm keeps the first record
    EXPECT_EQ(mx[7], (std::vector<double>{2, 3}));
    // velocity_x reaches 9 at 600 s in cell 0, yet the table keeps the first record's 2 and date
    // 0.
    EXPECT_EQ(dt[7], (std::vector<double>{0, 0}));
    tables[n++] = study.file(mvFile::output_map_max_file) + study.file(mvFile::output_map_max_date_file);
  }
  // The text and binary runs must give byte-identical tables, not only equal values.
  EXPECT_EQ(tables[0], tables[1]);
}

TEST(PostProcessMaxima, ASingleRecordIsItsOwnMaximum) {
  for (const char* format : {"txt", "bin"}) {
    SCOPED_TRACE(format);
    Study study(3, default_names);
    // One record at 1234.5 s; depths 0.5, 0 and 0.02 against the default h_min 0.01 make cells 0
    // and 2 wet.
    const Record rec{1234.5, {{0.5, 0.0, 0.02}, {-1, 2, 3}, {4, -5, 6}, {7, 8, -9}}};
    if (std::string(format) == "txt") {
      study.txtMap(rec);
    } else {
      // The binary file starts at 1000 s, but its only record is at 1234.5 s, which is also its
      // t_max.
      study.binFile({rec}, 1000.0, 1234.5);
    }
    study.params(std::string("compute_max 1\nsubmersion_durations all\ninput_format ") + format + "\n");
    const murvtest::RunResult r = study.run("murvPostProcess");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const Columns mx = study.table(mvFile::output_map_max_file);
    const Columns dt = study.table(mvFile::output_map_max_date_file);
    for (std::size_t v = 0; v < 4; ++v) {
      EXPECT_EQ(mx[3 + v], rec.values[v]);
      EXPECT_EQ(dt[3 + v], std::vector<double>(3, 1234.5));
    }
    const Columns s = study.table(mvFile::output_map_submersion_durations);
    // A wet cell's first date is the lone record's time and the dry cell gets -999; with no second
    // record every duration is 0.
    EXPECT_EQ(s[3], (std::vector<double>{1234.5, -999, 1234.5}));
    EXPECT_EQ(s[4], (std::vector<double>(3, 0.0)));
    EXPECT_EQ(s[5], (std::vector<double>(3, 0.0)));
  }
}

// Result maps and extraction-time maps with other columns, read in time order for the
// submersions and matched by column name.
TEST(PostProcessText, MapsOfBothKindsAreMatchedByNameAndTakenInTimeOrder) {
  Study study(2, default_names);
  study.txtMap(Record{0, {{1, 1}, {0, 0}, {0, 0}, {0, 0}}});
  study.txtMap(Record{200, {{1, 1.5}, {0, 0}, {0, 0}, {0, 0}}});
  // the extraction-time map holds the depth only, after another column
  mvIO io(study.str());
  // The name comes from the program's own naming function, at 100 s with the label flood, so it
  // has the map form.
  std::string name = mvFile::output_extraction_time_file_root;
  io.computeFileNameFromTime(100.0, "flood", name);
  // velocity_norm comes before water_depth, so the depth can be found only by its column name, not
  // by its position.
  mvIO::createTxtFileMapDecimal(name, {"x", "y", "zb", "velocity_norm", "water_depth"},
                                {study.x, study.y, study.zb, {50, 50}, {0, 2}}, 10);
  study.params("compute_max 1\nsubmersion_durations all\n");
  const murvtest::RunResult r = study.run("murvPostProcess");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const Columns mx = study.table(mvFile::output_map_max_file);
  const Columns dt = study.table(mvFile::output_map_max_date_file);
  // Cell 0 holds 1 at both 0 and 200 s and keeps date 0; cell 1 reaches 2 only in the
  // extraction-time map at 100 s.
  EXPECT_EQ(mx[3], (std::vector<double>{1, 2}));
  EXPECT_EQ(dt[3], (std::vector<double>{0, 100}));
  // unit_discharge_norm is 0 in both result maps and absent from the extraction-time map, so its
  // maximum stays 0.
  EXPECT_EQ(mx[6], (std::vector<double>{0, 0}));
  // cell 0 is dry at 100 s only
  const Columns s = study.table(mvFile::output_map_submersion_durations);
  EXPECT_EQ(s[3], (std::vector<double>{0, 0}));
  EXPECT_EQ(s[4], (std::vector<double>{100, 200}));
  EXPECT_EQ(s[5], (std::vector<double>{200, 200}));

  // The program's own tables are not taken as result maps by a second run.
  const std::string first =
      study.file(mvFile::output_map_max_file) + study.file(mvFile::output_map_submersion_durations);
  // The second run finds its own output tables in the same folder; unchanged tables show they are
  // not read as result maps.
  ASSERT_EQ(study.run("murvPostProcess").exit_code, 0);
  EXPECT_EQ(study.file(mvFile::output_map_max_file) + study.file(mvFile::output_map_submersion_durations), first);

  // Only the extraction-time map
  study.params("compute_max 1\ninput_max resulttime\n");
  ASSERT_EQ(study.run("murvPostProcess").exit_code, 0);
  EXPECT_EQ(study.table(mvFile::output_map_max_date_file)[3], (std::vector<double>{100, 100}));
}

// Files beside the maps that only begin like them: a temporary the solver left when it was
// stopped, a user's copies, a name with a cut stamp. Each holds depths that would show.
TEST(PostProcessText, OnlyNamesOfTheMapFormAreRead) {
  Study study(2, default_names);
  study.txtMap(Record{0, {{1, 1}, {0, 0}, {0, 0}, {0, 0}}});
  study.txtMap(Record{60, {{2, 0.5}, {0, 0}, {0, 0}, {0, 0}}});
  // good is the text of the 60 s map; bad raises cell 0's depth from 2 to 9, so reading any
  // look-alike would put 9 in the maxima.
  const std::string good = study.file("output\\ResultHydro_p0000d00h01m00s000.txt");
  std::string bad = good;
  bad.replace(bad.find("2.0000000000e+00"), 16, "9.0000000000e+00");
  for (const char* name : {"ResultHydro_p0000d00h01m00s000.txt.tmp", "ResultHydro_p0000d00h01m00s000.txt.bak",
                           "ResultHydro_p0000d00h02m00s000 copy.txt", "ResultHydro_p0000d00h03m00s000old.txt",
                           "ResultHydro_p0000d00h04m.txt", "ResultTime_p0000d00h05m00s000flood.txt.tmp"})
    study.write(std::string("output\\") + name, bad);
  // an extraction-time map keeps its label
  study.write("output\\ResultTime_p0000d00h00m30s000flood.txt", good);
  study.params("compute_max 1\n");
  const murvtest::RunResult r = study.run("murvPostProcess");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Cell 0 also holds 2 in the 30 s extraction-time map, yet its date stays 60; cell 1 keeps 1
  // from 0 s over the later 0.5.
  EXPECT_EQ(study.table(mvFile::output_map_max_file)[3], (std::vector<double>{2, 1}));
  EXPECT_EQ(study.table(mvFile::output_map_max_date_file)[3], (std::vector<double>{60, 0}));
  // Three mentions of "  file" in the error stream: the two result maps and the labelled
  // extraction-time map, and none for the six look-alikes.
  EXPECT_EQ(count(r.err, "  file"), 3u) << r.err;
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // Restarting the search at at + 1 lets matches overlap; each match found adds one.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(PostProcessBinary, TheWalkEndsAtTMaxAndDropsACutRecord) {
  Study study(2, {"water_depth"});
  // t_max is 100 while a record at 200 s is stored: the walk stops at t_max, so the 5s are not
  // read and no warning is given.
  study.binFile({Record{0, {{1, 1}}}, Record{100, {{2, 0}}}, Record{200, {{5, 5}}}}, 0.0, 100.0);
  study.params("compute_max 1\ninput_format bin\n");
  murvtest::RunResult r = study.run("murvPostProcess");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(study.table(mvFile::output_map_max_file)[3], (std::vector<double>{2, 1}));
  EXPECT_EQ(count(r.err, "[Warn]"), 0u) << r.err;

  // A run stopped before t_max: its records are taken, and one warning says where they end.
  study.binFile({Record{0, {{1, 1}}}, Record{100, {{2, 0}}}, Record{200, {{5, 5}}}}, 0.0, 900.0);
  r = study.run("murvPostProcess");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(count(r.err, "[Warn]"), 1u) << r.err;
  EXPECT_NE(r.err.find("The results of output\\ResultHydro.bin end at time 200 before t_max 900"), std::string::npos)
      << r.err;
  EXPECT_EQ(study.table(mvFile::output_map_max_file)[3], (std::vector<double>{5, 5}));

  // Both computations read the file: the early end is still said once.
  study.params("compute_max 1\nfirst_submersion 1\ninput_format bin\n");
  r = study.run("murvPostProcess");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(count(r.err, "before t_max"), 1u) << r.err;
  // Back to maxima only, so the truncation check below reads the file once.
  study.params("compute_max 1\ninput_format bin\n");

  // A run cut short while it wrote its last record: still one warning.
  const fs::path bin = study.path(mvFile::output_map_binary_file);
  // Removing 3 bytes cuts the 200 s record, so the walk ends at 100 s and the maxima fall back to
  // 2 and 1.
  fs::resize_file(bin, fs::file_size(bin) - 3);
  r = study.run("murvPostProcess");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(count(r.err, "[Warn]"), 1u) << r.err;
  EXPECT_NE(r.err.find("end at time 100 before t_max 900 (the last record is cut short: 37 bytes of 40 are dropped)"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(study.table(mvFile::output_map_max_file)[3], (std::vector<double>{2, 1}));
}

// A file of several read chunks, whose records do not start on 8-byte file offsets.
TEST(PostProcessBinary, ManyRecordsAcrossReadChunks) {
  // 40000 cells per record make the file span several read chunks.
  const std::size_t cells = 40000;
  Study study(cells, {"water_depth", "velocity"});
  std::vector<Record> records;
  std::vector<double> expectedMax(cells, -1), expectedDate(cells, 0);
  for (int r = 0; r < 30; ++r) {
    Record rec{10.0 * r, {std::vector<double>(cells), std::vector<double>(cells, 1.0)}};
    for (std::size_t i = 0; i < cells; ++i) {
      // For cell 0 the values are 13r mod 101; over r = 0..29 the largest is 97 at r = 23 (299 −
      // 202), so its expected date is 230.
      const double v = static_cast<double>((i * 7 + static_cast<std::size_t>(r) * 13) % 101);
      rec.values[0][i] = v;
      // Strict > keeps the earliest date on ties, as the program does; starting at -1 lets the
      // first record always set both.
      if (v > expectedMax[i]) {
        expectedMax[i] = v;
        expectedDate[i] = rec.time;
      }
    }
    records.push_back(std::move(rec));
  }
  study.binFile(records, 0.0, 290.0);
  study.params("compute_max 1\ninput_format bin\n");
  const murvtest::RunResult r = study.run("murvPostProcess");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(study.table(mvFile::output_map_max_file)[3], expectedMax);
  EXPECT_EQ(study.table(mvFile::output_map_max_date_file)[3], expectedDate);
  EXPECT_EQ(study.table(mvFile::output_map_max_file)[0], study.x);
}

// Maps edited by hand: CR LF line ends, tabs, blank lines at the end.
TEST(PostProcessText, HandWrittenMapsAreReadWhole) {
  Study study(3, {"water_depth"});
  // First map at 0 s, with CR LF line ends.
  study.write("output\\ResultHydro_p0000d00h00m00s000.txt",
              "x y zb water_depth\r\n1 2 3 0.5\r\n4 5 6 0\r\n7 8 9 2.5\r\n");
  // Second map at 60 s, with tab separators, a trailing tab on each line and two blank lines after
  // the last cell.
  study.write("output\\ResultHydro_p0000d00h01m00s000.txt",
              "x\ty\tzb\twater_depth\t\n1\t2\t3\t0.25\t\n4\t5\t6\t1.5\t\n7\t8\t9\t2\t\n\n\n");
  study.params("compute_max 1\n");
  const murvtest::RunResult r = study.run("murvPostProcess");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const Columns mx = study.table(mvFile::output_map_max_file);
  ASSERT_EQ(mx.size(), 4u);
  EXPECT_EQ(mx[0], (std::vector<double>{1, 4, 7}));
  EXPECT_EQ(mx[3], (std::vector<double>{0.5, 1.5, 2.5}));
  // Cells 0 and 2 peak in the first map and cell 1 in the second: 0.5 > 0.25, 1.5 > 0, 2.5 > 2.
  EXPECT_EQ(study.table(mvFile::output_map_max_date_file)[3], (std::vector<double>{0, 60, 0}));
}

// One broken setup: name selects the setup in the loop below, params becomes the parameter file
// and message must appear in the error stream.
struct FaultCase {
  const char* name;
  const char* params;
  const char* message;
};

// Each fault ends the run with an error line and exit code 1.
TEST(PostProcessFaults, BadResultsEndTheRunWithAnError) {
  const FaultCase cases[] = {
      {"no record", "compute_max 1\ninput_format bin\n", "No result record found: the maxima cannot be computed"},
      {"no depth", "first_submersion 1\ninput_format bin\n", "No variable named 'water_depth' in the results"},
      {"short map", "compute_max 1\n", "  Not enough lines in file output\\ResultHydro_p0000d00h01m40s000.txt"},
      {"map without depth", "first_submersion 1\n", "  Column water_depth missing in file output\\ResultTime_p"},
      {"kind without map", "compute_max 1\ninput_max resulttime\n",
       "No text result file found in output folder : output\\"},
      {"table not writable", "compute_max 1\n", "output\\ResultHydro_Max.txt"},
      {"short line", "compute_max 1\n",
       "line is misformatted: expecting at least 4 values ( 3 found) \n"
       "[Err.] Can't read file  "
       "output\\ResultHydro_p0000d00h01m40s000.txt , line= 3 :"},
      {"blank line inside", "compute_max 1\n",
       "line is misformatted: expecting at least 3 values ( 0 found) \n"
       "[Err.] Can't read file  "
       "output\\ResultHydro_p0000d00h00m00s000.txt , line= 3"},
      {"corrupt binary", "compute_max 1\ninput_format bin\n", "  Truncated or corrupted file output\\ResultHydro.bin"},
      // The cell count comes from the geometry: a first map cut short is not the mesh.
      {"short first map", "compute_max 1\n",
       "  Not enough lines in file output\\ResultHydro_p0000d00h00m00s000.txt : expected 3 cell lines as the cells "
       "of input\\geometry.murv , found 2"},
      {"map ending inside a line", "compute_max 1\n",
       "  File output\\ResultHydro_p0000d00h00m00s000.txt ends inside line 4 : the map is incomplete"},
      {"no geometry", "compute_max 1\n", "  Unable to open file input\\geometry.murv"},
      // Maps of a larger mesh: their first lines would pass for this mesh's cells.
      {"first map of a larger mesh", "compute_max 1\n",
       "  File output\\ResultHydro_p0000d00h00m00s000.txt holds more cell lines than the 3 cells of "
       "input\\geometry.murv (line 5 ): it is a map of another mesh"},
      {"later map of a larger mesh", "compute_max 1\n",
       "  File output\\ResultHydro_p0000d00h01m40s000.txt holds more cell lines than the 3 cells of "
       "input\\geometry.murv (line 5 ): it is a map of another mesh"},
      {"geometry without cells", "compute_max 1\n", "  The geometry file input\\geometry.murv holds no cell"},
      {"binary results without cells", "compute_max 1\ninput_format bin\n",
       "  Truncated or corrupted file output\\ResultHydro.bin ( no cell )"},
      {"value that is no number", "compute_max 1\n",
       "line is misformatted: format conversion \n"
       "[Err.] Can't read file  "
       "output\\ResultHydro_p0000d00h01m40s000.txt , line= 3 :  4 5 6 abc"},
      // a number followed by other characters is not read as the number it begins with
      {"value with a typo", "compute_max 1\n",
       "value '7.5xyz' is not a number \n[Err.] line is misformatted: format "
       "conversion \n[Err.] Can't read file  "
       "output\\ResultHydro_p0000d00h01m40s000.txt , line= 4 :  7 8 9 7.5xyz"},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    // Only the "no depth" case stores a variable named depth in place of water_depth.
    Study study(3, name == "no depth" ? std::vector<std::string>{"depth"} : default_names);
    // Three cells at 0 s: the one valid record that most setups write.
    const Record rec{0, {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}};
    // A binary file that holds no record at all.
    if (name == "no record") study.binFile({}, 0.0, 10.0);
    if (name == "no depth") study.binFile({Record{0, {{1, 2, 3}}}}, 0.0, 10.0);
    if (name == "corrupt binary") {
      study.binFile({rec}, 0.0, 10.0);
      fs::resize_file(study.path(mvFile::output_map_binary_file), 200);
    }
    if (name == "short map" || name == "map without depth" || name == "table not writable") study.txtMap(rec);
    // A 2-cell map at 100 s is copied beside the 3-cell study's 0 s map, so the later map has too
    // few cell lines.
    if (name == "short map") {
      Study small(2, default_names);
      small.txtMap(Record{100, {{1, 2}, {1, 2}, {1, 2}, {1, 2}}});
      fs::copy_file(small.path("output\\ResultHydro_p0000d00h01m40s000.txt"),
                    study.path("output\\ResultHydro_p0000d00h01m40s000.txt"));
    }
    if (name == "map without depth")
      mvIO::createTxtFileMapDecimal(study.path("output\\ResultTime_p0000d00h00m10s000.txt").string(),
                                    {"x", "y", "zb", "unit_discharge_norm"}, {study.x, study.y, study.zb, study.x}, 10);
    if (name == "kind without map") study.txtMap(rec);
    if (name == "short line") {
      study.txtMap(rec);
      study.write("output\\ResultHydro_p0000d00h01m40s000.txt", "x y zb water_depth\n1 2 3 4\n1 2 3\n1 2 3 4\n");
    }
    if (name == "blank line inside")
      study.write("output\\ResultHydro_p0000d00h00m00s000.txt", "x y zb water_depth\n1 2 3 4\n\n1 2 3 4\n");
    // A folder at the table's path means the max table cannot be opened for writing.
    if (name == "table not writable") fs::create_directories(study.path(mvFile::output_map_max_file));
    if (name == "short first map")
      study.write("output\\ResultHydro_p0000d00h00m00s000.txt", "x y zb water_depth\n1 2 3 4\n1 2 3 4\n");
    // The last cell line has no line end, and the map is then read as incomplete.
    if (name == "map ending inside a line")
      study.write("output\\ResultHydro_p0000d00h00m00s000.txt", "x y zb water_depth\n1 2 3 4\n1 2 3 4\n1 2 3 4.5");
    if (name == "geometry without cells" || name == "binary results without cells") {
      // A 0-cell study supplies a geometry file, and for the binary case an empty result file,
      // copied over this study's files.
      Study empty(0, default_names);
      if (name == "binary results without cells") empty.binFile({}, 0.0, 10.0);
      study.txtMap(rec);
      fs::copy_file(empty.path(mvFile::input_geo_file), study.path(mvFile::input_geo_file),
                    fs::copy_options::overwrite_existing);
      if (name == "binary results without cells")
        fs::copy_file(empty.path(mvFile::output_map_binary_file), study.path(mvFile::output_map_binary_file));
    }
    if (name == "first map of a larger mesh" || name == "later map of a larger mesh") {
      Study large(4, default_names);
      // name[0] tells the first case ('f') from the later one ('l'): the 4-cell map lands at 0 s
      // or at 100 s.
      const Record big{name[0] == 'f' ? 0.0 : 100.0, {{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}}};
      large.txtMap(big);
      // In the later case the valid 3-cell 0 s map is written too, so the 4-cell map comes after a
      // good one.
      if (name[0] == 'l') study.txtMap(rec);
      const std::string file =
          name[0] == 'f' ? "output\\ResultHydro_p0000d00h00m00s000.txt" : "output\\ResultHydro_p0000d00h01m40s000.txt";
      fs::copy_file(large.path(file), study.path(file));
    }
    if (name == "no geometry") {
      study.txtMap(rec);
      fs::remove(study.path(mvFile::input_geo_file));
    }
    if (name == "value that is no number") {
      study.txtMap(rec);
      study.write("output\\ResultHydro_p0000d00h01m40s000.txt", "x y zb water_depth\n1 2 3 4\n4 5 6 abc\n7 8 9 1\n");
    }
    if (name == "value with a typo") {
      study.txtMap(rec);
      study.write("output\\ResultHydro_p0000d00h01m40s000.txt", "x y zb water_depth\n1 2 3 4\n4 5 6 1\n7 8 9 7.5xyz\n");
    }
    // The parameters are written after each case's files are in place.
    study.params(c.params);
    const murvtest::RunResult r = study.run("murvPostProcess");
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Fatal error occured. Quitting."), std::string::npos) << r.err;
  }
}

// The study folder of a user: parameters from the fixture, results as the solver leaves them.
TEST(PostProcessProgram, WritesItsThreeTablesIntoTheStudy) {
  Study study(4, default_names);
  // The fixture's files, its parameter file included, are copied over the study folder.
  murvtest::copyTree(murvtest::testData("postprocess/study"), study.path());
  for (const Record& r : submersionRecords()) {
    Record full = r;
    // Three more variables per record, with cell values 0.1·t, 0, 0 and 1, so each record holds
    // the four default variables.
    for (int k = 0; k < 3; ++k) full.values.push_back({0.1 * r.time, 0, 0, 1});
    study.txtMap(full);
  }
  const murvtest::RunResult r = study.run("murvPostProcess");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const std::string& f :
       {mvFile::output_map_max_file, mvFile::output_map_max_date_file, mvFile::output_map_submersion_durations}) {
    SCOPED_TRACE(f);
    const Columns t = study.table(f);
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t[0].size(), 4u);
  }
  // Cell 0's 0.1·t peaks at 90 at 900 s; the constant cells keep the first record, so their dates
  // are 0.
  EXPECT_EQ(study.table(mvFile::output_map_max_file)[4], (std::vector<double>{90, 0, 0, 1}));
  EXPECT_EQ(study.table(mvFile::output_map_max_date_file)[4], (std::vector<double>{900, 0, 0, 0}));
  // The depths are the submersion records, so the total durations equal those of the first test.
  EXPECT_EQ(study.table(mvFile::output_map_submersion_durations)[5], (std::vector<double>{800, 0, 300, 900}));
}

}  // namespace

namespace {

// A channel run by the converter and the solver, then post-processed from its text maps and
// from its binary result file.
TEST(PostProcessProgram, AfterTheSolverTextAndBinaryResultsGiveTheSameTables) {
  // The converter runs first, then run() with no program name, then post-processing of the text
  // maps.
  const murvtest::StudyFolder study({murvtest::testData("postprocess/solved")});
  ASSERT_EQ(study.run("murvConverter").exit_code, 0);
  ASSERT_EQ(study.run().exit_code, 0);
  murvtest::RunResult r = study.run("murvPostProcess");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::string> tables = {mvFile::output_map_max_file, mvFile::output_map_max_date_file,
                                           mvFile::output_map_submersion_durations};
  std::vector<std::string> fromText;
  for (const std::string& t : tables) fromText.push_back(study.file(t));

  // Every stored depth is at most the maximum, which is reached at its date.
  const Columns mx = murvtest::tableColumns(fromText[0]);
  const Columns dt = murvtest::tableColumns(fromText[1]);
  std::size_t maps = 0;
  // Every ResultHydro_p map in output is checked against column 3, the water depth, of the max and
  // date tables.
  for (const auto& e : fs::directory_iterator(study.path("output"))) {
    const std::string name = e.path().filename().string();
    if (name.rfind("ResultHydro_p", 0) != 0) continue;
    ++maps;
    const double t = mvIO::timeFromFileName(name);
    const Columns map = murvtest::tableColumns(murvtest::readFile(e.path()));
    ASSERT_EQ(map[3].size(), mx[3].size());
    for (std::size_t i = 0; i < map[3].size(); ++i) {
      EXPECT_LE(map[3][i], mx[3][i]);
      // Where the recorded date equals this map's time, the stored depth must equal the maximum
      // exactly.
      if (dt[3][i] == t) {
        EXPECT_EQ(map[3][i], mx[3][i]);
      }
    }
  }
  // At least two maps, so each maximum is taken over more than one record.
  EXPECT_GE(maps, 2u);

  // input_format bin is appended to the fixture's parameter file, so the same folder is read from
  // its binary results.
  study.write("input/input.postproc", study.file("input/input.postproc") + "input_format bin\n");
  r = study.run("murvPostProcess");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Each table from the binary run must equal the text run's table byte for byte.
  for (std::size_t k = 0; k < tables.size(); ++k) EXPECT_EQ(study.file(tables[k]), fromText[k]) << tables[k];
}

}  // namespace
