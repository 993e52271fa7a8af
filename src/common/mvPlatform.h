#ifndef MV_PLATFORM_H
#define MV_PLATFORM_H

// The one place that knows the operating system. The rest of the code builds and shows
// paths with the backslash as separator; every file-system call goes through here, where
// such a path is mapped onto the real file system.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace mvPlatform {

// A stored path ("C:\sim\input\input.solv", "/tmp/sim\log\x") as the file system wants it.
std::string nativePath(const std::string& path);

// The leading part of a path given by the system (a command-line argument), up to a separator or
// its end, that exists under a name holding a backslash, taken as the system names it; empty
// when there is none. nativePath would read that backslash as a separator: another path.
std::string backslashNamedPart(const std::string& path);

// Open a file stream on a stored path. `binary` selects binary mode; for output `append` keeps
// what the file holds, otherwise a link standing at the path is replaced by the new file. The stream's state tells
// whether it opened. Only a regular file is opened, or a link to one: a folder, a device or a
// fifo standing at the path is neither read nor written (nonRegularKind says which it is).
void openIn(std::ifstream& in, const std::string& path, bool binary = false);
void openOut(std::ofstream& out, const std::string& path, bool binary = false, bool append = false);
// What stands at a stored path (links followed) when it is something else than a regular file:
// "a folder", "a fifo (named pipe)", "a device", ...; null when nothing or a regular file does.
const char* nonRegularKind(const std::string& path);

// ---- Files written whole under a temporary name (every writer of a file a later program reads) ----
// The temporary name of a file: the path followed by ".tmp".
std::string tempPath(const std::string& path);
// Opens the temporary of `path` for writing. Whatever stands at the temporary name (a file
// left by a killed run, a link planted there) is removed first and the file is then created
// exclusively, so a link is never written through. Nothing is opened when a folder or a
// device stands at `path` itself. The stream's state tells whether it opened.
void openTemp(std::ofstream& out, const std::string& path, bool binary = false);
// Closes the stream and, when every write and the close succeeded, renames the temporary onto
// `path`; otherwise removes the temporary and leaves `path` as it was. True on success.
bool commitTemp(std::ofstream& out, const std::string& path);
// The two halves of commitTemp, for files that must take their names together (all complete
// first, then renamed): closeTemp closes the stream and tells whether every write and the close
// succeeded; moveTemp renames the closed temporary onto `path`. Each removes the temporary when
// it fails.
bool closeTemp(std::ofstream& out, const std::string& path);
bool moveTemp(const std::string& path);
// Closes the stream and removes the temporary of `path` (a writer that gives up).
void discardTemp(std::ofstream& out, const std::string& path);
// Removes every temporary opened and neither renamed nor removed yet: what a program stopped in
// the middle of its writers (a shortage of memory) would leave beside the files it was writing.
void removeUnfinishedTemps();
// Whether a file written under a temporary name may take `path`: nothing, a regular file or a
// link stands there, not a folder or a device.
bool replaceable(const std::string& path);

// ---- Test seam: files opened for output ----
// Called with every stream opened for output (openOut, openTemp) and the file-system path it was
// opened on; the programs install none. Tests install one that puts its own buffer in front of
// the file (a disk that fills up); a stream opened again writes to its own file first.
using OutputHook = void (*)(std::ofstream& out, const std::string& native_path);
void setOutputHook(OutputHook hook);

// ---- Test seam: the steps that change the file system ----
// Called before every operation of this unit that changes what the file system holds (a file
// opened for writing, closed after writing, renamed, removed or cut; a folder made or removed),
// with the operation's name and the file-system path; the programs install none. Tests install
// one that ends the process at a chosen step, as a kill there would.
using StepHook = void (*)(const char* operation, const std::string& native_path);
void setStepHook(StepHook hook);

// What the line reader knows of an input stream: the path it was opened on (empty for a
// stream not opened through openIn) and how many lines it has taken from it. openIn starts a
// fresh entry; a few recent streams are remembered.
struct InputSource {
  const void* stream = nullptr;
  std::string path;
  std::uint64_t lines = 0;
};
InputSource* findInputSource(const std::istream& in);
InputSource& addInputSource(const std::istream& in, const std::string& path, std::uint64_t lines);

// Non-throwing file-system operations on stored paths. The bool ones return true on success;
// after a failure, failureCause() gives the system's text for its cause.
bool exists(const std::string& path);
bool isDirectory(const std::string& path);
// Whether a link stands at the path itself (a trailing separator is not followed).
bool isLink(const std::string& path);
bool createDirectory(const std::string& path);                    // one level; true when it exists afterwards
bool removeFile(const std::string& path);                         // true when nothing is left at the path
bool removeAll(const std::string& path);                          // a directory with its content; true when gone
bool renameFile(const std::string& from, const std::string& to);  // replaces `to`
// Whether a regular file stands at the path itself (not a link, a folder or a device).
bool isRegularFile(const std::string& path);
// A regular file kept in place and changed: cut to its first `size` bytes (never lengthened), or
// `n` bytes written over its content from `offset` on. True when the change reached the file.
bool truncateFile(const std::string& path, std::uint64_t size);
bool overwriteBytes(const std::string& path, std::uint64_t offset, const void* data, std::size_t n);
// What identifies the content of a file without reading it: device, file number, size and
// modification time to the nanosecond; empty when the file cannot be examined. A file written
// anew (in place or renamed onto the name) gets another identity.
std::string fileIdentity(const std::string& path);
// Size in bytes, or -1 when the file cannot be examined.
std::int64_t fileSize(const std::string& path);
// The system's text for the cause of the last failed operation ("No space left on device"): what
// errno holds, which the operations of this unit keep from their failure on.
std::string failureCause();
// Every operation of this unit on a file that fails keeps the file's name and the system's cause
// ("Read-only file system", "Too many open files"), and the next error line that names the file
// ends with it (mvMessage, takeFailureCause): "Can't remove file <path>: Read-only file system".
// A caller that says the cause itself (failureCause) takes it. A writer whose stream failed
// notes it here, errno still holding the write's cause.
void noteFailure(const std::string& path);
// The cause kept for a line that names the failed file, given once; empty otherwise.
std::string takeFailureCause(const std::string& line);
// The longest file name (one path component, in bytes) and the longest path the file system
// holding `folder` takes; the common limits (255 and 4096) when it cannot tell.
std::uint64_t longestFileName(const std::string& folder);
std::uint64_t longestPath(const std::string& folder);
// Names (not paths) of the entries of a directory, sorted by name; false when it cannot be listed.
bool listDirectory(const std::string& path, std::vector<std::string>& names);

