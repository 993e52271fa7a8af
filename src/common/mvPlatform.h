#ifndef MV_PLATFORM_H
#define MV_PLATFORM_H

// The one place that knows the operating system. The rest of the code builds and shows
// paths with the backslash as separator; every file-system call goes through here, where
// such a path is mapped onto the real file system.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace mvPlatform {

// A stored path ("C:\sim\input\input.solv", "/tmp/sim\log\x") as the file system wants it.
std::string nativePath(const std::string& path);

// Open a file stream on a stored path. `binary` selects binary mode; for output `append` keeps
// what the file holds. The stream's state tells whether it opened.
void openIn(std::ifstream& in, const std::string& path, bool binary = false);
void openOut(std::ofstream& out, const std::string& path, bool binary = false, bool append = false);

// Non-throwing file-system operations on stored paths. The bool ones return true on success.
bool exists(const std::string& path);
bool isDirectory(const std::string& path);
bool isRegularFile(const std::string& path);
bool createDirectory(const std::string& path);         // one level; true when it exists afterwards
bool removeFile(const std::string& path);              // true when nothing is left at the path
bool removeAll(const std::string& path);               // a directory with its content; true when gone
bool renameFile(const std::string& from, const std::string& to);  // replaces `to`
// Size in bytes, or -1 when the file cannot be examined.
std::int64_t fileSize(const std::string& path);
// Names (not paths) of the entries of a directory, sorted by name; false when it cannot be listed.
bool listDirectory(const std::string& path, std::vector<std::string>& names);

// The dialogs of the error mode of another platform have no counterpart here.
void setErrorMode();

// Process CPU time in the 1000 ticks per second that the timing reports assume.
long processClock();
constexpr long clocksPerSecond = 1000;

// ---- Memory for large meshes (mvPlatformMemory.cpp) ----
// A mesh is millions of small heap objects. Where the system backs memory with small pages,
// first touches dominate building it; this asks for large pages on the heap the mesh is about
// to fill. Safe to call more than once; changes nothing a program computes.
void prepareLargeHeap();

}  // namespace mvPlatform

#endif
