// The boundary types as the layer knows them: every type has one word of the boundary files, every
// word a model takes is a type, and a type that lets water into a dry cell bounds the time step
// there. (A switch over the types that leaves one out does not build: -Werror=switch.)

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "modelTexts.h"
#include "murvSolver/models/common/mvFiniteVolume.h"
#include "murvSolver/models/dip/mvDipKernels.h"
#include "murvSolver/models/swes/mvSwesKernels.h"

namespace {

constexpr int kind_nb = static_cast<int>(bcUnknown);

TEST(BoundaryKinds, EveryTypeHasOneWordAndEveryWordAModelTakesIsAType) {
  std::set<std::string> words;
  for (int k = 0; k < kind_nb; ++k) {
    const mvBcKind kind = static_cast<mvBcKind>(k);
    const std::string word = mvBcKindName(kind);
    EXPECT_FALSE(word.empty()) << k;
    EXPECT_TRUE(words.insert(word).second) << word;
    EXPECT_EQ(mvBcKindOf(word), kind) << word;
  }
  // the old "c" and "f" and words in another case are no types
  for (const char* word : {"", "c", "f", "H", "phiwq", "q "}) EXPECT_EQ(mvBcKindOf(word), bcUnknown) << word;

  for (const mvModelTexts* texts : murvtest::modelTexts()) {
    SCOPED_TRACE(texts->name);
    for (const std::string& word : murvtest::boundaryWords(*texts)) EXPECT_EQ(words.count(word), 1u) << word;
  }
}

// Whether a condition of `kind` lets water into an empty cell through the boundary flux of the
// shallow-water model or of the dual-integral-porosity one (which takes "phiWq"), for the values
// a condition of that kind can carry (a rating curve gives an outflow; a Froude number lies in
// [0, 1]).
bool fillsEmptyCell(mvBcKind kind) {
  const double h_min = 1e-4, zb = 0.0;
  for (double value : {-0.5, 0.0, 0.5, 1.0, 2.0}) {
    if ((kind == bcInterp || kind == bcPowerLaw) && value > 0.0) continue;
    if (kind == bcFr && !(value >= 0.0 && value <= 1.0)) continue;
    mvEdgeSides::BoundaryFlux f{};
    const mvEdgeSides::FluxSide empty{0, zb, 0.0, zb, 0.0, 0.0, 0.0, 0.0};
    if (mvSwesKernels::hypBoundaryFlux(empty, kind, value, h_min, f) == mvEdgeSides::Fault::none && f.F1 > 0.0)
      return true;
    mvDipKernels::BoundaryFlux d{};
    const mvDipKernels::DipSide dip{empty, {1.0, 1.0, zb}};
    if (mvDipKernels::hypBoundaryFlux(dip, 1.0, kind, value, h_min, 1e-3, d) == mvEdgeSides::Fault::none && d.F1 > 0.0)
      return true;
  }
  return false;
}

// Without an entering speed a type that fills a dry cell would pour a whole dt_max of its inflow
// into it at once; one that only drains gets none.
TEST(BoundaryKinds, ATypeThatFillsADryCellHasAnEnteringSpeed) {
  for (int k = 0; k < kind_nb; ++k) {
    const mvBcKind kind = static_cast<mvBcKind>(k);
    SCOPED_TRACE(mvBcKindName(kind));
    const bool fills = fillsEmptyCell(kind);
    bool speed = false;
    for (double value : {0.5, 1.0, 2.0}) speed = speed || mvFiniteVolume::dryInflowSpeed(kind, value, 0.0) > 0.0;
    EXPECT_EQ(speed, fills);
  }
  EXPECT_EQ(mvFiniteVolume::dryInflowSpeed(bcUnknown, 1.0, 0.0), 0.0);
}

}  // namespace
