#ifndef MV_POST_PROCESS_PARAM_H
#define MV_POST_PROCESS_PARAM_H

#include <string>
#include <vector>

#include "common/mvIO.h"

// The post-processing program's parameters, read from input\input.postproc and echoed to
// log\input.postproc. The texts always hold the lower-cased value.
class mvPostProcessParam {
 public:
  explicit mvPostProcessParam(mvIO* io);

  bool getComputeMax() const { return compute_max; }
  bool getFirstSubmersion() const { return first_submersion; }
  double getHmin() const { return h_min; }
  std::string getInputFormat() const { return input_format; }
  std::string getInputMax() const { return input_max; }
  std::string getInputSubmersion() const { return input_submersion; }
  std::string getSubmersionDurations() const { return submersion_durations; }

  // Each setter returns true when it refuses the value (after its error lines).
  bool setcomputeMax(const std::string& value);
  bool setFirstSubmersion(const std::string& value);
  bool setHmin(const std::string& value);
  bool setInputFormat(const std::string& value);
  bool setInputMax(const std::string& value);
  bool setInputSubmersion(const std::string& value);
  bool setSubmersionDurations(const std::string& value);

  bool readInputFile();
  // Whether the file gave no key at all (empty, or comments only): all defaults, nothing computed.
  bool gaveNoKey() const { return keys_given == 0; }
  // Every key input.postproc accepts; any other key is reported as unknown.
  static const std::vector<std::string>& acceptedKeys();
  bool writeLog();
  bool checkConsistency() { return true; }

 private:
  mvIO* io;
  bool compute_max = false;
  bool first_submersion = false;
  double h_min = 0.01;
  std::string input_format = "txt";
  std::string input_max = "all";
  std::string input_submersion = "all";
  std::string submersion_durations = "none";
  int keys_given = 0;
};

#endif
