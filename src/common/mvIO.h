#ifndef MV_IO_H
#define MV_IO_H

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "common/mvMessage.h"

// A program's access to its simulation folder: full paths, folder preparation, the line
// tools of every reader, and the readers and writers of the shared file kinds.
class mvIO {
 public:
  explicit mvIO(const std::string& folder);
  ~mvIO() = default;

  const std::string& getFolder() const { return folder; }
  std::string absolutePath(const std::string& name) const { return folder + name; }

  void createEmptyFolders(const std::string& logFile);
  void createEmptyLogFolder(const std::string& logFile);
  void createEmptyOutputFolder(bool wipe);
  // output\ that is a link to a folder elsewhere: refused (the solver would remove or move files
  // there), with the stop at `loc`.
  void refuseLinkedOutputFolder(const mvSourceLoc& loc) const;

  // One line without its line end; an empty text at end of file.
  static std::string readLine(std::ifstream& in);
  // Reads the next line into `line`; false at end of file when nothing is left, so that a
  // last line without a line end is read like the others. A line ends at a line feed, a
  // carriage return and line feed, or a lone carriage return; a UTF-8 byte-order mark opening
  // the file is dropped; a line longer than line_max_bytes stops the program with the file
  // and the line number.
  static bool nextLine(std::ifstream& in, std::string& line);
  static constexpr std::size_t line_max_bytes = std::size_t(64) << 20;
  // Maximal runs of letters, digits and "-_.+".
  static std::vector<std::string> stringSplit(const std::string& text);
  static void stringSplit(const std::string& text, std::vector<std::string>& tokens);
  [[noreturn]] static void errorReadingLine(std::ifstream& in, const std::string& fileName, const std::string& lineText,
                                            int lineNumber, int callerLine, const std::string& callerFunction,
                                            const std::string& callerFile);
  // After a file (a full path) could not be opened: when something else than a regular file
  // stands at its name (a fifo, a folder, a device), an error line that says so.
  static void reportNotAFile(const std::string& path);
  // Writes the text and flushes; 1 when the stream failed.
  static int writeTxtLine(std::ofstream& out, std::string text);

  // ---- Shared file kinds: result names, result maps, parameter maps, time series ----
  // Full path of a result map: folder + root (held by fileName on entry) + time stamp
  // [+ label] + ".txt".
  void computeFileNameFromTime(const double& t, std::string& fileName) const;
  void computeFileNameFromTime(const double& t, std::string label, std::string& fileName) const;
  // Time encoded in a bare result map name ("ResultHydro_p..." or "ResultTime_p...").
  static double timeFromFileName(std::string name);
  // Whether a bare name has the form of a result map the solver writes: `root` (a bare root,
  // "ResultHydro_p" or "ResultTime_p"), a complete time stamp, for "ResultTime_p" a label, and
  // ".txt". Temporaries (".txt.tmp") and copies (".txt.bak", "... copy.txt") are not maps.
  static bool isResultMapName(const std::string& name, const std::string& root);

  // Text result map: padded header, values in scientific notation with n decimals.
  static int createTxtFileMapDecimal(const std::string& fileName, const std::vector<std::string>& names,
                                     const std::vector<std::vector<double>>& columns, std::uint64_t n);
  // Whether the file is a text map of these names and rows whose first `state_columns` columns
  // hold these values (as createTxtFileMapDecimal writes them, or texts of the same values); the
  // columns after them, derived from those, are only required to be there, since a value
  // derived from a state read back from its text may differ in its last digit. False when the
  // file cannot be read.
  static bool sameStateTxtFileMapDecimal(const std::string& fileName, const std::vector<std::string>& names,
                                         const std::vector<std::vector<double>>& columns, std::uint64_t n,
                                         std::size_t state_columns);
  // Tab-separated table of texts (log tables).
  static int createFileMapString(const std::string& fileName, const std::vector<std::string>& names,
                                 const std::vector<std::vector<std::string>>& columns);
  // Hot-start map: 7 named columns of cellCount values.
  static int readHotstartMapDataFile(const std::string& fileName, std::uint64_t cellCount,
                                     std::vector<std::string>& names, std::vector<std::vector<double>>& values);

