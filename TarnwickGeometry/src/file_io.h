// Files in and out, without R: input opened only when it is a regular file
// (a FIFO would block in open(), a device never end), read through one
// buffer as bytes or lines; output written whole or not at all, to a
// temporary file beside the target that is renamed onto it only once every
// write, the flush and the close have succeeded. Errors are exceptions
// whose message names the path and the reason. Nothing here calls R, so
// worker threads may use it (each object from one thread at a time).
#ifndef TARNWICK_FILE_IO_H
#define TARNWICK_FILE_IO_H

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick {
namespace files {

// printf-style formatting into a string, for messages (the compiler checks
// the arguments against the format).
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
std::string format(const char* fmt, ...);

// Names for a message: "a, b, c", shortened after twelve.
std::string name_list(const std::vector<std::string>& names);

// A FILE* that closes itself.
struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};
typedef std::unique_ptr<std::FILE, FileCloser> File;

// Opens `path` with fopen's `mode`. For reading, a path that is not a
// regular file is refused before anything waits on it.
File open_file(const std::string& path, const char* mode);

// What a path is (following links): "none" (nothing there), "file",
// "folder", "fifo", "device", "socket" or "other"; with `device` and
// `inode` when it exists.
struct PathKind {
  std::string kind = "none";
  double device = -1, inode = -1;
};
PathKind path_kind(const std::string& path);

// "it is a folder, not a regular file" and the like, for messages; empty
// for a regular file or nothing.
std::string not_regular(const std::string& kind);

// A file read through one large buffer, as bytes or as lines ('\n' or
// "\r\n" ends a line). It knows its offset and the number of the last
// line read (from 1), for messages.
class InputStream {
 public:
  InputStream(const std::string& path, long start = 0);
  // To byte `start`, which begins line `line` + 1.
  void seek(long start, std::size_t line = 0);
  // `n` bytes into `to`; false when the file ends first.
  bool bytes(void* to, std::size_t n);
  // Skips `n` bytes; false when the file ends first.
  bool skip(double n);
  // The next line without its end; false at the end of the file. With
  // `max` > 0, a line longer than that stops after `max` bytes (the rest
  // stays for the next call) and `long_line` is set.
  bool line(std::string& out, std::size_t max = 0, bool* long_line = nullptr);
  double offset() const { return offset_; }
  std::size_t line_number() const { return line_; }
  // The size of the file, in bytes.
  double size() const { return size_; }
  const std::string& path() const { return path_; }

 private:
  bool fill();
  std::string path_;
  File f_;
  std::vector<char> buf_;
  std::size_t begin_ = 0, end_ = 0;
  bool eof_ = false;
  double offset_ = 0, size_ = 0;
  std::size_t line_ = 0;
};

// A file written whole or not at all. The constructor creates a new file
// ".<name>.tmp-XXXXXX" in the target's folder (refusing a target that
// exists and is not a regular file); write() buffers and checks every
// write; commit() flushes, syncs and closes it, checking each, and renames
// it onto the target. Until commit() has succeeded the target is as it
// was; an object destroyed without a commit (an error, an interrupt)
// removes its temporary file. Opening one and letting it go is thus a
// check that the folder takes a new file. A symbolic link at the target is
// replaced, not followed: callers that mean its file resolve it first (as
// R/paths.R does).
class AtomicFile {
 public:
  explicit AtomicFile(const std::string& target);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void write(const void* data, std::size_t bytes);
  void commit();
  // Called after each write(), e.g. to check for interrupts; it may throw,
  // and the file is then removed as for any failure.
  void on_write(std::function<void()> f) { on_write_ = f; }
  const std::string& target() const { return target_; }
  const std::string& temporary() const { return tmp_; }
  double written() const { return written_; }

 private:
  void flush();
  [[noreturn]] void fail(int err);
  void discard();
  std::string target_, tmp_;
  int fd_ = -1;
  std::vector<char> buf_;
  double written_ = 0;
  bool committed_ = false;
  std::function<void()> on_write_;
};

}  // namespace files
}  // namespace tarnwick

#endif
