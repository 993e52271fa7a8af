#ifndef MURV_TEST_MODEL_TEXTS_H
#define MURV_TEST_MODEL_TEXTS_H

// The fixed texts of every registered model, as its maker gives them: what a test reads of a
// model's own data (the boundary types it takes, ...) without naming the model.

#include <array>
#include <cstddef>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "common/mvModels.h"
#include "murvSolver/models/common/mvFlowModel.h"

namespace murvtest {

template <std::size_t... ids>
std::array<const mvModelTexts*, sizeof...(ids)> textsOf(std::index_sequence<ids...>) {
  return {&dynamic_cast<const mvFlowModel*>(mvMake<static_cast<mvModelId>(ids)>())->modelTexts()...};
}

// One per registry row, in its order; each model is made once and kept for the test program.
inline const std::array<const mvModelTexts*, mvModels::count>& modelTexts() {
  static const auto texts = textsOf(std::make_index_sequence<mvModels::count>());
  return texts;
}

// The boundary-type words a model takes (its boundary files are refused on any other).
inline std::set<std::string> boundaryWords(const mvModelTexts& texts) {
  std::set<std::string> words;
  std::istringstream taken(texts.boundary_types);
  for (std::string word; taken >> word;) words.insert(word);
  return words;
}

}  // namespace murvtest

#endif
