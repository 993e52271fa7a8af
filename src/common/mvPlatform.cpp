#include "common/mvPlatform.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Binary files are written field by field in little-endian order by shifting bytes on a
// little-endian machine; refuse to build anywhere else rather than write foreign files.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "MURV needs a little-endian machine");

namespace {

mvPlatform::OutputHook output_hook = nullptr;
mvPlatform::StepHook step_hook = nullptr;
// A step that changes the file system, for the test seam.
inline void step(const char* operation, const std::string& native) {
  if (step_hook) step_hook(operation, native);
}

// The last failed operation on a file: the file's name (its last component) and the system's
// cause, until an error line that names the file takes it (takeFailureCause).
std::string failed_name;
std::string failed_cause;

// The last component of a stored path, without trailing separators.
std::string lastComponent(const std::string& path) {
  std::size_t end = path.size();
  while (end > 1 && (path[end - 1] == '\\' || path[end - 1] == '/')) --end;
  const std::size_t start = path.find_last_of("\\/", end - 1);
  return path.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

// The temporaries opened and not yet renamed or removed (a few at a time).
std::vector<std::string> unfinished_temps;

// A file opened after all: an earlier failure on it is no cause of what is said of it later.
void openedNow(const std::string& path) {
  if (!failed_name.empty() && lastComponent(path) == failed_name) failed_name.clear();
}

void forgetTemp(const std::string& temp) {
  const auto it = std::find(unfinished_temps.begin(), unfinished_temps.end(), temp);
  if (it != unfinished_temps.end()) unfinished_temps.erase(it);
}

// A stream opened again writes to its own file, whatever an output hook made of it before.
void ownBuffer(std::ofstream& out) { static_cast<std::ostream&>(out).rdbuf(out.rdbuf()); }

// Creates the file at `native` exclusively (fails on anything standing at the name, a link
// included) and opens the stream on the very file created, never on something put at the name
// in between.
void openExclusive(std::ofstream& out, const std::string& native, std::ios::openmode mode) {
  const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    out.setstate(std::ios::failbit);
    return;
  }
  // Through its descriptor: the stream gets the file this call created.
  out.open("/dev/fd/" + std::to_string(fd), mode);
  if (!out.is_open()) {
    // Without /dev/fd: opened by name without creating or cutting anything, and kept only when
    // the name still stands for the file created.
    out.clear();
    out.open(native, (mode & ~std::ios::trunc) | std::ios::in);
    struct stat created = {};
    struct stat named = {};
    if (out.is_open() &&
        (::fstat(fd, &created) != 0 || ::lstat(native.c_str(), &named) != 0 || !S_ISREG(named.st_mode) ||
         created.st_ino != named.st_ino || created.st_dev != named.st_dev)) {
      out.close();
      out.setstate(std::ios::failbit);
    }
  }
  ::close(fd);
}

// Opens `native` without waiting (an open of a fifo waits for its other end, for ever when
// none comes) and keeps the descriptor only when it is a regular file: -1 otherwise.
int openRegular(const std::string& native, int flags) {
  const int fd = ::open(native.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct stat st = {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Opens the stream on the regular file held by `fd` (through its descriptor, so that nothing put
// at the name meanwhile is opened instead), then closes `fd`. Without /dev/fd: by name, the file
// having been found regular.
template <class Stream>
void openOnRegular(Stream& stream, int fd, const std::string& native, std::ios::openmode mode) {
  stream.open("/dev/fd/" + std::to_string(fd), mode);
  if (!stream.is_open()) {
    stream.clear();
    stream.open(native, mode);
  }
  ::close(fd);
}

}  // namespace

namespace mvPlatform {

std::string nativePath(const std::string& path) {
  std::string native = path;
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}

std::string backslashNamedPart(const std::string& path) {
  for (std::size_t end = 1; end <= path.size(); ++end) {
    if (end < path.size() && path[end] != '/' && path[end] != '\\') continue;
    const std::string part = path.substr(0, end);
    if (part.find('\\') == std::string::npos) continue;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(fs::path(part), ec))) return part;
  }
  return std::string();
}

void openIn(std::ifstream& in, const std::string& path, bool binary) {
  std::ios::openmode mode = std::ios::in;
  if (binary) mode |= std::ios::binary;
  // Only a regular file (or a link to one) is read: a folder would open as an empty stream, a
  // device (a link to /dev/zero or /dev/urandom) would never end, and a fifo would hold the
  // program at the open for ever. Nothing else is even opened, so that no device is woken.
  const std::string native = nativePath(path);
  const bool regular = nonRegularKind(path) == nullptr;
  const int fd = regular ? openRegular(native, O_RDONLY) : -1;
  if (fd < 0) in.setstate(std::ios::failbit);
  else
    openOnRegular(in, fd, native, mode);
  // What stands there instead of a regular file is named by its own line (mvIO::reportNotAFile).
  if (!in.is_open() && regular) noteFailure(path);
  if (in.is_open()) openedNow(path);
  addInputSource(in, path, 0);
}

const char* nonRegularKind(const std::string& path) {
  std::error_code ec;
  const fs::file_status st = fs::status(fs::path(nativePath(path)), ec);
  if (!fs::exists(st) || fs::is_regular_file(st)) return nullptr;
  if (fs::is_directory(st)) return "a folder";
  if (fs::is_fifo(st)) return "a fifo (named pipe)";
  if (fs::is_character_file(st) || fs::is_block_file(st)) return "a device";
  if (fs::is_socket(st)) return "a socket";
  return "not a regular file";
}

namespace {
constexpr std::size_t input_sources_kept = 16;
InputSource input_sources[input_sources_kept];
std::size_t input_sources_next = 0;
InputSource* input_source_last = nullptr;
}  // namespace

InputSource* findInputSource(const std::istream& in) {
  if (input_source_last && input_source_last->stream == &in) return input_source_last;
  for (InputSource& s : input_sources)
    if (s.stream == &in) return input_source_last = &s;
  return nullptr;
}

InputSource& addInputSource(const std::istream& in, const std::string& path, std::uint64_t lines) {
  InputSource* s = findInputSource(in);
  if (!s) {
    s = &input_sources[input_sources_next];
    input_sources_next = (input_sources_next + 1) % input_sources_kept;
  }
  s->stream = &in;
  s->path = path;
  s->lines = lines;
  return *(input_source_last = s);
}

void openOut(std::ofstream& out, const std::string& path, bool binary, bool append) {
  std::ios::openmode mode = std::ios::out;
  if (binary) mode |= std::ios::binary;
  mode |= append ? std::ios::app : std::ios::trunc;
  const std::string native = nativePath(path);
  step("open", native);
  ownBuffer(out);
  if (!append) {
    // A file written anew replaces a link standing at its name instead of writing through it
    // into whatever the link points to; where nothing stands, it is created exclusively, so
    // that a link planted meanwhile is not followed either.
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(fs::path(native), ec);
    if (fs::is_symlink(st)) fs::remove(fs::path(native), ec);
    if (fs::is_symlink(st) || !fs::exists(st)) {
      openExclusive(out, native, mode);
      if (!out.is_open()) noteFailure(path);
      if (out.is_open() && output_hook) output_hook(out, native);
      return;
    }
  }
  // Only a regular file is written to: an open of a fifo would wait for a reader for ever, and a
  // folder or a device is no result file.
  const bool regular = nonRegularKind(path) == nullptr;
  const int fd = regular ? openRegular(native, append ? O_WRONLY | O_CREAT : O_WRONLY) : -1;
  if (fd < 0) {
    out.setstate(std::ios::failbit);
    if (regular) noteFailure(path);
    return;
  }
  openOnRegular(out, fd, native, mode);
  if (!out.is_open()) noteFailure(path);
  else
    openedNow(path);
  if (out.is_open() && output_hook) output_hook(out, native);
}

std::string tempPath(const std::string& path) { return path + ".tmp"; }

// A file may replace a file or a link, never a folder or a device standing at its name.
bool replaceable(const std::string& path) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(fs::path(nativePath(path)), ec);
  return !fs::exists(st) || fs::is_regular_file(st) || fs::is_symlink(st);
}

void openTemp(std::ofstream& out, const std::string& path, bool binary) {
  ownBuffer(out);
  out.close();
  if (!replaceable(path)) return;
  const std::string temp = tempPath(path);
  const std::string native = nativePath(temp);
  step("open", native);
  std::error_code ec;
  fs::remove(fs::path(native), ec);  // a link is removed itself, not what it points to
  std::ios::openmode mode = std::ios::out | std::ios::trunc;
  if (binary) mode |= std::ios::binary;
  openExclusive(out, native, mode);
  if (!out.is_open()) noteFailure(path);
  if (out.is_open() && std::find(unfinished_temps.begin(), unfinished_temps.end(), temp) == unfinished_temps.end())
    unfinished_temps.push_back(temp);
  if (out.is_open() && output_hook) output_hook(out, native);
}

bool commitTemp(std::ofstream& out, const std::string& path) { return closeTemp(out, path) && moveTemp(path); }

namespace {
// Removes a temporary after a failure, keeping the failure's cause.
void removeAfterFailure(const std::string& temp) {
  const int cause = errno;
  removeFile(temp);
  forgetTemp(temp);
  errno = cause;
}
// A failure of the file system: its cause kept where failureCause() reads it.
bool failed(const std::error_code& ec) {
  if (ec && ec.category() == std::system_category()) errno = ec.value();
  return false;
}
}  // namespace

bool closeTemp(std::ofstream& out, const std::string& path) {
  step("close", nativePath(tempPath(path)));
  out.close();
  if (!out.fail()) return true;
  noteFailure(path);
  removeAfterFailure(tempPath(path));
  return false;
}

bool moveTemp(const std::string& path) {
  const std::string temp = tempPath(path);
  if (replaceable(path) && renameFile(temp, path)) {
    forgetTemp(temp);
    return true;
  }
  noteFailure(path);
  removeAfterFailure(temp);
  return false;
}

void discardTemp(std::ofstream& out, const std::string& path) {
  out.close();
  removeAfterFailure(tempPath(path));
}

void removeUnfinishedTemps() {
  for (const std::string& temp : unfinished_temps) removeFile(temp);
  unfinished_temps.clear();
}

std::string failureCause() {
  const int cause = errno;
  // Said by the caller: no later line adds it again.
  failed_name.clear();
  return cause != 0 ? std::strerror(cause) : "cause unknown";
}

void noteFailure(const std::string& path) {
  const int cause = errno;
  failed_name = lastComponent(path);
  failed_cause = cause != 0 ? std::strerror(cause) : std::string();
  if (failed_cause.empty()) failed_name.clear();
  errno = cause;
}

std::string takeFailureCause(const std::string& line) {
  if (failed_name.empty() || line.find(failed_name) == std::string::npos) return std::string();
  failed_name.clear();
  return failed_cause;
}

void setOutputHook(OutputHook hook) { output_hook = hook; }
void setStepHook(StepHook hook) { step_hook = hook; }

bool exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::path(nativePath(path)), ec);
}

