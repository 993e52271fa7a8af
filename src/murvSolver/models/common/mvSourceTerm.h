#ifndef MV_SOURCE_TERM_H
#define MV_SOURCE_TERM_H

// A source term of the flow models (friction, head loss, rain, infiltration, wind, ...): one small
// object that holds its maps, reads and checks them at set-up, writes its log table, and acts on
// the cells once per step after the momentum diffusion. The layer makes the terms of the options
// set (the list of mvSourceTerms.cpp, in the order of the step) and walks them in `advance`: one
// virtual call per term and step, the loop over the cells inside the term (a kernel of
// mvSourceSteps). Adding a term: docs/developing.md, "Adding a source term".

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/mvIO.h"
#include "murvSolver/common/mvRunParameters.h"
#include "murvSolver/models/common/mvFiniteVolume.h"
#include "murvSolver/models/common/mvModelTexts.h"
#include "murvSolver/models/common/mvModelViews.h"
#include "murvSolver/models/common/mvSourceSteps.h"

class mvParent;

class mvSourceTerm {
 public:
  // Where a model's rain falls: on the water of each cell, on the whole cell (gathering in its
  // open fraction: the porosity models' "everywhere"), or nowhere.
  enum class RainArea { water, wholeCell, nowhere };

  // A station table of the frame: each cell's station (from 1), the times, and each station's
  // series (`x`; wind: its x component, `y` the other).
  struct Stations {
    const std::vector<std::uint64_t>& code;
    const std::vector<double>& time;
    const std::vector<std::vector<double>>& x;
    const std::vector<std::vector<double>>& y;
  };

  // What the terms read of the model, for the run: its parameters and texts, the frame (its
  // station readers and its interpolation of a series), the input folder, the mesh, the cell
  // porosity of a porosity model, the stations, and what the model says of its cells.
  struct Model {
    const mvRunParameters& run;
    const mvModelTexts& texts;
    mvParent& frame;
    mvIO* const& io;
    mvModelViews::Mesh mesh;
    const mvModelViews::Porosity& porosity;
    Stations rain, wind;
    RainArea rain_area = RainArea::water;
    // The share of each cell's area the wind acts on over the state of the step (null: the
    // whole cell), asked once per step by the wind.
    std::function<const std::vector<double>*()> wind_share;
    const double* cellPorosity() const { return porosity.phi ? porosity.phi->data() : nullptr; }
    std::uint64_t cellNb() const { return mesh.cell_nb; }
  };

  // What a step works on: the conserved variables (the depth, or DDP's storage, and the
  // discharges), the time at the start of the step and the step. With `tally`, the term sets
  // `volume`. `wet_parts`: the cells of the hyperbolic step's parts (the whole mesh, or where most
  // of it is dry the cells that held water and their neighbours): before a term brings water,
  // every cell outside them holds none.
  struct Step {
    mvModelViews::CellState state;
    double t;
    double dt;
    bool tally;
    mvFiniteVolume::Runs wet_parts;
    // Given to the last term of the step where it takesVelocityBounds: the velocity bounds, which
    // it applies to each cell of wet_parts after its own step of the cell (counting into
    // bound_tally, a step with a cell scaled into its steps), in place of the pass of its own
    // that follows the terms.
    const mvFiniteVolume::VelocityBounds* bounds = nullptr;
    mvFiniteVolume::VelocityBoundTally* bound_tally = nullptr;
    // Given to the first term of the step where it takesClosing and nothing reads the cells
    // between the balance and it: the pass over the cells after the balance (closeCells, without
    // the velocity bounds), which it applies to each cell of wet_parts before its own step of the
    // cell, in place of that pass.
    const mvSourceSteps::CellClosing* closing = nullptr;
  };

  // Whether its step can take the velocity bounds (Step::bounds) in its pass over the cells.
  virtual bool takesVelocityBounds() const { return false; }
  // Whether its step can take the closing of the cells (Step::closing) into its pass.
  virtual bool takesClosing() const { return false; }

  virtual ~mvSourceTerm() = default;

  // Where its checks and its log table come among the terms' (the order the set-up has always
  // told them in): terms of a rank below `ranked_with_friction` with the friction, before the
  // model's own checks and the momentum diffusion's log line, the others after.
  static constexpr int ranked_with_friction = 25;
  virtual int rank() const = 0;
  // Whether its maps are read with the friction map, before the model's maps that follow it;
  // the others are read after them, in the order of the list.
  virtual bool readsWithFriction() const { return false; }

  // Set-up: its maps (and stations), what a continued run carries into it, its checks, its log
  // table in log\.
  virtual void readMaps(const Model&) {}
  virtual void carryIntoHotStart(const Model&) {}
  virtual void check(const Model&) const {}
  virtual void writeLogTable(const Model&) const {}

  // The step: the term acts on the cells over [t, t + dt]. A term that changes the water goes
  // through mvSourceSteps::changeWater (a loss by the drying rule) and, where the step tallies,
  // sets `volume` (its kernel with an mvSourceSteps::CellVolume); a term that changes only the discharges leaves it 0.
  virtual void apply(const Model& model, const Step& step) = 0;
  // Water (m3) the term added (> 0) or took (< 0) over the last tallied step.
  double volume = 0.0;

  // The water the step let in by the term, for the share of the clipping warning, added into
  // `let_in` (rain: what fell).
  virtual void tallyLetIn(const Model&, double /*dt*/, double& /*let_in*/) {}

 protected:
  // Runs `kernel(tally)` with the tally the step asks for: none (a run: the kernel adds no work
  // per cell), or the water of the cells' changes of depth summed into `volume`.
  template <class Kernel>
  void withTally(const Model& m, const Step& s, Kernel&& kernel) {
    if (!s.tally) {
      kernel(mvSourceSteps::NoVolume{});
      return;
    }
    volume = 0.0;
    kernel(mvSourceSteps::CellVolume{m.mesh.cell_area.data(), m.cellPorosity(), &volume});
  }
};

// The shared checks and readers of the terms' maps, with the texts they have always printed.
namespace mvSourceTermMaps {

// A parameter map of the input folder with `n` parameters per cell.
void read(const mvSourceTerm::Model& m, const std::string& file, std::uint64_t n,
          std::vector<std::vector<double>>& values, mvIO::MapColumns columns = mvIO::MapColumns::byPosition);
// A map of another size than the mesh stops the run.
void sizeCheck(const char* text, std::uint64_t size, std::uint64_t cell_nb, const mvSourceLoc& loc_consistency);
// A line for each negative value.
void negativeLines(const char* text, const std::vector<double>& v);
// Stations: no code 0 and times that never go back.
void stationChecks(const char* what, const std::vector<std::uint64_t>& codes, const std::vector<double>& times,
                   const mvSourceTerm::Model& m, const std::string& file);
// A log table of one value per cell: the cell index and centre, then the columns added by `add`.
void writeCellTable(const mvSourceTerm::Model& m, const std::string& file,
                    const std::function<void(std::vector<std::string>&, std::vector<std::vector<std::string>>&)>& add);

}  // namespace mvSourceTermMaps

#endif
