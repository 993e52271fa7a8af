#ifndef MV_HOT_START_OUTPUT_H
#define MV_HOT_START_OUTPUT_H

// What a hot start does with the results an earlier run left in output\, once every input is
// checked and before it writes its own. Afterwards output\ holds the earlier run up to t_0 and
// this run from t_0 on, and nothing the earlier run wrote is lost:
// - its maps stored after t_0, its map of t_0 where the run's own would replace it by another
//   state, and its post-processing tables (built from results this run supersedes) are moved
//   into a folder of their own, output\earlier_run\ or, when that exists
//   from an earlier hot start, output\earlier_run_2\, _3, ...: a file already set aside is never
//   replaced;
// - the binary result file keeps its records before t_0 and the series files their lines up to
//   the one of t_0 (the line of the step that ended there, or the earlier run's closing line at
//   its end), and the run's records follow them; their later part goes into the same folder (as
//   a file of the same kind: its head, then what was cut off); a file the run cannot continue
//   (another mesh, other columns, a binary file the run does not write) is moved there whole.
//   Records at t_0 of the state the run starts from (an earlier run that ended at t_0 stores its
//   last state twice) are no earlier results: they are cut without being set aside.
// One warning names the folder and what went into it. A link standing at output\ or at the
// folder chosen is refused before anything moves. The files go into the folder as one step: a
// file that cannot be set aside (a full disk) stops the run with the system's cause after what
// was done is undone, so that output\ is as it was and the rerun sets everything aside in one
// folder. A record stands while the files go into the folder (finishInterrupted).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/mvIO.h"

namespace mvHotStartOutput {

// A series file of the run: its name (an mvFile constant) and the text the run writes first (its
// head); an empty head: the run writes no such file.
struct Series {
  std::string name;
  std::string head;
  // Set by prepare: the file holds the head and the earlier lines before t_0, and the earlier
  // line of t_0 where `holds_t_0`; the run appends, without a line of t_0 of its own where it
  // holds one.
  bool continued = false;
  bool holds_t_0 = false;
};

// The binary result file.
struct Binary {
  bool written = false;            // the run writes it (output_format bin or all)
  std::vector<std::string> names;  // its variables
  // Whether records of the earlier file from t_0 on hold the state the run starts from (null:
  // none is taken as such).
  std::function<bool(const mvIO::BinContinuation&)> same_state;
  // Set by prepare: it holds the earlier records before t_0 and this run's time frame; the run
  // appends. Otherwise the run writes it anew.
  bool continued = false;
};

// A hot start stopped while it set the files aside (killed, or by a file-size limit) leaves the
// record mvFile::output_set_aside_record: the next hot start calls this first, before anything
// looks at output\, and it takes the steps the record names that were not taken, in the same
// folder, with the same warning; then output\ is as the stopped run would have left it, and
// prepare finds nothing more of that run to set aside. Nothing when no record stands.
void finishInterrupted(const mvIO& io);

// `t_0`, `t_max`, `dt_map`: the run's time frame. `replaced_map`: the bare name of the map of t_0
// in output\ that the run's own map of t_0 would replace although it holds another state (empty:
// none); it goes into the folder with the later maps, and the series keep no line of t_0.
void prepare(const mvIO& io, double t_0, double t_max, double dt_map, const std::string& replaced_map, Binary& binary,
             std::vector<Series>& series);

// The earlier lines of a series file (a full path) that the run keeps: whether it begins with
// `head`, and the bytes of its head and of the whole lines after it whose time (first piece) is
// before t_0, up to the first that is not, then, with `keep_t_0`, the first line of t_0 that
// follows them. The later lines are counted, and whether each repeats that line of t_0.
struct SeriesSplit {
  bool same_head = false;
  std::uint64_t keep = 0;  // bytes kept: the head and the lines before t_0 (and the line of t_0)
  std::uint64_t size = 0;
  std::uint64_t kept_lines = 0, later_lines = 0;
  bool holds_t_0 = false;        // the lines kept end with one of t_0
  bool later_repeat_t_0 = true;  // every later line is that line of t_0 again
};
SeriesSplit examineSeries(const std::string& path, const std::string& head, double t_0, bool keep_t_0 = false);

}  // namespace mvHotStartOutput

#endif