bool isDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(fs::path(nativePath(path)), ec);
}

bool isLink(const std::string& path) {
  std::string native = nativePath(path);
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(fs::path(native), ec));
}

bool createDirectory(const std::string& path) {
  std::error_code ec;
  fs::path p(nativePath(path));
  step("mkdir", p.string());
  fs::create_directory(p, ec);
  std::error_code kind;
  const int cause = errno;
  if (fs::is_directory(p, kind)) return true;
  errno = cause;
  failed(ec);
  noteFailure(path);
  return false;
}

bool removeFile(const std::string& path) {
  std::error_code ec;
  fs::path p(nativePath(path));
  step("remove", p.string());
  fs::remove(p, ec);
  if (ec) {
    failed(ec);
    noteFailure(path);
    return false;
  }
  return !fs::exists(fs::symlink_status(p, ec));
}

bool removeAll(const std::string& path) {
  std::error_code ec;
  fs::path p(nativePath(path));
  step("remove", p.string());
  fs::remove_all(p, ec);
  if (ec) {
    failed(ec);
    noteFailure(path);
    return false;
  }
  return !fs::exists(fs::symlink_status(p, ec));
}

bool renameFile(const std::string& from, const std::string& to) {
  std::error_code ec;
  if (step_hook) step("rename", nativePath(from) + " -> " + nativePath(to));
  fs::rename(fs::path(nativePath(from)), fs::path(nativePath(to)), ec);
  if (!ec) return true;
  failed(ec);
  noteFailure(to);
  return false;
}

