#ifndef MV_IO_BINARY_RESULT_H
#define MV_IO_BINARY_RESULT_H

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

class mvBinaryReader;

// Reader of the binary result file written by mvIO::initBinFileMapDecimal and
// mvIO::fillBinFileMapDecimal: the cells of its geometry section (centre and bottom level),
// its variable header, then the result records one by one, each handed out in place in runs
// of whole cells, so that no count read from the file can make it read or allocate past the
// file's end and no record is copied.
class mvBinaryResultReader {
 public:
  mvBinaryResultReader();
  ~mvBinaryResultReader();

  // False when the file cannot be opened.
  bool open(const std::string& path);
  // Reads the geometry section and the variable header: the cells' centres and bottom levels,
  // and the variable names after the first (the bottom elevation). False when the file is
  // shorter than its own counts say; fault() then names the part.
  bool readHeader(std::vector<double>& cell_x, std::vector<double>& cell_y, std::vector<double>& cell_zb,
                  std::vector<std::string>& names);
  const char* fault() const { return what; }

  double getT0() const { return t_0; }
  double getTMax() const { return t_max; }
  double getDtMap() const { return dt_map; }
  // Values per cell in a record, the bottom elevation first, and bytes per record.
  std::uint64_t valuesPerCell() const { return per_cell; }
  std::uint64_t recordBytes() const { return record_bytes; }
  // Bytes of the file after what has been read.
  std::uint64_t left() const;

  // Reads the time of the next record; false when the file ends first (fault() "result record").
  // The caller checks left() against recordBytes() beforehand to tell a cut record.
  bool beginRecord(double& time);
  // The next cells of the record in place: `count` cells from `first` on, valuesPerCell()
  // doubles each; null when the file ends first. Called until every cell has come.
  const double* nextCells(std::uint64_t& first, std::uint64_t& count);

 private:
  std::ifstream in;
  std::unique_ptr<mvBinaryReader> reader;
  const char* what = "";
  std::uint64_t cells = 0;
  std::uint64_t per_cell = 0;
  std::uint64_t record_bytes = 0;
  std::uint64_t done = 0;  // cells of the current record handed out
  double t_0 = 0.0, t_max = 0.0, dt_map = 0.0;
};

#endif
