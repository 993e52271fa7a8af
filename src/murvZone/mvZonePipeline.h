#ifndef MV_ZONE_PIPELINE_H
#define MV_ZONE_PIPELINE_H

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/mvTempFileSet.h"

class mvIO;
class mvMesh;
class mvZone;

// The zoning run: reads the zones, their default and zone values and the maps to write from
// the zoning file, assigns the mesh elements to the zones and writes the parameter maps.
class mvZonePipeline {
 public:
  mvZonePipeline(mvMesh* mesh, mvIO* io);

  bool readInput();
  int assignElements();
  bool computeParam();
  bool exportValue(std::uint64_t position);
  // `table` holds the rows one after another, names.size() values each.
  bool writeFile(const std::string& path, const std::vector<double>& table, const std::vector<std::string>& names,
                 const std::vector<double>& defaults);

  const std::vector<mvZone*>& getZones() const { return zones; }
  const std::vector<std::string>& getDefaultNames() const { return default_names; }
  const std::vector<double>& getDefaultValues() const { return default_values; }
  const std::vector<std::string>& getOutputFiles() const { return output_files; }
  const std::vector<std::vector<std::string>>& getOutputVariables() const { return output_variables; }
  // The maps Block 4 may name (file name inside input\), each with its element kind.
  const std::unordered_map<std::string, std::string>& getMapKinds() const { return map_kinds; }

 private:
  // A block of input.zone: its opening line (the key), its closing line and the reader of its
  // content lines, which returns true on a fault, after its error lines.
  struct Block {
    const char* key;
    const char* end;
    bool (mvZonePipeline::*read)(const std::string& line, int lineNumber);
  };
  static const Block blocks[4];
  bool readZone(const std::string& line, int lineNumber);
  bool readDefault(const std::string& line, int lineNumber);
  bool readLink(const std::string& line, int lineNumber);
  bool readOutput(const std::string& line, int lineNumber);
  // After a failed write: removes every temporary and says which maps of the earlier zoning
  // stay as they were.
  void reportKeptMaps();

  mvIO* io;
  mvMesh* mesh;
  std::vector<mvZone*> zones;
  // The line of input.zone that gives each zone.
  std::vector<int> zone_lines;
  std::vector<std::string> default_names;
  std::vector<double> default_values;
  std::vector<std::string> output_files;
  std::vector<std::vector<std::string>> output_variables;
  // The line of input.zone that names each output file.
  std::vector<int> output_lines;
  std::unordered_map<std::string, std::string> map_kinds;
  // The maps written so far, under their temporary names, and their paths inside the folder.
  mvTempFileSet maps;
  std::vector<std::string> map_paths;
};

#endif
