/*
 * Builds the flow-model rows once, each at the index of its id, and answers every lookup from that
 * single table: by id, by exact name, sorted by name, or by a result column a model owns. The
 * table is a function-local static, so pointers handed out by find, byName and ownerOfColumn stay
 * valid for the rest of the run. The num_scheme schemes are a second fixed list with their own
 * name lookup.
 */
#include "common/mvModels.h"

#include <algorithm>
#include <cstring>

#include "common/mvResultNames.h"

namespace {

constexpr const char* ref_swes =
    "de Saint-Venant, A.J.C. (1871). Theorie du mouvement non permanent des eaux, avec application aux crues "
    "des rivieres et a l'introduction des marees dans leurs lits. Comptes Rendus de l'Academie des Sciences "
    "73, 147-154 and 237-240.";
constexpr const char* ref_integral_porosity =
    "Sanders, B.F., Schubert, J.E., Gallegos, H.A. (2008). Integral formulation of shallow-water equations "
    "with anisotropic porosity for urban flood modeling. Journal of Hydrology 362(1-2), 19-38. "
    "https://doi.org/10.1016/j.jhydrol.2008.08.009";
constexpr const char* ref_dip =
    "Guinot, V., Sanders, B.F., Schubert, J.E. (2017). Dual integral porosity shallow water model for urban "
    "flood modelling. Advances in Water Resources 103, 16-31. https://doi.org/10.1016/j.advwatres.2017.02.009";
constexpr const char* ref_liswes =
    "Bates, P.D., Horritt, M.S., Fewtrell, T.J. (2010). A simple inertial formulation of the shallow water "
    "equations for efficient two-dimensional flood inundation modelling. Journal of Hydrology 387(1-2), "
    "33-45. https://doi.org/10.1016/j.jhydrol.2010.03.027";
constexpr const char* ref_sp =
    "Guinot, V., Soares-Frazao, S. (2006). Flux and source term discretization in two-dimensional shallow "
    "water models with porosity on unstructured grids. International Journal for Numerical Methods in "
    "Fluids 50(3), 309-345. https://doi.org/10.1002/fld.1059";

// Order of the ddp columns: the storage columns, then the porosity-weighted binary columns, then
// the discharge norm and its binary counterpart.
std::vector<std::string> ddpColumns() {
  namespace N = mvResultNames;
  std::vector<std::string> c = N::ddp_storage;
  c.insert(c.end(), N::ddp_binary_porosity_weighted.begin(), N::ddp_binary_porosity_weighted.end());
  c.push_back(N::ddp_discharge_norm);
  c.push_back(N::ddp_binary_discharge_norm);
  return c;
}

// Each row at the place of its id; what a row does not set keeps the defaults of mvModelRow.
std::vector<mvModelRow> makeRows() {
  // Sized to every id first, so add writes each row by index and the table order follows the enum
  // whatever order the rows are added in.
  std::vector<mvModelRow> t(mvModels::count);
  // Returns the slot by reference so the caller can set the remaining fields; the reference holds
  // because t is never resized after its construction.
  auto add = [&t](mvModelId id, const char* name, const char* description) -> mvModelRow& {
    mvModelRow& r = t[static_cast<std::size_t>(id)];
    r.id = id;
    r.name = name;
    r.description = description;
    return r;
  };

  mvModelRow& swes = add(mvModelId::swes, "swes", "classical shallow water model");
  swes.references = {{"SWEs model: ", ref_swes}};
  swes.hot_start = true;

  mvModelRow& liswes = add(mvModelId::liswes, "liswes", "local inertial shallow water model");
  liswes.references = {{"LISWEs model: ", ref_liswes}};

  mvModelRow& sp = add(mvModelId::sp, "sp", "single porosity model");
  sp.references = {{"SP model: ", ref_sp}};
  sp.own_columns = mvResultNames::porosity_weighted;
  sp.porosity_maps = mvPorosityMaps::sp;
  sp.tag = "SP";
  sp.mapper_description = "Single Porosity model";

  mvModelRow& dip = add(mvModelId::dip, "dip", "dual Integral Porosity model");
  dip.references = {{"Integral porosity concept: ", ref_integral_porosity}, {"DIP model: ", ref_dip}};
  dip.own_columns = mvResultNames::porosity_weighted;
  dip.porosity_maps = mvPorosityMaps::dip;
  dip.tag = "DIP";
  dip.mapper_description = "Dual Integral Porosity model";

  // no publication of its own in the reference list; first order only
  mvModelRow& ddp = add(mvModelId::ddp, "ddp", "depth-dependent porosity model");
  // Godunov only, replacing the default mask of both schemes; with boundary_series false the
  // solver layer writes no boundary-flux or discharge-section series for this model.
  ddp.schemes = scheme_godunov;
  ddp.boundary_series = false;
  ddp.own_columns = ddpColumns();
  ddp.porosity_maps = mvPorosityMaps::ddp;
  ddp.tag = "DDP";
  // KEEP: "Dependant", as the mapper's console prints it
  ddp.mapper_description = "Depth Dependant Porosity model";
  return t;
}

}  // namespace

namespace mvModels {

const std::vector<mvModelRow>& rows() {
  // Built on the first call and shared by every later one; C++ makes this first construction
  // happen once even with concurrent callers.
  static const std::vector<mvModelRow> table = makeRows();
  return table;
}

// No range check: id must be a model id, never mvModelId::count, which would index past the table.
const mvModelRow& row(mvModelId id) { return rows()[static_cast<std::size_t>(id)]; }

const mvModelRow* find(const std::string& name) {
  for (const mvModelRow& r : rows())
    if (name == r.name) return &r;
  return nullptr;
}

std::vector<const mvModelRow*> byName() {
  std::vector<const mvModelRow*> sorted;
  for (const mvModelRow& r : rows()) sorted.push_back(&r);
  // Byte-wise order: with the five names this gives ddp, dip, liswes, sp, swes.
  std::sort(sorted.begin(), sorted.end(),
            [](const mvModelRow* a, const mvModelRow* b) { return std::strcmp(a->name, b->name) < 0; });
  return sorted;
}

std::string paddedName(const mvModelRow& row) {
  std::size_t width = 0;
  // Width is recomputed over all rows on each call: the longest name, "liswes", is 6 characters,
  // so "sp" becomes "sp" plus four blanks.
  for (const mvModelRow& r : rows()) width = std::max(width, std::strlen(r.name));
  std::string name = row.name;
  name.resize(width, ' ');
  return name;
}

// The first row in id order wins: sp and dip both own the porosity-weighted columns, so such a
// column is reported as sp's.
const mvModelRow* ownerOfColumn(const std::string& column) {
  for (const mvModelRow& r : rows())
    if (std::find(r.own_columns.begin(), r.own_columns.end(), column) != r.own_columns.end()) return &r;
  return nullptr;
}

const std::vector<mvScheme>& schemes() {
  // Built once on the first call; the list order is the order of num_scheme's allowed values.
  static const std::vector<mvScheme> list = {
      {scheme_godunov, "godunov", "Godunov scheme"},
      // KEEP: the two blanks after "MUSCL", as the console prints the line
      {scheme_muscl_evr, "muscl_evr", "MUSCL  eigenvector-based linear reconstruction scheme"},
  };
  return list;
}

const mvScheme* findScheme(const std::string& name) {
  for (const mvScheme& s : schemes())
    if (name == s.name) return &s;
  return nullptr;
}

}  // namespace mvModels
