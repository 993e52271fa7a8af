#ifndef MV_EDGE_INTERN_H
#define MV_EDGE_INTERN_H

#include <cstdint>
#include <vector>

class mvCell;
class mvNode;

// A side shared by two cells. Its unit normal points from the left (first) cell to the right one.
class mvEdgeIntern {
 public:
  mvEdgeIntern() = default;
  mvEdgeIntern(std::uint64_t idx, std::vector<mvNode*> nodes, std::vector<mvCell*> cells);

  // Stores verbatim; the cells are left as they are.
  void setProperties(std::uint64_t idx, mvNode* node0, mvNode* node1, double xm, double ym, double zm, double dnorm,
                     double length, double norm_x, double norm_y);
  void setCells(const std::vector<mvCell*>& list) { cells = list; }

  int computeCoord();
  int computeLength();
  int computeNormal();
  int correctOrientation();
  int computeDNorm();

  std::uint64_t getIdx() const { return idx; }
  std::vector<mvCell*>& getCells() { return cells; }
  const std::vector<mvCell*>& getCells() const { return cells; }
  mvCell* getCelL() const { return cells[0]; }
  mvCell* getCelR() const { return cells[1]; }
  double getXM() const { return xm; }
  double getYM() const { return ym; }
  double getZM() const { return zm; }
  double getLength() const { return length; }
  double getNormX() const { return norm_x; }
  double getNormY() const { return norm_y; }
  double getDnorm() const { return dnorm; }
  std::vector<mvNode*>& getNodes() { return nodes; }
  const std::vector<mvNode*>& getNodes() const { return nodes; }

 private:
  double dnorm = 0.0;
  double length = 0.0;
  double norm_x = 0.0;
  double norm_y = 0.0;
  double xm = 0.0;
  double ym = 0.0;
  double zm = 0.0;
  std::vector<mvCell*> cells;
  std::uint64_t idx = 0;
  std::vector<mvNode*> nodes;
};

#endif
