#ifndef MV_DDP_POROSITY_MAP_H
#define MV_DDP_POROSITY_MAP_H

// Reader of the depth-dependent porosity maps: the parameter-map header, then one porosity
// law per element (type, count, values).

#include <cstdint>
#include <string>
#include <vector>

#include "murvSolver/models/ddp/mvDdpLevels.h"

namespace mvDdpMap {

// Reads the map at `path` for n elements into `names` (the tokens of line 3) and `laws` (one
// law per element). False when read; true when refused with an error line (the file cannot be
// opened, a bad header, too few laws); a malformed law line stops the program naming the file
// and the line.
bool readPorosityFile(const std::string& path, std::uint64_t n, std::vector<std::string>& names,
                      mvDdpLevels::Laws& laws);

// Token count of a law line of the given type, or an error naming the line and a fatal stop.
std::uint64_t porosityLineSize(std::uint64_t line_number, double law_type, const std::vector<std::string>& tokens);
// Whether the token count does not fit the type, after the error lines naming the line; the
// reader then stops with the file and the line's text.
bool lawLineFault(std::uint64_t line_number, double law_type, const std::vector<std::string>& tokens);

}  // namespace mvDdpMap

#endif
