/*
 * Reading and writing of regular files over POSIX descriptors, with failures thrown through
 * cannot(), which puts the path and the reason into the message. For input, open_file() vets the
 * descriptor, and bytes(), skip() and line() then consume one shared window of the buffer,
 * refilled by fill(), while offset_ follows the bytes handed out, not the position of the FILE*.
 * For output, the order is construct, write(), commit(): write() fills a buffer that flush()
 * empties into the temporary file. A failed flush or commit goes through fail(), which shares its
 * cleanup, discard(), with the destructor.
 */
#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>


namespace tarnwick {
namespace files {

namespace {

std::string kind_of(mode_t m) {
  if (S_ISREG(m)) return "file";
  if (S_ISDIR(m)) return "folder";
  if (S_ISFIFO(m)) return "fifo";
  if (S_ISCHR(m) || S_ISBLK(m)) return "device";
  if (S_ISSOCK(m)) return "socket";
  return "other";
}

[[noreturn]] void cannot(const char* what, const std::string& path, const std::string& why) {
  throw std::runtime_error(std::string("cannot ") + what + " \"" + path + "\": " + why);
}

[[noreturn]] void cannot_read(const std::string& path, const std::string& why) {
  cannot("read", path, why);
}

}  // namespace

// Formats twice: the first pass only measures, the second writes into a string of that size. The
// first pass uses up `args`, hence the copy in `again`. A format that fails (negative n) gives an
// empty string.
std::string format(const char* fmt, ...) {
  std::va_list args;
  va_start(args, fmt);
  std::va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, fmt, args);
  va_end(args);
  std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(&out[0], out.size() + 1, fmt, again);
  va_end(again);
  return out;
}

std::string name_list(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t j = 0; j < names.size() && j < 12; ++j) {
    if (j) out += ", ";
    out += names[j];
  }
  if (names.size() > 12) out += ", ...";
  return out;
}

std::string not_regular(const std::string& kind) {
  if (kind == "folder") return "it is a folder, not a file";
  if (kind == "fifo") return "it is a FIFO (a named pipe), not a regular file";
  if (kind == "device") return "it is a device, not a regular file";
  if (kind == "socket") return "it is a socket, not a regular file";
  if (kind == "other") return "it is not a regular file";
  return "";
}

PathKind path_kind(const std::string& path) {
  PathKind k;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    // A path that cannot be looked at (a folder on the way not searchable)
    // is reported by whatever then opens it.
    return k;
  }
  k.kind = kind_of(st.st_mode);
  k.device = static_cast<double>(st.st_dev);
  k.inode = static_cast<double>(st.st_ino);
  return k;
}

// Only the first letter of `mode` picks the flags: 'r' reads, 'a' appends, and anything else
// truncates. The checks use fstat() on the open descriptor, so they describe the very file that
// will be read or written, even if the path is changed meanwhile.
File open_file(const std::string& path, const char* mode) {
  // Without O_NONBLOCK, opening a FIFO waits for the other end, where
  // Ctrl-C is not heard; with it, the open returns (or fails) at once and
  // the check below refuses anything but a regular file.
  int flags = O_NONBLOCK | O_CLOEXEC;
  if (mode[0] == 'r') {
    flags |= O_RDONLY;
  } else {
    flags |= O_WRONLY | O_CREAT | (mode[0] == 'a' ? O_APPEND : O_TRUNC);
  }
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) {
    // Saved first, because path_kind() calls stat(), which can overwrite errno.
    const int err = errno;
    // A FIFO no one reads refuses a writer with ENXIO.
    const PathKind k = path_kind(path);
    cannot("open", path, k.kind != "none" && k.kind != "file" ? not_regular(k.kind) : std::strerror(err));
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    cannot("open", path, std::strerror(err));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    cannot(mode[0] == 'r' ? "read" : "write", path, not_regular(kind_of(st.st_mode)));
  }
  const int now = ::fcntl(fd, F_GETFL);
  // Non-blocking mode was wanted for the open alone; the stream gets an ordinary blocking
  // descriptor.
  if (now != -1) ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
  // From here the FILE* owns the descriptor and closes it; only when fdopen() fails must it be
  // closed by hand.
  File f(::fdopen(fd, mode));
  if (!f) {
    const int err = errno;
    ::close(fd);
    cannot("open", path, std::strerror(err));
  }
  return f;
}

// ---- InputStream ----

