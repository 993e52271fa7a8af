#ifndef MV_CONVERTER_PARAM_H
#define MV_CONVERTER_PARAM_H

#include <cstdint>
#include <string>
#include <vector>

class mvIO;

// The settings of one converter run, read from primary_files\input.conv.
class mvConverterParam {
 public:
  explicit mvConverterParam(mvIO* io);

  bool readInputFile();
  // Every key input.conv accepts; any other key is reported as unknown.
  static const std::vector<std::string>& acceptedKeys();
  // True when the settings are consistent.
  bool checkConsistency();
  int writeLog();

  // One setter per key of input.conv: the value as written; true when refused, after its
  // error lines.
  bool setAMin(const std::string& value);
  bool setBcFile(const std::string& value);
  bool setDefaultBc(const std::string& value);
  bool setMeshFile(const std::string& value);
  bool setOverWrite(const std::string& value);
  bool setTopoFile(const std::string& value);
  bool setTopoOption(const std::string& value);
  bool setWriteLogs(const std::string& value);

  double getAMin() const { return a_min; }
  std::string getBcFileName() const { return bc_file; }
  std::int32_t getDefaultBc() const { return default_bc; }
  std::string getMeshFileName() const { return mesh_file; }
  bool getOverWrite() const { return over_write; }
  std::string getTopoFileName() const { return topo_file; }
  std::string getTopoOption() const { return topo_option; }
  bool getWriteLogs() const { return write_logs; }
  bool correctTopography() const { return topography; }

 private:
  bool refusesFile(const char* key, const std::string& value, std::string& member);

  bool default_bc_given = false;
  mvIO* io;
  bool topography = false;
  double a_min = -1.0;
  std::string bc_file;
  std::int32_t default_bc = 0;
  std::string mesh_file;
  bool over_write = false;
  std::string topo_file;
  std::string topo_option;
  bool write_logs = true;
};

#endif
