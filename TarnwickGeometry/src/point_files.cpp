// Point files read as a stream, a chunk at a time, never whole: PLY (ASCII,
// binary little- or big-endian) with x, y, z vertex properties of any
// scalar type, and text with one point per line (.xyz: separated by
// blanks; .csv: by commas, with a header row naming the columns or none).
// Also the R matrix behind the same interface, and the three passes the
// tiles need over any source: its summary (count, extent, a sample, points
// that span it), the points in a box, and all of it.
#include "geometry.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "point_source.h"
#include "tarnwick/alpha_shape.h"

namespace tarnwick {
namespace files {

// Callers in this file pass "rb": in binary mode no platform translates line ends, so the byte
// offsets taken with ftell and given to fseek stay true. A failed open is turned into an exception
// here, while errno still belongs to fopen, so the returned handle is not null and callers use it
// unchecked.
File open_file(const std::string& path, const char* mode) {
  File f(std::fopen(path.c_str(), mode));
  if (!f) {
    throw std::runtime_error(tfm::format("cannot open \"%s\": %s", path, std::strerror(errno)));
  }
  return f;
}

namespace {
// Declared ahead of its definition because not_finite, which sits outside the unnamed namespace,
// needs it first. Both unnamed blocks are the same namespace within this file, so this is the
// function defined further down.
const char* axis_name(int d);
}

// Throws for the first non-finite coordinate in x, y, z order and returns quietly when all three
// are finite. `point` counts from 0 and the message adds 1, so point 0 is reported as point 1. It
// is a double, like the other point counters here, so it can pass the range of an int.
void not_finite(const double* c, double point) {
  for (int d = 0; d < 3; ++d) {
    if (!std::isfinite(c[d])) {
      throw std::runtime_error(tfm::format(
          "point %.0f has a non-finite %s coordinate; every coordinate must be a finite number",
          point + 1, axis_name(d)));
    }
  }
}

namespace {

const char* axis_name(int d) { return d == 0 ? "x" : (d == 1 ? "y" : "z"); }

// `where()` says where the point is, for the message only.
template <class Where>
void check_coordinates(const double* c, double point, const Where& where) {
  // The usual case leaves here, before `where()` is called, so a caller may build a costly
  // description in it without slowing down the reading of good points.
  if (std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(c[2])) return;
  for (int d = 0; d < 3; ++d) {
    if (!std::isfinite(c[d])) {
      throw std::runtime_error(tfm::format(
          "point %.0f%s has a non-finite %s coordinate; every coordinate must be a finite number",
          point + 1, where(), axis_name(d)));
    }
  }
}

// Serves an in-memory 3 x n array, one point after another, through the same chunked interface as
// the files. It keeps the pointers it is given and copies only the chunk asked for, so the arrays
// must outlive the source.
class MatrixSource : public PointSource {
 public:
  MatrixSource(const double* xyz, std::size_t n, const double* labels, std::size_t nlab)
      : xyz_(xyz), n_(n), labels_(labels), nlab_(nlab) {}
  std::size_t read(std::size_t max, double* xyz, double* label) override {
    const std::size_t first = static_cast<std::size_t>(done_);
    // Stops at the points that are left. With n_ = 10, first = 8 and max = 5, k is 2; the next
    // call gets k = 0, which callers take as the end.
    const std::size_t k = std::min(max, n_ - first);
    std::memcpy(xyz, xyz_ + 3 * first, 3 * k * sizeof(double));
    for (std::size_t j = 0; j < k; ++j) {
      check_coordinates(xyz + 3 * j, static_cast<double>(first + j), [] { return std::string(); });
      // Points past the end of the label array get NA, so nlab_ may be smaller than n_.
      label[j] = first + j < nlab_ ? labels_[first + j] : NA_REAL;
    }
    done_ += static_cast<double>(k);
    return k;
  }
  void rewind() override { done_ = 0.0; }
  double announced() const override { return static_cast<double>(n_); }
  const double* xyz() const override { return xyz_; }
  const double* labels(std::size_t& nlab) const override {
    nlab = nlab_;
    return labels_;
  }

