#ifndef MURV_TEST_FLOW_MODELS_H
#define MURV_TEST_FLOW_MODELS_H

// The flow models of the solver by the names the run parameters give them, and the schemes each
// runs: the one list that the tables run under every model (and every scheme) are built from.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace murvtest {

inline const std::vector<std::string>& flowModels() {
  static const std::vector<std::string> names = {"swes", "liswes", "sp", "dip", "ddp"};
  return names;
}

// Every model runs "godunov"; all but DDP, which is first order only, also "muscl_evr".
inline std::vector<std::string> schemesOf(const std::string& model) {
  if (model == "ddp") return {"godunov"};
  return {"godunov", "muscl_evr"};
}

struct ModelScheme {
  std::string model, scheme;
};
inline void PrintTo(const ModelScheme& c, std::ostream* os) { *os << c.model << " " << c.scheme; }

// Every model under every scheme it runs, model by model.
inline std::vector<ModelScheme> modelSchemes() {
  std::vector<ModelScheme> cases;
  for (const std::string& model : flowModels())
    for (const std::string& scheme : schemesOf(model)) cases.push_back({model, scheme});
  return cases;
}

// The names of the parameterised cases ("swes", "swes_muscl_evr").
inline std::string modelName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }
inline std::string modelSchemeName(const ::testing::TestParamInfo<ModelScheme>& info) {
  return info.param.model + "_" + info.param.scheme;
}

}  // namespace murvtest

#endif
