#ifndef MURV_TEST_MODELS_H
#define MURV_TEST_MODELS_H

// The flow models of the registry for tests that run every model: a model added to the registry
// is run by them with no edit here.

#include <gtest/gtest.h>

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

// Test names of parameterised tests over model names: the name itself.
inline std::string modelParamName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

}  // namespace murvtest

#endif