 private:
  const double* xyz_;
  std::size_t n_;
  const double* labels_;
  std::size_t nlab_;
};

// Lines of a text file through a large buffer; '\n' or "\r\n" ends a line.
class LineReader {
 public:
  LineReader(const std::string& path, long start) : path_(path), start_(start) { rewind(); }
  void rewind() {
    f_ = open_file(path_, "rb");
    if (std::fseek(f_.get(), start_, SEEK_SET) != 0) {
      throw std::runtime_error(tfm::format("cannot read \"%s\"", path_));
    }
    buf_.assign(1 << 20, '\0');
    begin_ = end_ = 0;
    eof_ = false;
    line_ = 0;
  }
  // The next line, without its end; false at the end of the file.
  bool next(std::string& out) {
    // A line may span several buffer loads, so it is gathered piece by piece in `out` until a
    // newline or the end of the file. For a file holding "a\nb", the first call returns "a"; the
    // second appends "b", finds the file ended, and still returns it as a line although no newline
    // closes it; the third returns false.
    out.clear();
    for (;;) {
      if (begin_ == end_) {
        if (eof_) {
          if (out.empty()) return false;
          break;
        }
        end_ = std::fread(&buf_[0], 1, buf_.size(), f_.get());
        begin_ = 0;
        // fread gives less than was asked for either at the end of the file or on an error, and
        // only ferror tells them apart. Without this test a failing disk would look like a shorter
        // file.
        if (end_ < buf_.size()) {
          if (std::ferror(f_.get())) throw std::runtime_error(tfm::format("cannot read \"%s\"", path_));
          eof_ = true;
        }
        continue;
      }
      const char* s = &buf_[begin_];
      const void* nl = std::memchr(s, '\n', end_ - begin_);
      if (nl == nullptr) {
        out.append(s, end_ - begin_);
        begin_ = end_;
        continue;
      }
      const std::size_t len = static_cast<const char*>(nl) - s;
      out.append(s, len);
      // Steps over the newline too, so the next call starts on the first character of the
      // following line.
      begin_ += len + 1;
      break;
    }
    // Done on the assembled line rather than on the buffer: the '\r' may be the last byte of one
    // load and its '\n' the first of the next.
    if (!out.empty() && out[out.size() - 1] == '\r') out.resize(out.size() - 1);
    // Blank lines count as well, so the numbers in messages match what a text editor shows when
    // start_ is 0.
    ++line_;
    return true;
  }
  std::size_t line() const { return line_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  long start_;
  File f_;
  std::string buf_;
  std::size_t begin_ = 0, end_ = 0;
  bool eof_ = false;
  std::size_t line_ = 0;
};

// The fields of a line, split at blanks (and at `sep` when it is not 0).
void split_fields(const std::string& line, char sep, std::vector<std::string>& out) {
  out.clear();
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (i < n) {
    while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= n) break;
    std::size_t j = i;
    // With no separator (sep 0) a NUL byte is part of a field: treating
    // it as one would stop the scan without moving on.
    while (j < n && line[j] != ' ' && line[j] != '\t' && (sep == 0 || line[j] != sep)) ++j;
    // A quoted field (as spreadsheets write names) without its quotes.
    if (j - i >= 2 && line[i] == '"' && line[j - 1] == '"') {
      out.push_back(line.substr(i + 1, j - i - 2));
    } else {
      out.push_back(line.substr(i, j - i));
    }
    i = j;
    while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (sep != 0 && i < n && line[i] == sep) {
      ++i;
      // An empty field between two separators.
      std::size_t k = i;
      while (k < n && (line[k] == ' ' || line[k] == '\t')) ++k;
      if (k >= n || line[k] == sep) out.push_back(std::string());
    }
  }
}

// True only if the whole string is one number: "1.5" passes, "1.5m" stops at the 'm' and fails.
// `v` may be overwritten even when the result is false, so callers must not rely on its old value.
// strtod also takes "nan" and "inf", which is why coordinates go through check_coordinates
// afterwards.
bool parse_number(const std::string& s, double& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size();
}

std::string lower(std::string s) {
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(std::tolower(s[i]));
  return s;
}

// Column of a name: the exact name, else the only one that matches in any case.
int find_name(const std::vector<std::string>& names, const std::string& want, bool any_case) {
  for (std::size_t j = 0; j < names.size(); ++j) {
    if (names[j] == want) return static_cast<int>(j);
  }
  if (!any_case) return -1;
  int hit = -1;
  for (std::size_t j = 0; j < names.size(); ++j) {
    if (lower(names[j]) == lower(want)) {
      if (hit >= 0) return -2;
      hit = static_cast<int>(j);
    }
  }
  return hit;
}

std::string name_list(const std::vector<std::string>& names) {
  std::string out;
  // At most 12 names are listed, so that a file with hundreds of columns still gives a readable
  // message.
  for (std::size_t j = 0; j < names.size() && j < 12; ++j) {
    if (j) out += ", ";
    out += names[j];
  }
  if (names.size() > 12) out += ", ...";
  return out;
}

// Text with one point per line: x, y, z (and the label's column) picked
// from a header row of names, or the first three columns without one. A
// first line that is not a row of at least three numbers (a header, or a
// point count as some .xyz files start with) is read as the header.
class TextSource : public PointSource {
 public:
  // The constructor looks at the first line that is not blank, settles which columns to read, and
  // rewinds. Any fault in the header or a missing label column therefore shows before a point is
  // read.
  TextSource(const std::string& path, char sep, const std::string& label)
      : reader_(path, 0), sep_(sep) {
    std::string line;
    std::vector<std::string> f;
    bool header = false;
    while (reader_.next(line)) {
      split_fields(line, sep_, f);
      if (f.empty()) continue;
      double v;
      bool numbers = f.size() >= 3;
      for (std::size_t j = 0; numbers && j < f.size() && j < 3; ++j) numbers = parse_number(f[j], v);
      if (!numbers) {
        header = true;
        // The number of the physical line, counting blank lines above it. read() passes over lines
        // up to this one, and since the reader's count restarts on a rewind, the header is skipped
        // again on each pass. It stays 0 when the first line is already a point.
        skip_ = reader_.line();
        names_ = f;
      }
      break;
    }
    col_[0] = 0;
    col_[1] = 1;
    col_[2] = 2;
    double first;
    // Tells a row of names from a point count. "x y z id" is a row of names; "1000" is a header
    // too, as it has fewer than three numbers, but it names nothing, so the columns stay 0, 1, 2
    // and the line is merely skipped.
    const bool named = header && names_.size() >= 3 && !parse_number(names_[0], first);
    if (named) {
      int found = 0;
      for (int d = 0; d < 3; ++d) {
        const int c = find_name(names_, axis_name(d), true);
        if (c == -2) {
          throw std::runtime_error(tfm::format("cannot read \"%s\": its header has several columns named %s",
                                               path, axis_name(d)));
        }
        if (c >= 0) {
          col_[d] = c;
          ++found;
        }
      }
      // None of x, y, z found is accepted: a header such as "east,north,height" means the first
      // three columns. One or two found is refused, since filling the rest by position could take
      // the same column twice or the wrong one.
      if (found > 0 && found < 3) {
        throw std::runtime_error(tfm::format(
            "cannot read \"%s\": its header names some of x, y, z but not all (columns: %s)", path,
            name_list(names_)));
      }
    }
    if (!label.empty()) {
      // The label's name must match exactly, unlike x, y and z, which may differ in case.
      label_ = named ? find_name(names_, label, false) : -1;
      if (label_ < 0) {
        throw std::runtime_error(tfm::format(
            "cannot read \"%s\": it has no column \"%s\" for the labels (%s)", path, label,
            named ? "columns: " + name_list(names_) : std::string("it has no header row of names")));
      }
    }
    // The fewest fields a line must have: one more than the highest column in use. With x, y, z in
    // 0, 1, 2 and the label in 5 it is 6. Without a label, -1 has no effect on the maximum. Extra
    // fields are ignored.
    need_ = std::max(std::max(col_[0], col_[1]), std::max(col_[2], label_)) + 1;
    // The first line was consumed while looking for a header. If it was a point, it must be read
    // again.
    rewind();
  }

