// The Python shipped with the user pages, run as a user runs it with nothing but python3: the
// gmsh converter of scripts/ (its 2dm goes through murvConverter) and the plotting example of
// the first-study page.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testUtil.h"

namespace {

namespace fs = murvtest::fs;
using murvtest::readFile;
using murvtest::TempDir;
using murvtest::writeFile;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Runs `python3 <script> <args>` in `dir`.
murvtest::RunResult python(const fs::path& dir, const std::string& script, const std::string& args) {
  TempDir capture;
  const fs::path out = capture.path() / "out", err = capture.path() / "err";
  const std::string cmd = "cd " + murvtest::quote(dir.string()) + " && python3 " + murvtest::quote(script) + " " +
                          args + " >" + murvtest::quote(out.string()) + " 2>" + murvtest::quote(err.string()) +
                          " </dev/null";
  const int status = std::system(cmd.c_str());
  murvtest::RunResult r;
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = readFile(out);
  r.err = readFile(err);
  return r;
}

const std::string gmsh_script = (fs::path(MURV_SOURCE_DIR) / "scripts" / "gmsh_to_2dm.py").string();

// One run of the gmsh script: the folder it runs in and its two arguments.
struct GmshCall {
  fs::path dir;
  std::string msh, out;
};

// Runs the gmsh script on every call in one python3, as `python3 gmsh_to_2dm.py MSH OUT` in each
// call's folder would (its main with those arguments, its streams and exit code apart): a table
// of cases costs one interpreter, not one each.
std::vector<murvtest::RunResult> gmshRuns(const std::vector<GmshCall>& calls) {
  TempDir batch;
  std::string manifest;
  for (std::size_t k = 0; k < calls.size(); ++k) {
    const fs::path base = batch.path() / std::to_string(k);
    manifest += calls[k].dir.string() + "\t" + base.string() + "\t" + calls[k].msh + "\t" + calls[k].out + "\n";
  }
  writeFile(batch.path() / "calls.txt", manifest);
  writeFile(batch.path() / "driver.py",
            "import contextlib, importlib.util, os, sys, traceback\n"
            "script = sys.argv[1]\n"
            "spec = importlib.util.spec_from_file_location('gmsh_to_2dm', script)\n"
            "module = importlib.util.module_from_spec(spec)\n"
            "spec.loader.exec_module(module)\n"
            "for line in open(sys.argv[2]):\n"
            "    folder, base, msh, out = line.rstrip('\\n').split('\\t')\n"
            "    os.chdir(folder)\n"
            "    with open(base + '.out', 'w') as o, open(base + '.err', 'w') as e:\n"
            "        with contextlib.redirect_stdout(o), contextlib.redirect_stderr(e):\n"
            "            try:\n"
            "                code = module.main([script, msh, out])\n"
            "            except SystemExit as x:\n"
            "                code = x.code if isinstance(x.code, int) else 1\n"
            "            except Exception:\n"
            "                traceback.print_exc()\n"
            "                code = 1\n"
            "    open(base + '.code', 'w').write(str(code))\n");
  const murvtest::RunResult driver = python(batch.path(), "driver.py", murvtest::quote(gmsh_script) + " calls.txt");
  EXPECT_EQ(driver.exit_code, 0) << driver.err;
  std::vector<murvtest::RunResult> runs(calls.size());
  for (std::size_t k = 0; k < calls.size(); ++k) {
    const fs::path base = batch.path() / std::to_string(k);
    const std::string code = readFile(base.string() + ".code");
    runs[k].exit_code = code.empty() ? -1 : std::stoi(code);
    runs[k].out = readFile(base.string() + ".out");
    runs[k].err = readFile(base.string() + ".err");
  }
  return runs;
}

// A 2 m x 1 m strip at map coordinates: two triangles and a quadrilateral, the inflow side as a
// line element and a corner point, node 4 only on the line, in the two ASCII formats.
const char* const strip_v2 =
    "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n"
    "$PhysicalNames\n2\n1 1 \"inflow\"\n2 2 \"domain\"\n$EndPhysicalNames\n"
    "$Nodes\n7\n"
    "1 652400 5411700 150.5\n2 652401 5411700 150.5\n3 652402 5411700 150.25\n"
    "4 652400 5411700.5 150.5\n5 652401 5411701 150.5\n6 652402 5411701 150.25\n7 652400 5411701 150.5\n"
    "$EndNodes\n"
    "$Elements\n6\n"
    "1 15 2 0 1 1\n"
    "2 1 2 1 1 1 4\n3 1 2 1 1 4 7\n"
    "4 2 2 2 1 1 2 5\n5 2 2 2 1 1 5 7\n"
    "6 3 2 2 1 2 3 6 5\n"
    "$EndElements\n";

const char* const strip_v4 =
    "$MeshFormat\n4.1 0 8\n$EndMeshFormat\n"
    "$Entities\n1 1 1 0\n1 652400 5411700 150.5 0\n1 652400 5411700 150.5 652400 5411701 150.5 1 1 2 1 -1\n"
    "1 652400 5411700 150.25 652402 5411701 150.5 1 2 1 1\n$EndEntities\n"
    "$Nodes\n3 7 1 7\n"
    "0 1 0 1\n1\n652400 5411700 150.5\n"
    "1 1 1 2\n4\n7\n652400 5411700.5 150.5 0.5\n652400 5411701 150.5 1\n"
    "2 1 0 4\n2\n3\n5\n6\n652401 5411700 150.5\n652402 5411700 150.25\n652401 5411701 150.5\n"
    "652402 5411701 150.25\n"
    "$EndNodes\n"
    "$Elements\n4 6 1 6\n"
    "0 1 15 1\n1 1\n"
    "1 1 1 2\n2 1 4\n3 4 7\n"
    "2 1 2 2\n4 1 2 5\n5 1 5 7\n"
    "2 1 3 1\n6 2 3 6 5\n"
    "$EndElements\n";

const char* const strip_2dm =
    "MESH2D\n"
    "E3T 4 1 2 5 1\nE3T 5 1 5 7 1\nE4Q 6 2 3 6 5 1\n"
    "ND 1 652400.0 5411700.0 150.5\nND 2 652401.0 5411700.0 150.5\nND 3 652402.0 5411700.0 150.25\n"
    "ND 5 652401.0 5411701.0 150.5\nND 6 652402.0 5411701.0 150.25\nND 7 652400.0 5411701.0 150.5\n";

}  // namespace

