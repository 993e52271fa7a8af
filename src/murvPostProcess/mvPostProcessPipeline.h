#ifndef MV_POST_PROCESS_PIPELINE_H
#define MV_POST_PROCESS_PIPELINE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/mvIO.h"
#include "murvPostProcess/mvPostProcessParam.h"

class mvPostProcessPipeline;

// Receives the imported results one record at a time, so that a computation keeps only what it
// needs (per cell and variable) instead of every value of every stored time.
class mvResultSink {
 public:
  virtual ~mvResultSink() = default;
  // The cells and variable names are known; true refuses the results (after an error line).
  virtual bool begin(const mvPostProcessPipeline& results) = 0;
  // A record starts: its time and, per variable, whether the record holds it.
  virtual void beginRecord(double time, const std::vector<char>& present) = 0;
  // Values of the cells first .. first + count - 1: variable v of cell first + c is
  // data[c * stride + v].
  virtual void block(std::size_t first, std::size_t count, const double* data, std::size_t stride) = 0;
  // A variable every record must hold (a text map without it is refused), or -1.
  virtual int requiredVariable() const { return -1; }
};

// The post-processing program's result set (cells, variable names, record times) and its two
// computations. Records are streamed to the computation as they are read.
class mvPostProcessPipeline {
 public:
  mvPostProcessPipeline(mvIO* io, mvPostProcessParam* param);

  // Records are delivered in the order of the file ("bin"), of the folder listing ("txt"), or,
  // with timeOrder, sorted by time ("txt" only: the binary file is written in time order).
  // True when the import was refused.
  bool importResults(const std::string& format, const std::string& kind, mvResultSink& sink, bool timeOrder);
  bool importBinResults(mvResultSink& sink);
  bool importTxtResults(const std::string& kind, mvResultSink& sink, bool timeOrder);

  bool computeMax();
  bool computeSubmersions();

  std::size_t cellCount() const { return cell_x.size(); }
  const std::vector<double>& getCellX() const { return cell_x; }
  const std::vector<double>& getCellY() const { return cell_y; }
  const std::vector<double>& getCellZb() const { return cell_zb; }
  const std::vector<std::string>& getVariableNames() const { return variable_names; }
  const std::vector<double>& getTimes() const { return times; }

 private:
  void clearResults();
  // Stops on a variable value of a binary record that is nan or inf.
  void refuseNonFinite(const double* values, std::uint64_t first, std::uint64_t count, std::uint64_t stride,
                       std::size_t record, double time) const;
  // Reads the variable names and, for each of the `cells` cells, x, y and zb of the first
  // text map.
  void readTxtCells(const std::string& name, std::size_t cells);
  // One warning when the regular text maps among `entries` end before the run's t_max.
  void sayTxtEarlyEnd(const std::vector<std::string>& entries);
  // Streams one text map to the sink.
  void readTxtRecord(const std::string& name, double time, mvResultSink& sink);
  bool writeTable(const std::string& file, const std::vector<std::string>& names,
                  const std::vector<std::vector<double>>& columns);

  mvPostProcessParam* param;
  mvIO* io;
  std::vector<double> cell_x;
  std::vector<double> cell_y;
  std::vector<double> cell_zb;
  std::vector<std::string> variable_names;
  std::vector<double> times;
  // Both computations read the same results: their early end is said once per run.
  bool early_end_said = false;
};

#endif