  std::size_t read(std::size_t max, double* xyz, double* label) override {
    std::size_t k = 0;
    std::string line;
    while (k < max && reader_.next(line)) {
      if (reader_.line() <= skip_) continue;
      split_fields(line, sep_, fields_);
      if (fields_.empty()) continue;
      if (static_cast<int>(fields_.size()) < need_) {
        throw std::runtime_error(tfm::format("cannot read \"%s\": line %d has %d value%s, not %d",
                                             reader_.path(), reader_.line(), fields_.size(),
                                             fields_.size() == 1 ? "" : "s", need_));
      }
      double* c = xyz + 3 * k;
      for (int d = 0; d < 3; ++d) {
        if (!parse_number(fields_[col_[d]], c[d])) bad(col_[d]);
      }
      // done_ still holds this point's number counted from 0, which the message needs, so it is
      // raised only at the end of the loop body.
      check_coordinates(c, done_, [this] {
        return tfm::format(" (line %d of \"%s\")", reader_.line(), reader_.path());
      });
      if (label_ >= 0) {
        if (!parse_number(fields_[label_], label[k])) {
          const std::string& s = fields_[label_];
          // "NA" or an empty field is a missing label, not an error. The failed parse may have
          // left another value in label[k], hence the assignment. Coordinates have no such
          // exception: there the same field throws.
          if (s == "NA" || s.empty()) {
            label[k] = NA_REAL;
          } else {
            bad(label_);
          }
        }
      } else {
        // Without a label column the label is the point's number in the source, from 1. It relies
        // on rewind() setting done_ to 0 to give the same labels on each pass.
        label[k] = done_ + 1;
      }
      done_ += 1;
      ++k;
    }
    return k;
  }
  void rewind() override {
    reader_.rewind();
    done_ = 0;
  }

