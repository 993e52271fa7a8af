#ifndef MURV_TEST_MODELS_H
#define MURV_TEST_MODELS_H

// The flow models of the registry for tests that run every model: a model added to the registry
// is run by them with no edit here.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "common/mvModels.h"

namespace murvtest {

// The registered model names, in the order of the registry.
inline std::vector<std::string> modelNames() {
  std::vector<std::string> names;
  for (const mvModelRow& row : mvModels::rows()) names.push_back(row.name);
  return names;
}

// A registered model with one scheme it computes.
struct ModelScheme {
  std::string model, scheme;
};

// Every registered model with every scheme it computes.
inline std::vector<ModelScheme> modelSchemes() {
  std::vector<ModelScheme> cases;
  for (const mvModelRow& row : mvModels::rows())
    for (const mvScheme& s : mvModels::schemes())
      if ((row.schemes & s.bit) != 0) cases.push_back({row.name, s.name});
  return cases;
}

// The registry row of a model name (the name must be registered).
inline const mvModelRow& model(const std::string& name) { return *mvModels::find(name); }

// The registered names as one list, and the schemes a registered model runs, as its row offers
// them.
inline const std::vector<std::string>& flowModels() {
  static const std::vector<std::string> names = modelNames();
  return names;
}
inline std::vector<std::string> schemesOf(const std::string& name) {
  std::vector<std::string> schemes;
  for (const ModelScheme& c : modelSchemes())
    if (c.model == name) schemes.push_back(c.scheme);
  return schemes;
}

inline void PrintTo(const ModelScheme& c, std::ostream* os) { *os << c.model << " " << c.scheme; }

// The names of the parameterised cases ("swes", "swes_muscl_evr").
inline std::string modelName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }
inline std::string modelSchemeName(const ::testing::TestParamInfo<ModelScheme>& info) {
  return info.param.model + "_" + info.param.scheme;
}

}  // namespace murvtest

#endif