// Both formats give the same 2dm: the surface elements with their gmsh tags, the nodes they use
// (node 4, only on the line, is left out); murvConverter takes it with a boundary-code file that
// names gmsh node tags.
TEST(GmshTo2dm, BothAsciiFormatsGiveThe2dmTheConverterReads) {
  TempDir root;
  std::vector<GmshCall> calls;
  for (const char* msh : {strip_v2, strip_v4}) {
    const fs::path dir = root.path() / std::to_string(calls.size());
    writeFile(dir / "strip.msh", msh);
    fs::create_directories(dir / "primary_files");
    calls.push_back({dir, "strip.msh", "primary_files/mesh.2dm"});
  }
  const std::vector<murvtest::RunResult> runs = gmshRuns(calls);
  for (std::size_t k = 0; k < calls.size(); ++k) {
    const fs::path& dir = calls[k].dir;
    const murvtest::RunResult& run = runs[k];
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(contains(run.out, "3 cells, 6 nodes")) << run.out;
    EXPECT_EQ(readFile(dir / "primary_files" / "mesh.2dm"), strip_2dm);
    EXPECT_FALSE(fs::exists(dir / "primary_files" / "mesh.2dm.tmp"));

    writeFile(dir / "primary_files" / "bc.txt", "1\n1 7 -3\n");
    writeFile(dir / "primary_files" / "input.conv",
              "mesh_file mesh.2dm\nbc_file bc.txt\ndefault_bc -1\noverwrite 0\nwrite_logs 1\n");
    const murvtest::RunResult conv = murvtest::runProgram("murvConverter", murvtest::quote(dir.string()));
    ASSERT_EQ(conv.exit_code, 0) << conv.err;
    EXPECT_TRUE(contains(conv.err, "Converter ran with  0  warning(s)")) << conv.err;
    // the upstream side keeps its code, the other sides the default
    const std::string edges = readFile(dir / "log" / "edges_boundary.txt");
    EXPECT_NE(edges.find("\t-3"), std::string::npos) << edges;
  }
}