 private:
  void bad(int col) const {
    throw std::runtime_error(tfm::format("cannot read \"%s\": line %d has \"%s\" where a number is due",
                                         reader_.path(), reader_.line(), fields_[col]));
  }
  LineReader reader_;
  char sep_;
  std::size_t skip_ = 0;
  std::vector<std::string> names_, fields_;
  int col_[3];
  int label_ = -1;
  int need_ = 3;
};

// ---- PLY ----

enum PlyType { kInt8, kUint8, kInt16, kUint16, kInt32, kUint32, kFloat32, kFloat64, kNone };

// The position in the two tables is cast straight to the enum, so both tables, the enum and the
// sizes in ply_size must keep one order. "float" and "float32" are both at index 6, which is
// kFloat32.
PlyType ply_type(const std::string& t) {
  static const char* const names[] = {"char", "uchar", "short", "ushort", "int", "uint",
                                      "float", "double"};
  static const char* const sized[] = {"int8", "uint8", "int16", "uint16", "int32", "uint32",
                                      "float32", "float64"};
  for (int k = 0; k < 8; ++k) {
    if (t == names[k] || t == sized[k]) return static_cast<PlyType>(k);
  }
  return kNone;
}

// Must not be called with kNone, which lies past the end of the table. The header parser refuses
// unknown types, and count_type is looked at only for list properties, where it is set.
int ply_size(PlyType t) {
  static const int sizes[] = {1, 1, 2, 2, 4, 4, 4, 8};
  return sizes[t];
}

struct PlyProperty {
  std::string name;
  bool list = false;
  PlyType type = kNone, count_type = kNone;
};

struct PlyElement {
  std::string name;
  double count = 0;
  std::vector<PlyProperty> props;
};

// A binary value of `type` at `p`, as a double.
double decode(const unsigned char* p, PlyType type, bool swap) {
  // The value goes through a local buffer because `p` can point anywhere in a packed record, and
  // reading it through a typed pointer would need alignment. With `swap` the bytes are reversed on
  // the way: the big-endian uint16 bytes 1, 2 become 2, 1, which a little-endian host reads as
  // 258. A double holds the value of any of these types exactly.
  unsigned char b[8];
  const int s = ply_size(type);
  if (swap) {
    for (int k = 0; k < s; ++k) b[k] = p[s - 1 - k];
  } else {
    std::memcpy(b, p, s);
  }
  switch (type) {
    case kInt8: { std::int8_t v; std::memcpy(&v, b, 1); return v; }
    case kUint8: return b[0];
    case kInt16: { std::int16_t v; std::memcpy(&v, b, 2); return v; }
    case kUint16: { std::uint16_t v; std::memcpy(&v, b, 2); return v; }
    case kInt32: { std::int32_t v; std::memcpy(&v, b, 4); return v; }
    case kUint32: { std::uint32_t v; std::memcpy(&v, b, 4); return v; }
    case kFloat32: { float v; std::memcpy(&v, b, 4); return v; }
    default: { double v; std::memcpy(&v, b, 8); return v; }
  }
}

bool little_endian_host() {
  const std::uint16_t one = 1;
  unsigned char c;
  std::memcpy(&c, &one, 1);
  return c == 1;
}

// Reads the header once, then serves only the "vertex" element. Elements declared before it are
// skipped on each rewind, as their records lie in front of the vertices; those after it are not
// reached, because read() stops at the announced vertex count.
class PlySource : public PointSource {
 public:
  PlySource(const std::string& path, const std::string& label) : path_(path) {
    parse_header(label);
    rewind();
  }

  double announced() const override { return vertex_.count; }

  void rewind() override {
    done_ = 0;
    if (ascii_) {
      lines_.reset(new LineReader(path_, body_));
      // The header's order of elements is the order of the data in the body, so the first before_
      // elements are passed over in that order to arrive at the first vertex.
      for (std::size_t e = 0; e < before_; ++e) skip_ascii(elements_[e]);
    } else {
      f_ = open_file(path_, "rb");
      if (std::fseek(f_.get(), body_, SEEK_SET) != 0) fail("cannot seek in it");
      for (std::size_t e = 0; e < before_; ++e) skip_binary(elements_[e]);
    }
  }

  std::size_t read(std::size_t max, double* xyz, double* label) override {
    const double left = vertex_.count - done_;
    // The minimum is taken in doubles, before the cast. What comes back is exactly this many
    // points: the two readers throw if the file ends sooner, and they also advance done_.
    const std::size_t k = static_cast<std::size_t>(std::min(static_cast<double>(max), left));
    if (k == 0) return 0;
    if (ascii_) {
      read_ascii(k, xyz, label);
    } else {
      read_binary(k, xyz, label);
    }
    return k;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error(tfm::format("cannot read \"%s\": %s", path_, what));
  }

