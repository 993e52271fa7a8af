#ifndef MV_MODELS_H
#define MV_MODELS_H

// The flow models of the suite, one row each. Every place that needs to know a model reads its
// row: the solver's factory, help, reference list, scheme check and hot start, the porosity
// mapper's model key, the benches, scripts (through `murvSolver -h`) and tests; nothing else
// compares a model's name. The rows are data of the common library, so that the porosity mapper
// reads them without linking the models. Each model's own unit defines its maker, mvMake<id>
// (mvParent.h), and the solver's factory takes one for every id: a row without a maker does not
// link.
//
// Adding a model: its id below, its row in mvModels.cpp, its classes and maker, its line in the
// flow-model table of docs/murvSolver.md.

#include <cstddef>
#include <string>
#include <vector>

// One id per row, in the order of the table.
enum class mvModelId { swes, liswes, sp, dip, ddp, count };

// The schemes of the key num_scheme, as bits of a row's `schemes`.
enum mvSchemeBit : unsigned { scheme_godunov = 1u, scheme_muscl_evr = 2u };

struct mvScheme {
  mvSchemeBit bit;
  const char* name;     // the value of num_scheme
  const char* meaning;  // in the lists of allowed values
};

// The porosity maps murvPorosityMapper writes for a model (each set in its own format and files).
enum class mvPorosityMaps {
  none,  // the mapper writes nothing for it
  sp,    // the cell porosity map at the ground (SP_cell_porosity_map.txt)
  dip,   // cell, boundary-edge and internal-edge porosity maps at the ground (DIP_*)
  ddp,   // cell and edge porosity laws over the building heights (DDP_*)
};

struct mvModelReference {
  const char* label;  // the method it cites, e.g. "SP model: "
  const char* citation;
};

struct mvModelRow {
  mvModelId id = mvModelId::count;
  const char* name = nullptr;         // the value of model_hyperb
  const char* description = nullptr;  // in the solver's lists of models
  // The publications the model rests on, in the reference list of a run after the suite's own.
  std::vector<mvModelReference> references;
  unsigned schemes = scheme_godunov | scheme_muscl_evr;  // mvSchemeBit values it computes
  // It can start from a stored result map (hotstart_time): the solver's layer then continues the
  // earlier run in output\ (the run-parameter check refuses hotstart_time without it).
  bool hot_start = false;
  // It writes the boundary-flux and discharge-section series and the extraction-time maps
  // (otherwise only result maps and probe series): the solver's layer opens and writes them.
  bool boundary_series = true;
  // Result columns (text maps and binary records) no shallow-water model writes, by which a map
  // shows that this model stored it.
  std::vector<std::string> own_columns;
  mvPorosityMaps porosity_maps = mvPorosityMaps::none;
  // With porosity maps: the model in the mapper's messages ("SP") and in its list of models.
  const char* tag = nullptr;
  const char* mapper_description = nullptr;
};

namespace mvModels {

constexpr std::size_t count = static_cast<std::size_t>(mvModelId::count);
// The model of a run whose input.solv names none.
constexpr mvModelId default_model = mvModelId::swes;

// The rows in the order of the ids.
const std::vector<mvModelRow>& rows();
const mvModelRow& row(mvModelId id);
// The row of a model name, compared exactly; null when no model has the name.
const mvModelRow* find(const std::string& name);
// The rows in the order of their names, as the lists of allowed values give them.
std::vector<const mvModelRow*> byName();
// The name padded to the longest name, so that lists of models align their descriptions.
std::string paddedName(const mvModelRow& row);
// The row whose own_columns hold `column`; null when none does.
const mvModelRow* ownerOfColumn(const std::string& column);

// The schemes of num_scheme, in the order of its list of allowed values.
const std::vector<mvScheme>& schemes();
// The scheme of a num_scheme value; null when none has the name.
const mvScheme* findScheme(const std::string& name);

}  // namespace mvModels

#endif