  // The geometry file the mesh was built from: its identity when it was read, so that the
  // copy of its geometry section into the binary result file is known to come from the same
  // file (the converter may have been run again in between).
  static void noteGeometryRead(const std::string& geometryFile);
  // Binary result file: geometry section, variable header, then one record per stored time.
  static int initBinFileMapDecimal(const std::string& resultFile, const std::string& geometryFile,
                                   const std::vector<std::string>& names, double t_0, double t_max, double dt_map);
  // The memory that the creation of the result files (the binary file's geometry section
  // copied from `geometryFile`, a hot start's check of the files it continues) or the store of
  // a map whose columns take `map_bytes` take at most, given back after, by the files written.
  static std::uint64_t resultFilesRoom(const std::string& geometryFile, std::uint64_t map_bytes, bool binary,
                                       bool text);
  static int fillBinFileMapDecimal(const std::string& resultFile, double t,
                                   const std::vector<std::vector<double>>& columns);
  // A hot start's binary result file: the earlier run's file, when it holds this mesh and these
  // variables, keeps its records stored before t_0 and loses the later ones; its header takes
  // t_max and dt_map (and t_0 when no record is kept), so that the run's records follow. When it
  // cannot be continued, nothing is changed and `why` says what stands in the way.
  struct BinContinuation {
    bool continued = false;     // examined: it can be continued
    std::uint64_t kept = 0;     // records before t_0
    std::uint64_t dropped = 0;  // records from t_0 on
    const char* why = "";
    std::uint64_t header_bytes = 0;  // geometry section and variable header, time frame included
    std::uint64_t kept_bytes = 0;    // the header and the records kept
    std::uint64_t size = 0;          // of the earlier file
    double earlier_t_0 = 0.0;        // of its time frame
  };
  // Only reads: whether the file can be continued, and where its records from t_0 on begin.
  static BinContinuation examineBinFileMapDecimal(const std::string& resultFile, const std::string& geometryFile,
                                                  const std::vector<std::string>& names, double t_0);
  // Whether the records of a file examined as continuable from t_0 on are all of time t_0 and
  // hold, in the values of their first `state_columns` columns from the third, the state of the
  // map `columns` (x, y, then the columns each record holds) to n decimals, as a text map of it
  // would (sameStateTxtFileMapDecimal).
  static bool sameStateBinRecordsMapDecimal(const std::string& resultFile, const BinContinuation& c, double t_0,
                                            const std::vector<std::vector<double>>& columns, std::uint64_t n,
                                            std::size_t state_columns);
  // Cuts a file examined as continuable to its kept records and writes the run's time frame.
  static void cutBinFileMapDecimal(const std::string& resultFile, const BinContinuation& c, double t_0, double t_max,
                                   double dt_map);
  static BinContinuation continueBinFileMapDecimal(const std::string& resultFile, const std::string& geometryFile,
                                                   const std::vector<std::string>& names, double t_0, double t_max,
                                                   double dt_map);

  // The error line of a binary result record (counted from 1) whose time is no number or goes
  // back from the time `previous` of the record before it: a damaged file.
  static void reportRecordTime(std::uint64_t record, double t, double previous);

  // Parameter map: nParams names and nParams columns of nElements values.
  // The line of a parameter map (a full path) that holds the value of `element`: line 4 of a
  // uniform map, line 6 + element of a map of one line per element. For messages about a value
  // refused after the map was read.
  static std::uint64_t parameterMapLine(const std::string& fileName, std::uint64_t element);
  // The maps whose columns have names a header may give (line 3). Columns are read by position;
  // a header that gives a column's name at another column's place (`alpha n_1 n_2` for
  // `n_1 n_2 alpha`) would have them read as other quantities, and is refused. Names that are
  // none of the known ones are read by position, as before.
  enum class MapColumns {
    byPosition,
    frictionManning,
    frictionChezy,
    frictionStrickler,
    singularHeadLoss,
    scs,
    momentumDissipation
  };
  static void readVectorParameterFile(const std::string& fileName, std::uint64_t nParams, std::uint64_t nElements,
                                      std::vector<std::string>& names, std::vector<std::vector<double>>& values,
                                      MapColumns columns = MapColumns::byPosition);
  // A map of one line per element (a full path), read up to its last element line `lastLine`:
  // only blank lines may follow. A further line of data makes it a map of more elements (of
  // another mesh): error lines name the file, both counts and the first such line, and the
  // result is true for the caller to stop. Reads the file to its end.
  static bool refuseExtraElementLines(std::ifstream& in, const std::string& fileName, std::uint64_t nElements,
                                      std::uint64_t lastLine);
  // For the report of a missing map (a full path or a name): the program that writes it and
  // from which file, or that it is written by hand; empty for a file that is no parameter map.
  static std::string mapWriter(const std::string& fileName);

  // Boundary time series (codes, type words, times, one value list per condition) and
  // rating-curve blocks (five texts each). The outputs are appended to; `lines`, when given,
  // receives the file's line of each time (blank lines counted), for the checks of the values.
  int readBoundaryTimeSeriesFile(const std::string& path, std::vector<std::int32_t>& codes,
                                 std::vector<std::string>& types, std::vector<double>& times,
                                 std::vector<std::vector<double>>& values,
                                 std::vector<std::uint64_t>* lines = nullptr) const;
  int readBoundaryRatingCurveFile(const std::string& path, std::vector<std::vector<std::string>>& blocks) const;

  // Station time series: one value (scalar) or two values (2d vector) per station and time.
  static int readTimeSeriesScalarFile(const std::string& path, std::vector<double>& times,
                                      std::vector<std::vector<double>>& values);
  static int readTimeSeries2dVectorFile(const std::string& path, std::vector<double>& times,
                                        std::vector<std::vector<double>>& first,
                                        std::vector<std::vector<double>>& second);
  // The line of a station series (a full path) that holds record `record` (counted from 0, as
  // the readers number the times): for messages about a record refused after the file was read.
  static std::uint64_t stationSeriesLine(const std::string& path, std::uint64_t record);
  // ---- end of shared file kinds ----

 private:
  std::string folder;
};

#endif