// What a 2dm file cannot hold, or what is no ASCII gmsh mesh, is refused with exit code 1 and a
// message naming the line; no 2dm is left behind.
TEST(GmshTo2dm, RefusesWhatA2dmCannotHold) {
  struct Case {
    const char* name;
    std::string from, to;  // replaced in strip_v2
    const char* message;
    const char* out = "mesh.2dm";
  };
  const Case cases[] = {
      {"binary", "2.2 0 8", "2.2 1 8", "line 2: a binary gmsh file"},
      {"other version", "2.2 0 8", "3.0 0 8", "line 2: gmsh format 3.0: only the ASCII formats 2.2 and 4.1"},
      {"second-order triangle", "5 2 2 2 1 1 5 7", "5 9 2 2 1 1 5 7 2 3 6", "line 25: element 5 is of gmsh type 9"},
      {"volume", "5 2 2 2 1 1 5 7", "5 4 2 2 1 1 5 7 2", "line 25: element 5 is of gmsh type 4"},
      {"undefined node", "6 3 2 2 1 2 3 6 5", "6 3 2 2 1 2 3 6 9", "element 6 names node 9"},
      {"short element", "6 3 2 2 1 2 3 6 5", "6 3 2 2 1 2 3 6", "line 26: element 6 of type 3: 4 nodes"},
      {"coordinate", "3 652402 5411700 150.25", "3 652402 nan 150.25", "line 13: a node line"},
      {"cut short", "$EndElements\n", "", "ends before"},
      {"no surface", "4 2 2 2 1 1 2 5\n5 2 2 2 1 1 5 7\n6 3 2 2 1 2 3 6 5\n",
       "4 15 2 0 1 2\n5 15 2 0 1 3\n6 15 2 0 1 5\n", "holds no triangle or quadrilateral"},
      {"no folder for the 2dm", "", "", "cannot write missing/mesh.2dm", "missing/mesh.2dm"},
  };
  TempDir root;
  std::vector<GmshCall> calls;
  for (const Case& c : cases) {
    std::string msh = strip_v2;
    const std::size_t at = msh.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.name;
    msh.replace(at, c.from.size(), c.to);
    const fs::path dir = root.path() / std::to_string(calls.size());
    writeFile(dir / "strip.msh", msh);
    calls.push_back({dir, "strip.msh", c.out});
  }
  // and physical groups on curves alone (format 4.1): gmsh saved no cell, and the refusal gives
  // the cause
  std::string curves_only = strip_v4;
  for (const auto& [from, to] :
       std::vector<std::pair<std::string, std::string>>{{"150.5 1 2 1 1\n$EndEntities", "150.5 0 1 1\n$EndEntities"},
                                                        {"$Elements\n4 6 1 6\n", "$Elements\n2 3 1 3\n"},
                                                        {"2 1 2 2\n4 1 2 5\n5 1 5 7\n2 1 3 1\n6 2 3 6 5\n", ""}}) {
    const std::size_t at = curves_only.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    curves_only.replace(at, from.size(), to);
  }
  const fs::path curves_dir = root.path() / "curves";
  writeFile(curves_dir / "strip.msh", curves_only);
  calls.push_back({curves_dir, "strip.msh", "mesh.2dm"});

  const std::vector<murvtest::RunResult> runs = gmshRuns(calls);
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    const murvtest::RunResult& run = runs[k];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run.exit_code, 1) << run.out;
    EXPECT_TRUE(contains(run.err, c.message)) << run.err;
    EXPECT_FALSE(fs::exists(calls[k].dir / c.out));
  }
  const murvtest::RunResult& run = runs.back();
  EXPECT_EQ(run.exit_code, 1) << run.out;
  EXPECT_TRUE(contains(run.err, "holds no triangle or quadrilateral: nothing to convert")) << run.err;
  EXPECT_TRUE(contains(run.err, "they belong to no physical group")) << run.err;
  EXPECT_FALSE(fs::exists(curves_dir / "mesh.2dm"));
}

