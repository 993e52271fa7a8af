#ifndef MV_POROSITY_MAPPER_PARAM_H
#define MV_POROSITY_MAPPER_PARAM_H

#include <string>
#include <vector>

#include "common/mvModels.h"

class mvIO;

// The settings of one porosity mapper run, read from primary_files\input.pmap: the porosity
// model whose maps are written and the form of the building file.
class mvPorosityMapperParam {
 public:
  explicit mvPorosityMapperParam(mvIO* io);

  // True on failure; faults of the whole file stop the program here.
  bool readInputFile(std::string name);
  // Every key input.pmap accepts; any other key is reported as unknown.
  static const std::vector<std::string>& acceptedKeys();
  bool checkConsistency();
  // Writes the echo of the values in use; stops the program when the file cannot be written.
  bool writeLog(std::string name);

  // One setter per key of input.pmap: stores the value in lower case; true when refused, after
  // its error lines.
  bool setInput(const std::string& value);
  bool setModel(const std::string& value);

  std::string getInput() const { return input; }
  std::string getModel() const { return model; }
  // The maps the mapper writes for the model (none while no model is set).
  mvPorosityMaps getPorosityMaps() const;

 private:
  mvIO* io;
  std::string input = "footprint";
  std::string model = "none";
};

#endif