  // Reads the header byte by byte, checks its grammar, finds the vertex element and the columns
  // wanted from it, and works out the layout of a binary vertex record. rewind() needs body_,
  // before_ and the format flags set here, so this must run first.
  void parse_header(const std::string& label) {
    File f = open_file(path_, "rb");
    std::string line;
    std::vector<std::string> w;
    long at = 0;
    int number = 0;
    bool ended = false, format = false;
    int c;
    while (!ended) {
      line.clear();
      while ((c = std::fgetc(f.get())) != EOF && c != '\n') {
        line.push_back(static_cast<char>(c));
        // A binary file that is no PLY may hold no newline for gigabytes; the limit keeps it from
        // being gathered into one string.
        if (line.size() > 4096) fail("its header has a line longer than 4096 bytes");
      }
      if (c == EOF && line.empty()) break;
      // Taken after each line, so when the loop ends at "end_header" it is the offset of the byte
      // after that line's newline, where the body starts. In a binary file being off by one byte
      // would spoil all the values.
      at = std::ftell(f.get());
      ++number;
      if (!line.empty() && line[line.size() - 1] == '\r') line.resize(line.size() - 1);
      split_fields(line, 0, w);
      if (number == 1) {
        if (w.size() != 1 || w[0] != "ply") fail("it is not a PLY file (it does not start with the line \"ply\")");
        continue;
      }
      if (w.empty()) continue;
      const std::string& key = w[0];
      if (key == "format") {
        if (w.size() < 2) fail("its format line names no format");
        if (w[1] == "ascii") {
          ascii_ = true;
        } else if (w[1] == "binary_little_endian") {
          swap_ = !little_endian_host();
        } else if (w[1] == "binary_big_endian") {
          swap_ = little_endian_host();
        } else {
          fail(tfm::format("line %d of its header names no known format", number));
        }
        format = true;
      } else if (key == "element") {
        double count;
        // The comparison with floor refuses fractions, and also NaN, which is unequal even to
        // itself.
        if (w.size() != 3 || !parse_number(w[2], count) || count < 0 || count != std::floor(count)) {
          fail(tfm::format("line %d of its header must be \"element <name> <count>\"", number));
        }
        PlyElement e;
        e.name = w[1];
        e.count = count;
        elements_.push_back(e);
      } else if (key == "property") {
        if (elements_.empty()) fail(tfm::format("line %d of its header comes before any element", number));
        PlyProperty p;
        if (w.size() == 5 && w[1] == "list") {
          p.list = true;
          p.count_type = ply_type(w[2]);
          p.type = ply_type(w[3]);
          p.name = w[4];
          // A list's length must be an integer, so the floating types are refused. The test relies
          // on the enum listing them after the integer types.
          if (p.count_type == kNone || p.type == kNone || p.count_type >= kFloat32) {
            fail(tfm::format("line %d of its header has an unknown list type", number));
          }
        } else if (w.size() == 3 && ply_type(w[1]) != kNone) {
          p.type = ply_type(w[1]);
          p.name = w[2];
        } else {
          fail(tfm::format("line %d of its header (\"%s\") must be \"property <type> <name>\" with a PLY type",
                           number, line));
        }
        // A property belongs to the element declared last, which is why one that comes before any
        // element is refused above.
        elements_.back().props.push_back(p);
      } else if (key == "end_header") {
        ended = true;
      } else if (key != "comment" && key != "obj_info") {
        fail(tfm::format("line %d of its header (\"%s\") is not a PLY header line", number, line));
      }
    }
    if (!ended) fail("its header has no \"end_header\" line");
    if (!format) fail("its header has no \"format\" line");
    body_ = at;
    // The number of elements stands for "not found", as it is no valid index. If several elements
    // are called "vertex", the first is used.
    before_ = elements_.size();
    for (std::size_t e = 0; e < elements_.size(); ++e) {
      if (elements_[e].name == "vertex") {
        before_ = e;
        break;
      }
    }
    if (before_ == elements_.size()) fail("it has no \"vertex\" element");
    vertex_ = elements_[before_];
    std::vector<std::string> names;
    for (std::size_t j = 0; j < vertex_.props.size(); ++j) {
      // With no lists, all vertex records have the same length, which the fixed offsets below and
      // the block reads in read_binary depend on.
      if (vertex_.props[j].list) fail("its vertices have a list property, which point files cannot have");
      names.push_back(vertex_.props[j].name);
    }
    for (int d = 0; d < 3; ++d) {
      col_[d] = find_name(names, axis_name(d), false);
      if (col_[d] < 0) fail(tfm::format("its vertices have no property %s (they have: %s)", axis_name(d),
                                        name_list(names)));
    }
    if (!label.empty()) {
      label_ = find_name(names, label, false);
      if (label_ < 0) {
        fail(tfm::format("its vertices have no property \"%s\" for the labels (they have: %s)", label,
                         name_list(names)));
      }
    }
    record_ = 0;
    for (std::size_t j = 0; j < vertex_.props.size(); ++j) {
      // Binary PLY records are packed, without padding, so an offset is the sum of the sizes
      // before it. For float x, y, z and a double label the offsets are 0, 4, 8, 12 and the record
      // is 20 bytes long.
      offset_.push_back(record_);
      record_ += ply_size(vertex_.props[j].type);
    }
  }

  void truncated(const PlyElement& e) const {
    fail(tfm::format("it ends inside element \"%s\" (%.0f records announced)", e.name, e.count));
  }