// What gmsh saves of a mesh beside what the .geo holds: an element of two physical groups once
// per group (format 2.2, under a new tag) is written once, the first of them, with a counted
// warning naming the lines; a surface that $Entities lists (format 4.1) but no element of the
// file covers is named with its cause. The 2dm is the same as without them, exit code 0.
TEST(GmshTo2dm, RepeatedElementsAreWrittenOnceAndSurfacesWithoutCellsNamed) {
  struct Case {
    const char* name;
    const char* msh;
    std::vector<std::pair<std::string, std::string>> edits;  // replaced in msh
    std::vector<const char*> messages;
  };
  const std::string surface = "1 652400 5411700 150.25 652402 5411701 150.5 1 2 1 1\n";
  const Case cases[] = {
      {"elements of two physical groups",
       strip_v2,
       {{"$Elements\n6\n", "$Elements\n9\n"},
        {"6 3 2 2 1 2 3 6 5\n", "6 3 2 2 1 2 3 6 5\n7 2 2 3 1 1 2 5\n8 2 2 3 1 5 7 1\n9 3 2 3 1 5 6 3 2\n"}},
       {"3 element(s) of strip.msh repeat the nodes of an earlier element and are written once",
        "element 7 (line 27) repeats element 4 (line 24), element 8 (line 28) repeats element 5 (line 25), element 9 "
        "(line 29) repeats element 6 (line 26)"}},
      {"surface in no physical group",
       strip_v4,
       {{"$Entities\n1 1 1 0\n", "$Entities\n1 1 2 0\n"},
        {surface, surface + "2 652402 5411700 150 652404 5411701 150 0 1 -1\n"}},
       {"surface(s) 2 of strip.msh hold no triangle or quadrilateral: they belong to no physical group",
        "Add them to a Physical Surface, or save with Mesh.SaveAll = 1"}},
      {"surface not meshed",
       strip_v4,
       {{"$Entities\n1 1 1 0\n", "$Entities\n1 1 2 0\n"},
        {surface, surface + "2 652402 5411700 150 652404 5411701 150 1 2 1 -1\n"}},
       {"surface(s) 2 of strip.msh hold no triangle or quadrilateral (not meshed?)"}},
  };
  TempDir root;
  std::vector<GmshCall> calls;
  for (const Case& c : cases) {
    std::string msh = c.msh;
    for (const auto& e : c.edits) {
      const std::size_t at = msh.find(e.first);
      ASSERT_NE(at, std::string::npos) << e.first;
      msh.replace(at, e.first.size(), e.second);
    }
    const fs::path dir = root.path() / std::to_string(calls.size());
    writeFile(dir / "strip.msh", msh);
    calls.push_back({dir, "strip.msh", "mesh.2dm"});
  }
  const std::vector<murvtest::RunResult> runs = gmshRuns(calls);
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    const murvtest::RunResult& run = runs[k];
    SCOPED_TRACE(c.name);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    for (const char* m : c.messages) EXPECT_TRUE(contains(run.err, m)) << run.err;
    EXPECT_TRUE(contains(run.out, "3 cells, 6 nodes")) << run.out;
    EXPECT_EQ(readFile(calls[k].dir / "mesh.2dm"), strip_2dm);
  }
}

// Two surfaces of a 20 m x 4 m channel meshed apart by gmsh (tests/data/scripts: each surface has
// its own line at x = 10, with the corner points (10, 0) and (10, 4) given twice). At one mesh
// size (2 m) the copies of the line's nodes differ in their 12th digit; with 2 m on the left and
// 1.4 m on the right the two sides have other nodes. The script converts both; murvConverter
// refuses both, naming the elements along the seam, and writes no geometry.
TEST(GmshTo2dm, SurfacesMeshedApartAreRefusedByTheConverter) {
  struct Case {
    const char* msh;
    const char* message;
  };
  const Case cases[] = {
      {"seam_copies.msh",
       "Elements 51 and 75 meet along a side whose nodes carry other identifiers in each (nodes 2 and 13 of element "
       "51, 5 and 28 of element 75 ): no water could cross that side"},
      {"seam_other_nodes.msh",
       "Elements 59 and 104 have boundary sides that lie on one another (nodes 2 and 13 of element 59, 5 and 36 of "
       "element 104): no water could cross there"},
  };
  TempDir root;
  std::vector<GmshCall> calls;
  for (const Case& c : cases) {
    const fs::path dir = root.path() / std::to_string(calls.size());
    fs::create_directories(dir / "primary_files");
    calls.push_back({dir, (fs::path(MURV_TEST_DATA_DIR) / "scripts" / c.msh).string(), "primary_files/mesh.2dm"});
  }
  const std::vector<murvtest::RunResult> runs = gmshRuns(calls);
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    const fs::path& dir = calls[k].dir;
    SCOPED_TRACE(c.msh);
    ASSERT_EQ(runs[k].exit_code, 0) << runs[k].err;
    writeFile(dir / "primary_files" / "input.conv", "mesh_file mesh.2dm\ndefault_bc -1\n");
    const murvtest::RunResult conv = murvtest::runProgram("murvConverter", murvtest::quote(dir.string()));
    EXPECT_EQ(conv.exit_code, 1);
    EXPECT_TRUE(contains(conv.err, c.message)) << conv.err;
    EXPECT_FALSE(fs::exists(dir / "input" / "geometry.murv"));
  }
}