// ---- Programs holding a study folder ----
// Every program holds its simulation folder while it runs through one lock file, in which each
// program has its place (0 .. folder_places - 1): a byte that it holds with a record lock of the
// system for the life of the process (the kernel lets it go when the process ends, killed or
// not), and a line of the file where it writes its process id and name. A program that starts
// holds its place first, then looks at the places of the programs whose files meet its own
// (`meets`, one bit per place): one held there, or its own place held by another process, refuses
// it. A line left by a program that did not end (killed) is cleared by the next holder, or, for
// the places of `keep`, kept for the next run of its own program, which is told (takenOver). The
// last holder to let the file go removes it, unless such a kept line stands in it. A file of an
// older form, the process id alone, is place 0's.
constexpr int folder_places = 8;
struct RunLock {
  enum Result { taken, takenOver, held, failed };
  Result result = failed;
  long holder = 0;  // held: the process holding it; takenOver: the process that left its line (0 unknown)
  int place = -1;   // held: the place that is held
};
RunLock takeRunLock(const std::string& path, int place, const std::string& program, unsigned meets, unsigned keep);
// Lets the lock file of this process go (its line cleared, the file removed when no other holds
// it); also run at exit, the fatal stop included.
void releaseRunLock();

// The dialogs of the error mode of another platform have no counterpart here; what stands for it:
// a file-size limit fails the write that passes it (errno EFBIG) instead of killing the process.
void setErrorMode();

// Process CPU time in the 1000 ticks per second that the timing reports assume. Each reading is
// a system call (microseconds in a virtual machine): read it per run, not per step.
long processClock();
constexpr long clocksPerSecond = 1000;
// A monotonic wall clock in nanoseconds, read without a system call: what times the parts of a
// step and paces buffered output.
std::int64_t steadyNanoseconds();

// Whether standard output is a terminal (not a file or a pipe), and its width in columns (80
// when it cannot be told).
bool standardOutputIsTerminal();
int standardOutputColumns();
// Whether the messages on the console error stream may carry colour sequences: only when that
// stream is a terminal (a file or a pipe would keep the escape bytes), NO_COLOR is not set
// to a non-empty value (the common convention for turning colour off) and TERM is not "dumb".
bool consoleColours();

// ---- Memory for large meshes (mvPlatformMemory.cpp) ----
// A mesh is millions of small heap objects. Where the system backs memory with small pages,
// first touches dominate building it; this asks for large pages on the heap the mesh is about
// to fill. Safe to call more than once; changes nothing a program computes.
void prepareLargeHeap();
// Room for a large array that a program fills whole at once (the mesh's blocks of elements and
// links): a block of a large page or more is mapped apart from the heap on a large-page border,
// advised for large pages, and, when the caller fills it whole, its pages are made present in
// one call rather than one fault each, so that filling it costs about the same with small pages
// as with large ones. A smaller block comes from the heap. Null when no memory is left; give the
// same size back to release.
void* reserveLargeBlock(std::size_t bytes, bool filled_whole = true);
void releaseLargeBlock(void* block, std::size_t bytes);

// ---- A shortage of memory (mvPlatformMemory.cpp) ----
// Every request for memory that the system refuses ends here: its size is kept for the report
// (refusedRequest) and std::bad_alloc is thrown, which the program frame reports. Where nothing
// catches it (the program's start, before its frame) or the exception itself finds no memory,
// the shortage is said on the error stream, without asking for memory, and the program ends with
// exit code 1.
[[noreturn]] void refuseMemory(std::size_t bytes);
// Asks the system for `bytes` of address space and gives them back at once, touching none of
// it: where the system refuses them, the request is refused as refuseMemory does. For a program
// about to change files that a shortage later on would leave half written: the memory it will
// take and give back from then on is known to be there.
void askRoom(std::size_t bytes);
// The step the program is in, for the report of a shortage ("building the mesh").
void setMemoryPhase(const char* phase);
const char* memoryPhase();
// The size of the last refused request in bytes; 0 when none was refused or its size is unknown.
std::size_t refusedRequest();
// The address space held when that request was refused (taken before anything is freed), or the
// one held now when no request was refused; 0 when it cannot be told.
std::uint64_t addressSpaceHeldAtRefusal();
// The address space the process holds now, and the limit set on it (ulimit -v, RLIMIT_AS), in
// bytes; 0 when it cannot be told or no limit is set.
std::uint64_t addressSpaceInUse();
std::uint64_t addressSpaceLimit();
// A little memory set aside at the start of a program and given back when a request is refused,
// so that the report of the shortage finds the little it needs.
void setAsideReserve();
void releaseReserve();

}  // namespace mvPlatform

#endif