  void skip_binary(const PlyElement& e) {
    bool lists = false;
    long rec = 0;
    for (std::size_t j = 0; j < e.props.size(); ++j) {
      lists = lists || e.props[j].list;
      rec += ply_size(e.props[j].type);
    }
    if (!lists) {
      for (double left = e.count * rec; left > 0;) {
        // fseek takes a long, which has 32 bits on some platforms, so a long stretch is crossed in
        // steps of at most 1e9 bytes: 2.5e9 bytes take three steps.
        const long step = static_cast<long>(std::min(left, 1e9));
        if (std::fseek(f_.get(), step, SEEK_CUR) != 0) truncated(e);
        left -= step;
      }
      return;
    }
    unsigned char b[8];
    // A list makes record lengths vary, so the records must be walked one at a time, reading each
    // list's count to learn how far to jump.
    for (double r = 0; r < e.count; ++r) {
      for (std::size_t j = 0; j < e.props.size(); ++j) {
        const PlyProperty& p = e.props[j];
        long skip = ply_size(p.type);
        if (p.list) {
          if (std::fread(b, 1, ply_size(p.count_type), f_.get()) != static_cast<std::size_t>(ply_size(p.count_type))) {
            truncated(e);
          }
          // For "list uchar int" with a count byte of 3, one byte is read and 3 * 4 = 12 are
          // skipped.
          skip *= static_cast<long>(decode(b, p.count_type, swap_));
        }
        if (skip > 0 && std::fseek(f_.get(), skip, SEEK_CUR) != 0) truncated(e);
      }
    }
  }

  void skip_ascii(const PlyElement& e) {
    std::string line;
    for (double r = 0; r < e.count;) {
      if (!lines_->next(line)) truncated(e);
      // Blank lines are not records. read_ascii passes over them too, so both agree on where the
      // vertices begin.
      if (line.find_first_not_of(" \t") != std::string::npos) r += 1;
    }
  }

  void read_binary(std::size_t k, double* xyz, double* label) {
    buf_.resize(k * record_);
    // Asking for k whole records makes the result a record count: a file that ends in the middle
    // of a record gives fewer than k and is reported as truncated.
    if (std::fread(buf_.data(), record_, k, f_.get()) != k) truncated(vertex_);
    for (std::size_t j = 0; j < k; ++j) {
      const unsigned char* r = buf_.data() + j * record_;
      double* c = xyz + 3 * j;
      for (int d = 0; d < 3; ++d) c[d] = decode(r + offset_[col_[d]], vertex_.props[col_[d]].type, swap_);
      check_coordinates(c, done_, [this] { return tfm::format(" (vertex %.0f of \"%s\")", done_ + 1, path_); });
      label[j] = label_ >= 0 ? decode(r + offset_[label_], vertex_.props[label_].type, swap_) : done_ + 1;
      done_ += 1;
    }
  }

  void read_ascii(std::size_t k, double* xyz, double* label) {
    std::string line;
    const std::size_t want = vertex_.props.size();
    for (std::size_t j = 0; j < k;) {
      if (!lines_->next(line)) truncated(vertex_);
      split_fields(line, 0, fields_);
      if (fields_.empty()) continue;
      // Unlike the text files, a line must have a value for each declared property, not just for
      // the columns used: a shorter one means the line does not follow the header.
      if (fields_.size() < want) {
        fail(tfm::format("line %d of its body has %d value%s where a vertex has %d", lines_->line(),
                         fields_.size(), fields_.size() == 1 ? "" : "s", want));
      }
      double* c = xyz + 3 * j;
      for (int d = 0; d < 3; ++d) {
        if (!parse_number(fields_[col_[d]], c[d])) {
          fail(tfm::format("line %d of its body has \"%s\" where a number is due", lines_->line(),
                           fields_[col_[d]]));
        }
      }
      check_coordinates(c, done_, [this] { return tfm::format(" (vertex %.0f of \"%s\")", done_ + 1, path_); });
      if (label_ >= 0) {
        if (!parse_number(fields_[label_], label[j])) {
          fail(tfm::format("line %d of its body has \"%s\" where a number is due", lines_->line(),
                           fields_[label_]));
        }
      } else {
        label[j] = done_ + 1;
      }
      done_ += 1;
      ++j;
    }
  }