// Surfaces whose cells overlap: a square drawn inside another surface, neither a hole of it nor
// embedded (format 4.1), and one curve loop meshed as two surfaces (format 2.2, the surface as
// the second tag). The script warns, naming both surfaces, and writes the 2dm; murvConverter
// refuses it.
TEST(GmshTo2dm, OverlappingSurfacesAreNamed) {
  struct Case {
    const char* name;
    const char* msh;
    const char* warning;
  };
  const Case cases[] = {
      {"square inside",
       "$MeshFormat\n4.1 0 8\n$EndMeshFormat\n"
       "$Entities\n0 0 2 0\n1 0 0 0 4 4 0 0 0\n2 1 1 0 2 2 0 0 0\n$EndEntities\n"
       "$Nodes\n2 8 1 8\n2 1 0 4\n1\n2\n3\n4\n0 0 0\n4 0 0\n4 4 0\n0 4 0\n"
       "2 2 0 4\n5\n6\n7\n8\n1 1 0\n2 1 0\n2 2 0\n1 2 0\n$EndNodes\n"
       "$Elements\n2 4 1 4\n2 1 2 2\n1 1 2 3\n2 1 3 4\n2 2 2 2\n3 5 6 7\n4 5 7 8\n$EndElements\n",
       "surfaces 1 and 2 of m.msh overlap: element 3 of surface 2 covers part of element 1 of surface 1 (2 element(s) "
       "along their outlines cover the other surface)"},
      {"loop meshed twice",
       "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n4\n1 0 0 0\n2 4 0 0\n3 4 4 0\n4 0 4 0\n$EndNodes\n"
       "$Elements\n4\n1 2 2 1 1 1 2 3\n2 2 2 1 1 1 3 4\n3 2 2 1 2 1 2 4\n4 2 2 1 2 2 3 4\n$EndElements\n",
       "surfaces 1 and 2 of m.msh overlap: element 3 of surface 2 covers part of element 1 of surface 1 (4 element(s) "
       "along their outlines cover the other surface)"},
  };
  TempDir root;
  std::vector<GmshCall> calls;
  for (const Case& c : cases) {
    const fs::path dir = root.path() / std::to_string(calls.size());
    fs::create_directories(dir / "primary_files");
    writeFile(dir / "m.msh", c.msh);
    calls.push_back({dir, "m.msh", "primary_files/mesh.2dm"});
  }
  // and surfaces that meet along a shared curve, which are no overlap
  const fs::path shared_curve = root.path() / "shared";
  writeFile(shared_curve / "m.msh",
            "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n4\n1 0 0 0\n2 4 0 0\n3 4 4 0\n4 0 4 0\n$EndNodes\n"
            "$Elements\n2\n1 2 2 1 1 1 2 3\n2 2 2 1 2 1 3 4\n$EndElements\n");
  calls.push_back({shared_curve, "m.msh", "m.2dm"});
  const std::vector<murvtest::RunResult> runs = gmshRuns(calls);
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    const fs::path& dir = calls[k].dir;
    const murvtest::RunResult& run = runs[k];
    SCOPED_TRACE(c.name);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(contains(run.err, std::string("gmsh_to_2dm: warning: ") + c.warning)) << run.err;
    writeFile(dir / "primary_files" / "input.conv", "mesh_file mesh.2dm\ndefault_bc -1\n");
    const murvtest::RunResult conv = murvtest::runProgram("murvConverter", murvtest::quote(dir.string()));
    EXPECT_EQ(conv.exit_code, 1);
    EXPECT_TRUE(contains(conv.err, "Cells of primary_files\\mesh.2dm cover part of one another")) << conv.err;
  }
  EXPECT_EQ(runs.back().exit_code, 0);
  EXPECT_FALSE(contains(runs.back().err, "overlap")) << runs.back().err;
}