bool isRegularFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(fs::path(nativePath(path)), ec));
}

bool truncateFile(const std::string& path, std::uint64_t size) {
  const fs::path p(nativePath(path));
  std::error_code ec;
  const std::uintmax_t now = fs::file_size(p, ec);
  if (ec || !isRegularFile(path) || size > now) return failed(ec);
  step("truncate", p.string());
  fs::resize_file(p, size, ec);
  if (!ec) return true;
  failed(ec);
  noteFailure(path);
  return false;
}

bool overwriteBytes(const std::string& path, std::uint64_t offset, const void* data, std::size_t n) {
  if (!isRegularFile(path)) return false;
  step("write", nativePath(path));
  std::fstream file(nativePath(path), std::ios::in | std::ios::out | std::ios::binary);
  if (!file.is_open()) return false;
  file.seekp(static_cast<std::streamoff>(offset));
  file.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
  file.close();
  return !file.fail();
}

std::string fileIdentity(const std::string& path) {
  struct stat st {};
  if (::stat(nativePath(path).c_str(), &st) != 0) return std::string();
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
         std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

std::int64_t fileSize(const std::string& path) {
  std::error_code ec;
  auto size = fs::file_size(fs::path(nativePath(path)), ec);
  if (ec) return -1;
  return static_cast<std::int64_t>(size);
}

namespace {
std::uint64_t pathLimit(const std::string& folder, int name, std::uint64_t common) {
  errno = 0;
  const long limit = ::pathconf(nativePath(folder).c_str(), name);
  return limit > 0 ? static_cast<std::uint64_t>(limit) : common;
}
}  // namespace

std::uint64_t longestFileName(const std::string& folder) { return pathLimit(folder, _PC_NAME_MAX, 255); }

std::uint64_t longestPath(const std::string& folder) { return pathLimit(folder, _PC_PATH_MAX, 4096); }

bool listDirectory(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  std::error_code ec;
  fs::directory_iterator it(fs::path(nativePath(path)), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) names.push_back(it->path().filename().string());
  if (ec) {
    failed(ec);
    noteFailure(path);
    names.clear();
    return false;
  }
  std::sort(names.begin(), names.end());
  return true;
}

namespace {
int run_lock_fd = -1;
int run_lock_place = -1;
std::string run_lock_native;

// The lines of the places, then the bytes locked: one that every holder holds shared and the one
// removing the file exclusively, and one per place.
constexpr off_t line_bytes = 32;
constexpr off_t gate_byte = 1024;
constexpr off_t placeByte(int place) { return gate_byte + 1 + place; }

// Locks of the open file (not of the process), where the system has them: another descriptor of
// the same file closed by the process does not let them go.
#ifdef F_OFD_SETLK
constexpr int set_lock = F_OFD_SETLK;
constexpr int get_lock = F_OFD_GETLK;
#else
constexpr int set_lock = F_SETLK;
constexpr int get_lock = F_GETLK;
#endif

bool lockByte(int fd, short type, off_t byte) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = byte;
  fl.l_len = 1;
  return ::fcntl(fd, set_lock, &fl) == 0;
}

bool heldElsewhere(int fd, off_t byte) {
  struct flock fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = byte;
  fl.l_len = 1;
  return ::fcntl(fd, get_lock, &fl) == 0 && fl.l_type != F_UNLCK;
}

bool refusedByHolder(int err) { return err == EAGAIN || err == EACCES; }

// The process id that begins the line of `place`; 0 when the line is empty.
long linePid(int fd, int place) {
  char text[line_bytes + 1] = {};
  const ssize_t n = ::pread(fd, text, line_bytes, place * line_bytes);
  if (n <= 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  return end != text && pid > 0 ? pid : 0;
}

bool writeLine(int fd, int place, const std::string& text) {
  std::string line(static_cast<std::size_t>(line_bytes), ' ');
  line.replace(0, std::min(text.size(), line.size() - 1), text, 0, line.size() - 1);
  line.back() = '\n';
  return ::pwrite(fd, line.data(), line.size(), place * line_bytes) == line_bytes;
}

void letGo(int fd, int place, const std::string& native) {
  writeLine(fd, place, std::string());
  // The gate held alone: no other process holds the file or is taking it.
  if (lockByte(fd, F_WRLCK, gate_byte)) {
    bool empty = true;
    for (int p = 0; p < mvPlatform::folder_places; ++p) empty = empty && linePid(fd, p) == 0;
    struct stat held = {};
    struct stat named = {};
    if (empty && ::fstat(fd, &held) == 0 && ::lstat(native.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev)
      ::unlink(native.c_str());
  }
  ::close(fd);
}
}  // namespace

RunLock takeRunLock(const std::string& path, int place, const std::string& program, unsigned meets, unsigned keep) {
  RunLock lock;
  if (run_lock_fd >= 0 || place < 0 || place >= folder_places) return lock;  // one lock per process
  const std::string native = nativePath(path);
  // A few rounds: the file may be removed by its last holder between the steps.
  for (int round = 0; round < 100; ++round) {
    const int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
      noteFailure(path);
      return lock;
    }
    // Only a regular file is a lock file (a fifo or a device at its name is left as it is).
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return lock;
    }
    if (!lockByte(fd, F_RDLCK, gate_byte)) {
      const int err = errno;
      ::close(fd);
      errno = err;
      if (!refusedByHolder(err)) {
        noteFailure(path);
        return lock;
      }
      // its last holder is removing it
      ::usleep(1000);
      continue;
    }
    // Hold only the file that stands at the name now (not one its last holder removed meanwhile).
    struct stat named = {};
    if (::lstat(native.c_str(), &named) != 0 || named.st_ino != st.st_ino || named.st_dev != st.st_dev) {
      ::close(fd);
      continue;
    }
    bool refused = !lockByte(fd, F_WRLCK, placeByte(place));
    if (refused && !refusedByHolder(errno)) {
      noteFailure(path);
      ::close(fd);
      return lock;
    }
    lock.place = place;
    for (int other = 0; !refused && other < folder_places; ++other)
      if (other != place && (meets & (1u << other)) != 0 && heldElsewhere(fd, placeByte(other))) {
        refused = true;
        lock.place = other;
      }
    if (refused) {
      lock.result = RunLock::held;
      lock.holder = linePid(fd, lock.place);
      ::close(fd);  // the file stays for its holder
      return lock;
    }
    lock.place = -1;
    const long left = linePid(fd, place);
    // The lines of other programs that did not end, but those kept for their own next run.
    for (int other = 0; other < folder_places; ++other)
      if (other != place && (keep & (1u << other)) == 0 && linePid(fd, other) != 0 &&
          lockByte(fd, F_WRLCK, placeByte(other))) {
        writeLine(fd, other, std::string());
        lockByte(fd, F_UNLCK, placeByte(other));
      }
    if (!writeLine(fd, place, std::to_string(static_cast<long>(::getpid())) + " " + program)) {
      noteFailure(path);
      const int err = errno;
      letGo(fd, place, native);
      errno = err;
      return lock;
    }
    run_lock_fd = fd;
    run_lock_place = place;
    run_lock_native = native;
    static bool registered = false;
    if (!registered) {
      registered = true;
      std::atexit(releaseRunLock);
    }
    lock.holder = left;
    lock.result = left != 0 ? RunLock::takenOver : RunLock::taken;
    return lock;
  }
  return lock;
}