InputStream::InputStream(const std::string& path, long start)
    : path_(path), f_(open_file(path, "rb")), buf_(1 << 20) {
  struct stat st;
  // Taken once, at opening: skip() measures against this size, so bytes appended later do not
  // count for it.
  if (::fstat(::fileno(f_.get()), &st) == 0) size_ = static_cast<double>(st.st_size);
  seek(start);
}

// Drops whatever is buffered and clears eof_, so a stream that has reached its end can be read
// again from an earlier place.
void InputStream::seek(long start, std::size_t line) {
  if (std::fseek(f_.get(), start, SEEK_SET) != 0) cannot_read(path_, std::strerror(errno));
  begin_ = end_ = 0;
  eof_ = false;
  offset_ = static_cast<double>(start);
  line_ = line;
}

// Overwrites the buffer, so it may be called only when the window is used up (begin_ == end_). A
// short read is an error or the end of the file; eof_ then spares another read. A file of exactly
// 1 MiB fills the buffer, and its end shows only at the next call, which reads 0 bytes.
bool InputStream::fill() {
  if (eof_) return false;
  end_ = std::fread(buf_.data(), 1, buf_.size(), f_.get());
  begin_ = 0;
  if (end_ < buf_.size()) {
    if (std::ferror(f_.get())) cannot_read(path_, std::strerror(errno));
    eof_ = true;
  }
  return end_ > 0;
}

// When the file ends early, the bytes that were left have already been copied and offset_ has
// moved past them.
bool InputStream::bytes(void* to, std::size_t n) {
  char* out = static_cast<char*>(to);
  while (n > 0) {
    if (begin_ == end_ && !fill()) return false;
    const std::size_t k = std::min(n, end_ - begin_);
    std::memcpy(out, &buf_[begin_], k);
    begin_ += k;
    offset_ += static_cast<double>(k);
    out += k;
    n -= k;
  }
  return true;
}

// At offset 1000 with 50 bytes buffered, skipping 200 seeks to byte 1200, provided the file has at
// least that many. The target is computed from offset_ because the FILE* itself already stands at
// the end of the buffer. A refused skip leaves the position as it was, and newlines skipped over
// are not added to the line number.
bool InputStream::skip(double n) {
  const double left = static_cast<double>(end_ - begin_);
  if (n <= left) {
    begin_ += static_cast<std::size_t>(n);
    offset_ += n;
    return true;
  }
  // Past the buffer: a seek, checked against the file's size.
  const double to = offset_ + n;
  if (to > size_) return false;
  seek(static_cast<long>(to), line_);
  return true;
}

bool InputStream::line(std::string& out, std::size_t max, bool* long_line) {
  out.clear();
  if (long_line != nullptr) *long_line = false;
  bool any = false;
  for (;;) {
    if (begin_ == end_ && !fill()) {
      // False only if no byte was left; a last line without a newline is still returned.
      if (!any) return false;
      break;
    }
    any = true;
    const char* s = &buf_[begin_];
    std::size_t avail = end_ - begin_;
    // Looks no further than the room left under `max`: with max 5, "abcdefgh" comes back as
    // "abcde" and then "fgh".
    if (max > 0 && out.size() + avail > max) avail = max - out.size();
    const void* nl = std::memchr(s, '\n', avail);
    if (nl == nullptr) {
      out.append(s, avail);
      begin_ += avail;
      offset_ += static_cast<double>(avail);
      if (max > 0 && out.size() >= max) {
        if (long_line != nullptr) *long_line = true;
        break;
      }
      continue;
    }
    const std::size_t len = static_cast<const char*>(nl) - s;
    out.append(s, len);
    begin_ += len + 1;
    offset_ += static_cast<double>(len + 1);
    break;
  }
  // Done on the assembled line, since a refill may fall between the '\r' and its '\n'.
  if (!out.empty() && out[out.size() - 1] == '\r') out.resize(out.size() - 1);
  ++line_;
  return true;
}

// ---- AtomicFile ----