// The plotting example of the first-study page, cut from the page as a user copies it, runs in a
// study folder on the maxima table of murvPostProcess and draws one dot per cell.
TEST(FirstStudyPage, PlottingExampleRunsWithPythonAlone) {
  const std::string page = readFile(fs::path(MURV_SOURCE_DIR) / "docs" / "first-study.md");
  const std::size_t section = page.find("## 8. Looking at the results");
  ASSERT_NE(section, std::string::npos);
  const std::size_t begin = page.find("```python\n", section);
  ASSERT_NE(begin, std::string::npos);
  const std::size_t end = page.find("```", begin + 10);
  const std::string code = page.substr(begin + 10, end - begin - 10);
  EXPECT_FALSE(contains(code, "import pandas"));

  TempDir dir;
  writeFile(dir.path() / "plot.py", code);
  // a maxima table as murvPostProcess writes it: names padded with blanks, a tab after every
  // field, scientific notation
  writeFile(dir.path() / "output" / "ResultHydro_Max.txt",
            "x                \ty                \tbottom_elevation \twater_depth      \t\n"
            "2.5000000000e-01\t2.5000000000e-01\t0.0000000000e+00\t1.0000000000e+00\t\n"
            "7.5000000000e-01\t2.5000000000e-01\t0.0000000000e+00\t5.0000000000e-01\t\n"
            "2.5000000000e-01\t7.5000000000e-01\t0.0000000000e+00\t0.0000000000e+00\t\n");
  const murvtest::RunResult run = python(dir.path(), "plot.py", "");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(contains(run.out, "3 cells, deepest 1.000 m")) << run.out;
  const std::string svg = readFile(dir.path() / "max_depth.svg");
  EXPECT_EQ(svg.rfind("<svg ", 0), 0u);
  EXPECT_TRUE(contains(svg, "fill=\"rgb(0,0,255)\""));      // the deepest
  EXPECT_TRUE(contains(svg, "fill=\"rgb(128,128,255)\""));  // half as deep
  EXPECT_TRUE(contains(svg, "fill=\"rgb(255,255,255)\""));  // dry
}

namespace {

// A machine with nothing but a shell's tools and the build tools named in `tools` on the PATH:
// the build tools are stand-ins (cmake writes its arguments to cmake.log), there is no dpkg,
// clang or GoogleTest, and `id` answers as a user without root, so that nothing is ever installed.
fs::path bareMachine(const fs::path& root, const std::vector<std::string>& tools) {
  const fs::path bin = root / "bin";
  fs::create_directories(bin);
  for (const char* real : {"bash", "dirname", "cp", "rm", "mkdir", "nproc", "grep"})
    for (const char* dir : {"/usr/bin", "/bin"})
      if (fs::exists(fs::path(dir) / real)) {
        fs::create_symlink(fs::path(dir) / real, bin / real);
        break;
      }
  auto stand_in = [&bin](const std::string& name, const std::string& body) {
    writeFile(bin / name, "#!/bin/sh\n" + body);
    fs::permissions(bin / name, fs::perms::owner_all);
  };
  stand_in("id", "echo 1000\n");
  for (const std::string& tool : tools)
    stand_in(tool, tool == "cmake" ? "echo \"$@\" >>" + murvtest::quote((root / "cmake.log").string()) + "\n" : "");
  return bin;
}

}  // namespace

// The README's first command on a machine with cmake, make, g++ and python3 alone and no root:
// the example builds the five programs without the test suite, so without GoogleTest; a build
// tool that is missing is named.
TEST(RunExample, BuildsTheProgramsWithTheBuildToolsAlone) {
  struct Case {
    const char* name;
    std::vector<std::string> tools;
    int exit_code;
    const char* message;
  };
  const Case cases[] = {
      {"build tools", {"cmake", "make", "g++", "python3"}, 0, "== Example study dambreak complete"},
      {"no compiler", {"cmake", "make", "python3"}, 1, "Missing: g++ (run as root"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir root;
    const fs::path repo = root.path() / "murv";
    for (const char* script : {"run_example.sh", "install_deps.sh"})
      murvtest::copyTree(fs::path(MURV_SOURCE_DIR) / "scripts" / script, repo / "scripts");
    murvtest::copyTree(fs::path(MURV_SOURCE_DIR) / "examples" / "dambreak", repo / "examples" / "dambreak");
    const fs::path bin = bareMachine(root.path(), c.tools);
    const murvtest::RunResult run =
        murvtest::runFrom((bin).string(), "bash",
                          murvtest::quote((repo / "scripts" / "run_example.sh").string()) + " dambreak",
                          "env -i PATH=" + murvtest::quote(bin.string()) + " ");
    EXPECT_EQ(run.exit_code, c.exit_code) << run.out << run.err;
    EXPECT_TRUE(contains(run.out + run.err, c.message)) << run.out << run.err;
    const std::string cmake = readFile(root.path() / "cmake.log");
    if (c.exit_code == 0) {
      EXPECT_TRUE(contains(cmake, "-DMURV_BUILD_TESTS=OFF")) << cmake;
      EXPECT_TRUE(contains(cmake, "--target murvConverter murvZone murvPorosityMapper murvSolver murvPostProcess"))
          << cmake;
    } else {
      EXPECT_EQ(cmake, "");
    }
  }
}