  std::string path_;
  bool ascii_ = false, swap_ = false;
  // Offset in bytes of the body's first byte, set by parse_header and the start of each pass.
  long body_ = 0;
  std::vector<PlyElement> elements_;
  // Index of the vertex element, and so the number of elements to skip before it.
  std::size_t before_ = 0;
  PlyElement vertex_;
  int col_[3] = {0, 1, 2};
  int label_ = -1;
  // Byte offset of each vertex property within a record, parallel to vertex_.props; record_ is the
  // length of the whole record.
  std::vector<long> offset_;
  long record_ = 0;
  // f_ is used for binary bodies, lines_ for ASCII ones; rewind() sets up whichever the format
  // needs.
  File f_;
  std::unique_ptr<LineReader> lines_;
  std::vector<unsigned char> buf_;
  std::vector<std::string> fields_;
};

std::string extension(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of("/\\");
  // A dot before the last slash belongs to a directory: "run.2/points" has no extension, while
  // "run.2/points.PLY" gives "ply".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return lower(path.substr(dot + 1));
}

}  // namespace

std::unique_ptr<PointSource> matrix_source(const double* xyz, std::size_t n, const double* labels,
                                           std::size_t nlab) {
  return std::unique_ptr<PointSource>(new MatrixSource(xyz, n, labels, nlab));
}

std::unique_ptr<PointSource> file_source(const std::string& path, const std::string& label) {
  // The zeros stay in place when the file has fewer than 4 bytes, so a short file simply fails the
  // comparison with "ply".
  char magic[4] = {0, 0, 0, 0};
  {
    File f = open_file(path, "rb");
    if (std::fread(magic, 1, 4, f.get()) == 0 && std::ferror(f.get())) {
      throw std::runtime_error(tfm::format("cannot read \"%s\"", path));
    }
  }
  const std::string ext = extension(path);
  // The line end after "ply" is part of the test, so a text file whose first word merely starts
  // with these letters is not taken for a PLY.
  const bool ply = std::memcmp(magic, "ply", 3) == 0 && (magic[3] == '\n' || magic[3] == '\r');
  // Either sign is enough. A PLY under another name is read as one, and a file named .ply without
  // the first line goes to PlySource as well, whose message says what is wrong with it.
  if (ext == "ply" || ply) return std::unique_ptr<PointSource>(new PlySource(path, label));
  if (ext == "csv") return std::unique_ptr<PointSource>(new TextSource(path, ',', label));
  if (ext == "xyz" || ext == "txt" || ext == "pts") {
    // The comma is passed here too. Blanks split fields whatever the separator is, so this accepts
    // both "1 2 3" and "1,2,3".
    return std::unique_ptr<PointSource>(new TextSource(path, ',', label));
  }
  throw std::runtime_error(tfm::format(
      "cannot read \"%s\": point files are .ply, .xyz (or .txt) and .csv, and this one is neither "
      "by its extension nor a PLY file by its first line",
      path));
}

}  // namespace files
}  // namespace tarnwick

namespace {

using tarnwick::files::PointSource;

// Chunks of points from a source, with their numbers.
const std::size_t kChunk = 1 << 18;

// A path takes precedence over the matrix, whose arrays are then ignored. The matrix source only
// borrows its arrays, so they must stay alive as long as the returned source.
std::unique_ptr<PointSource> source_of(const PointInput& input) {
  if (!input.path.empty()) return tarnwick::files::file_source(input.path, input.label);
  return tarnwick::files::matrix_source(input.xyz, input.n, input.labels, input.n);
}

}  // namespace

std::unique_ptr<PointSource> point_source(const PointInput& input) { return source_of(input); }