namespace {

// "out/a.ply" gives "out", "/a.ply" gives "/" and "a.ply" gives ".". The temporary file has to be
// in the target's own folder, as rename() does not work across file systems.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Six characters for a temporary name. They need only differ between the
// files of this moment: a counter, the time and the process, mixed; no
// random number generator is touched.
std::string name_suffix() {
  // Atomic, because files may be created from several threads at once.
  static std::atomic<std::uint64_t> counter(0);
  std::uint64_t x = counter.fetch_add(1) * 0x9e3779b97f4a7c15ULL;
  x ^= static_cast<std::uint64_t>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  x ^= static_cast<std::uint64_t>(::getpid()) << 32;
  // splitmix64's finaliser.
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  x ^= x >> 31;
  static const char digits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string s(6, 'a');
  for (int k = 0; k < 6; ++k) {
    s[k] = digits[x % 62];
    x /= 62;
  }
  return s;
}

}  // namespace

AtomicFile::AtomicFile(const std::string& target) : target_(target) {
  const PathKind k = path_kind(target);
  if (k.kind != "none" && k.kind != "file") {
    cannot("write", target, not_regular(k.kind));
  }
  const std::string stem = folder_of(target) + "/." + base_of(target) + ".tmp-";
  // Another name is tried only when this one is taken (O_EXCL makes the open fail with EEXIST);
  // any other error, or the 102nd name taken, ends the loop with an exception.
  for (int attempt = 0; fd_ < 0; ++attempt) {
    tmp_ = stem + name_suffix();
    // 0666 less the umask, as for any new file.
    fd_ = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && (errno != EEXIST || attempt > 100)) {
      const int err = errno;
      tmp_.clear();
      cannot("write", target, std::strerror(err));
    }
  }
  // A file that is replaced keeps its permissions.
  struct stat st;
  // fchmod() is not subject to the umask, so the old mode is restored in full; the mask 07777
  // strips the file type bits from st_mode.
  if (k.kind == "file" && ::stat(target.c_str(), &st) == 0) ::fchmod(fd_, st.st_mode & 07777);
  // The capacity reserved here is the buffer size that write() works with; clear() in flush()
  // keeps it.
  buf_.reserve(1 << 20);
}

AtomicFile::~AtomicFile() {
  if (!committed_) discard();
}

// Can be called repeatedly: resetting fd_ and tmp_ keeps the destructor, which runs after fail()
// has thrown, from closing a descriptor number that has since been reused or removing a name
// twice.
void AtomicFile::discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!tmp_.empty()) {
    ::unlink(tmp_.c_str());
    tmp_.clear();
  }
}

// The error number comes as an argument because close() and unlink() in discard() may change errno
// before the message is made.
void AtomicFile::fail(int err) {
  discard();
  cannot("write", target_, std::strerror(err));
}

void AtomicFile::flush() {
  const char* p = buf_.data();
  std::size_t left = buf_.size();
  while (left > 0) {
    // write() may take fewer bytes than asked, so the loop goes on from where it stopped; EINTR
    // means that nothing was taken yet.
    const ssize_t k = ::write(fd_, p, left);
    if (k < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    // A write that takes nothing would repeat for ever; the disk is full.
    if (k == 0) fail(ENOSPC);
    p += k;
    left -= static_cast<std::size_t>(k);
  }
  buf_.clear();
}

void AtomicFile::write(const void* data, std::size_t bytes) {
  if (fd_ < 0) throw std::logic_error("write to a file that is closed");
  const char* p = static_cast<const char*>(data);
  while (bytes > 0) {
    const std::size_t room = buf_.capacity() - buf_.size();
    const std::size_t k = std::min(room, bytes);
    buf_.insert(buf_.end(), p, p + k);
    p += k;
    bytes -= k;
    written_ += static_cast<double>(k);
    // Flushing as soon as the buffer is full means each call starts with room; with none, k would
    // be 0 and the loop would not advance.
    if (buf_.size() == buf_.capacity()) flush();
  }
  if (on_write_) on_write_();
}

void AtomicFile::commit() {
  if (fd_ < 0) throw std::logic_error("commit of a file that is closed");
  flush();
  // Data on the disk before the name: a crash after the rename must not
  // leave an empty or partial file under the target's name.
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) fail(errno);
  const int fd = fd_;
  // Cleared before close(), so that a failing close() is not followed by a second one in
  // discard(). tmp_ is kept until the rename has succeeded, so a failure up to then still removes
  // the temporary file. With fd_ at -1, a later write() or commit() throws a logic_error.
  fd_ = -1;
  if (::close(fd) != 0) fail(errno);
  if (std::rename(tmp_.c_str(), target_.c_str()) != 0) fail(errno);
  tmp_.clear();
  committed_ = true;
}

}  // namespace files
}  // namespace tarnwick