void releaseRunLock() {
  if (run_lock_fd < 0) return;
  const int fd = run_lock_fd;
  run_lock_fd = -1;
  letGo(fd, run_lock_place, run_lock_native);
}

void setErrorMode() {
  // A file-size limit (ulimit -f) makes the write that passes it fail with "File too large",
  // reported and undone as any failed write, rather than end the process between two steps.
  std::signal(SIGXFSZ, SIG_IGN);
}

long processClock() {
  std::clock_t c = std::clock();
  if (c == static_cast<std::clock_t>(-1)) return 0;
  return static_cast<long>(static_cast<long long>(c) * clocksPerSecond / CLOCKS_PER_SEC);
}

bool standardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

bool consoleColours() {
  if (::isatty(STDERR_FILENO) != 1) return false;
  const char* no_colour = std::getenv("NO_COLOR");
  if (no_colour != nullptr && *no_colour != '\0') return false;
  // a dumb terminal (Emacs shells, some batch consoles) shows escape bytes as text
  const char* term = std::getenv("TERM");
  return term == nullptr || std::strcmp(term, "dumb") != 0;
}

int standardOutputColumns() {
  struct winsize size {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
  return size.ws_col;
}

std::int64_t steadyNanoseconds() {
  // steady_clock is CLOCK_MONOTONIC, which the kernel's vDSO answers in user space
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
}

}  // namespace mvPlatform