// One pass gathers the count, the bounding box, an even sample and up to four spanning points,
// with memory bounded by the chunk and the sample. An empty source is no error: n is 0, lower is
// Inf, upper is -Inf, and the sample and span have no columns.
Rcpp::List scan_points(const PointInput& source, double sample_size) {
  std::unique_ptr<PointSource> src = source_of(source);
  // Written as a negated comparison so that NaN is refused too.
  if (!(sample_size >= 1)) throw std::invalid_argument("the sample size must be at least 1");
  // Beyond the points any source holds, a larger sample changes nothing.
  const std::size_t target = static_cast<std::size_t>(std::min(sample_size, 1e15));
  std::vector<double> xyz(3 * kChunk), lab(kChunk);
  double lo[3], hi[3];
  for (int d = 0; d < 3; ++d) {
    lo[d] = std::numeric_limits<double>::infinity();
    hi[d] = -lo[d];
  }
  // Every `step`-th point; when the sample is full, every other one goes
  // and the step doubles, so the sample stays spread over the whole source
  // without knowing its length.
  std::vector<double> sample;
  double step = 1;
  // Points that span the cloud's dimension, in source order: the first, the
  // first other one, the first off their line, the first off their plane.
  std::vector<double> span;  // x, y, z, number (1-based), label
  std::vector<tarnwick::Point> sp;
  double n = 0;
  for (;;) {
    const std::size_t k = src->read(kChunk, xyz.data(), lab.data());
    if (k == 0) break;
    for (std::size_t j = 0; j < k; ++j, n += 1) {
      const double* c = &xyz[3 * j];
      for (int d = 0; d < 3; ++d) {
        lo[d] = std::min(lo[d], c[d]);
        hi[d] = std::max(hi[d], c[d]);
      }
      if (std::fmod(n, step) == 0) {
        sample.insert(sample.end(), c, c + 3);
        // With a target of 2, points 0, 1, 2, 3 fill the sample; 0 and 2 stay and the step becomes
        // 2. Points 4 and 6 fill it again; 0 and 4 stay and the step becomes 4. What remains is
        // always the multiples of the new step, so later points continue the same pattern. A
        // source with fewer than twice the target keeps all its points.
        if (sample.size() / 3 >= 2 * target) {
          std::size_t kept = 0;
          // Compacts in place: `kept` never runs ahead of `s`, so no point is overwritten before
          // it has been moved.
          for (std::size_t s = 0; s < sample.size() / 3; s += 2, ++kept) {
            std::copy(&sample[3 * s], &sample[3 * s] + 3, &sample[3 * kept]);
          }
          sample.resize(3 * kept);
          step *= 2;
        }
      }
      if (sp.size() < 4) {
        const tarnwick::Point p(c[0], c[1], c[2]);
        bool take = false;
        // The number found so far picks the test, and each test needs what the earlier ones
        // ensured: a line needs two distinct points, a plane three that are not collinear. A
        // rejected point lies in the span already found, so it need not be looked at again. For
        // (0,0,0), (0,0,0), (1,0,0), (2,0,0), (0,1,0) the points numbered 1, 3 and 5 are taken.
        // The final count is the cloud's dimension plus one.
        switch (sp.size()) {
          case 0: take = true; break;
          case 1: take = p != sp[0]; break;
          case 2: take = !CGAL::collinear(sp[0], sp[1], p); break;
          default: take = CGAL::orientation(sp[0], sp[1], sp[2], p) != CGAL::COPLANAR;
        }
        if (take) {
          sp.push_back(p);
          const double r[5] = {c[0], c[1], c[2], n + 1, lab[j]};
          span.insert(span.end(), r, r + 5);
        }
      }
    }
    Rcpp::checkUserInterrupt();
  }
  const int s = static_cast<int>(sample.size() / 3);
  Rcpp::NumericMatrix smp(3, s);
  std::copy(sample.begin(), sample.end(), REAL(smp));
  Rcpp::NumericMatrix spn(5, static_cast<int>(span.size() / 5));
  std::copy(span.begin(), span.end(), REAL(spn));
  return Rcpp::List::create(Rcpp::Named("n") = n,
                            Rcpp::Named("lower") = Rcpp::NumericVector(lo, lo + 3),
                            Rcpp::Named("upper") = Rcpp::NumericVector(hi, hi + 3),
                            Rcpp::Named("sample") = smp, Rcpp::Named("span") = spn);
}

// Collects the points inside the box `b`, given as the three lower bounds and then the three upper
// ones, or all points when `b` is null. Source order is kept, and points and labels are appended
// together, so column j of the matrix goes with label j.
Rcpp::List read_point_file(const PointInput& source, const double* b) {
  std::unique_ptr<PointSource> src = source_of(source);
  const bool all = b == nullptr;
  std::vector<double> xyz(3 * kChunk), lab(kChunk), out, out_lab;
  const double announced = src->announced();
  // When the source announces its size, a result too large for R is refused before anything is
  // read, and the vectors get their full size at once instead of growing. With a box the announced
  // count says little about the result, so neither is done.
  if (all && announced > 0) {
    if (announced > static_cast<double>(INT_MAX)) {
      throw std::length_error("too many points for an R matrix; use tiles and a file for the result");
    }
    out.reserve(3 * static_cast<std::size_t>(announced));
    out_lab.reserve(static_cast<std::size_t>(announced));
  }
  for (;;) {
    const std::size_t k = src->read(kChunk, xyz.data(), lab.data());
    if (k == 0) break;
    for (std::size_t j = 0; j < k; ++j) {
      const double* c = &xyz[3 * j];
      // The bounds are inclusive, so a point lying exactly on a face shared by two boxes is
      // returned for both.
      if (!all && !(c[0] >= b[0] && c[1] >= b[1] && c[2] >= b[2] && c[0] <= b[3] && c[1] <= b[4] &&
                    c[2] <= b[5])) {
        continue;
      }
      out.insert(out.end(), c, c + 3);
      out_lab.push_back(lab[j]);
    }
    // Needed besides the early test, because a box or a source that announces no count gives a
    // total known only while reading. Testing once per chunk stops the pass soon after the limit,
    // and before the cast to int below.
    if (out_lab.size() > static_cast<std::size_t>(INT_MAX)) {
      throw std::length_error("too many points for an R matrix; use tiles and a file for the result");
    }
    Rcpp::checkUserInterrupt();
  }
  Rcpp::NumericMatrix m(Rcpp::no_init(3, static_cast<int>(out_lab.size())));
  std::copy(out.begin(), out.end(), REAL(m));
  return Rcpp::List::create(Rcpp::Named("points") = m,
                            Rcpp::Named("labels") = Rcpp::NumericVector(out_lab.begin(), out_lab.end()));
}
