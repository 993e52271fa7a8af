#ifndef MV_DDP_POROSITY_MAP_H
#define MV_DDP_POROSITY_MAP_H

// Reader of the depth-dependent porosity maps: the parameter-map header, then one porosity
// law per element (type, count, values).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "murvSolver/models/ddp/mvDdpLevels.h"

namespace mvDdpMap {

// Takes the law of one element (type, count, values), element after element.
using LawSink = std::function<void(const double* law, std::uint64_t size)>;

// Reads the map at `path` for n elements: `names` the tokens of line 3, and each element's law
// handed to `each` as it is read (a uniform map's law n times), so that no map is held whole.
// False when read; true when refused with an error line (the file cannot be opened, a bad
// header, too few laws); a malformed law line stops the program naming the file and the line.
bool readPorosityFile(const std::string& path, std::uint64_t n, std::vector<std::string>& names, const LawSink& each);
// The same, every law kept in `laws`.
bool readPorosityFile(const std::string& path, std::uint64_t n, std::vector<std::string>& names,
                      mvDdpLevels::Laws& laws);

// Token count of a law line of the given type, or an error naming the line and a fatal stop.
std::uint64_t porosityLineSize(std::uint64_t line_number, double law_type, const std::vector<std::string>& tokens);
// Whether the token count does not fit the type, after the error lines naming the line; the
// reader then stops with the file and the line's text.
bool lawLineFault(std::uint64_t line_number, double law_type, const std::vector<std::string>& tokens);

}  // namespace mvDdpMap

#endif
