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

#include "ply.h"
#include "point_source.h"
#include "tarnwick/alpha_shape.h"

namespace tarnwick {
namespace files {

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

// Text with one point per line: x, y, z (and the label's column) picked
// from a header row of names, or the first three columns without one. A
// first line that is not a row of at least three numbers (a header, or a
// point count as some .xyz files start with) is read as the header.
class TextSource : public PointSource {
 public:
  TextSource(const std::string& path, char sep, const std::string& label)
      : reader_(path), sep_(sep) {
    std::string line;
    std::vector<std::string> f;
    bool header = false;
    while (reader_.line(line)) {
      // Bytes that are no text (a binary file named .csv) on the first
      // line, which would otherwise pass for a header of odd names.
      for (std::size_t j = 0; j < line.size(); ++j) {
        const unsigned char c = static_cast<unsigned char>(line[j]);
        if ((c < 0x20 && c != '\t' && c != '\f' && c != '\v') || c == 0x7f) {
          throw std::runtime_error(tfm::format(
              "cannot read \"%s\": it is not a text file of points (line %d has bytes that are not text)",
              path, reader_.line_number()));
        }
      }
      split_fields(line, sep_, f);
      if (f.empty()) continue;
      double v;
      bool numbers = f.size() >= 3;
      for (std::size_t j = 0; numbers && j < f.size() && j < 3; ++j) numbers = parse_number(f[j], v);
      if (!numbers) {
        header = true;
        skip_ = reader_.line_number();
        names_ = f;
      }
      break;
    }
    col_[0] = 0;
    col_[1] = 1;
    col_[2] = 2;
    double first;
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
      if (found > 0 && found < 3) {
        throw std::runtime_error(tfm::format(
            "cannot read \"%s\": its header names some of x, y, z but not all (columns: %s)", path,
            files::name_list(names_)));
      }
    }
    if (!label.empty()) {
      label_ = named ? find_name(names_, label, false) : -1;
      if (label_ < 0) {
        throw std::runtime_error(tfm::format(
            "cannot read \"%s\": it has no column \"%s\" for the labels (%s)", path, label,
            named ? "columns: " + files::name_list(names_) : std::string("it has no header row of names")));
      }
    }
    need_ = std::max(std::max(col_[0], col_[1]), std::max(col_[2], label_)) + 1;
    rewind();
  }

  std::size_t read(std::size_t max, double* xyz, double* label) override {
    std::size_t k = 0;
    std::string line;
    while (k < max && reader_.line(line)) {
      if (reader_.line_number() <= skip_) continue;
      split_fields(line, sep_, fields_);
      if (fields_.empty()) continue;
      if (static_cast<int>(fields_.size()) < need_) {
        throw std::runtime_error(tfm::format("cannot read \"%s\": line %d has %d value%s, not %d",
                                             reader_.path(), reader_.line_number(), fields_.size(),
                                             fields_.size() == 1 ? "" : "s", need_));
      }
      double* c = xyz + 3 * k;
      for (int d = 0; d < 3; ++d) {
        if (!parse_number(fields_[col_[d]], c[d])) bad(col_[d]);
      }
      check_coordinates(c, done_, [this] {
        return tfm::format(" (line %d of \"%s\")", reader_.line_number(), reader_.path());
      });
      if (label_ >= 0) {
        if (!parse_number(fields_[label_], label[k])) {
          const std::string& s = fields_[label_];
          if (s == "NA" || s.empty()) {
            label[k] = NA_REAL;
          } else {
            bad(label_);
          }
        }
      } else {
        label[k] = done_ + 1;
      }
      done_ += 1;
      ++k;
    }
    return k;
  }
  void rewind() override {
    reader_.seek(0);
    done_ = 0;
  }

 private:
  void bad(int col) const {
    throw std::runtime_error(tfm::format("cannot read \"%s\": line %d has \"%s\" where a number is due",
                                         reader_.path(), reader_.line_number(), fields_[col]));
  }
  InputStream reader_;
  char sep_;
  std::size_t skip_ = 0;
  std::vector<std::string> names_, fields_;
  int col_[3];
  int label_ = -1;
  int need_ = 3;
};

// The vertices of a PLY file, read by the one PLY reader (ply.h): x, y, z
// and the label's property picked from the vertex element's properties.
class PlySource : public PointSource {
 public:
  PlySource(const std::string& path, const std::string& label) : reader_(path) {
    vertex_ = ply::vertex_element(reader_);
    want_ = ply::coordinate_columns(reader_, vertex_);
    if (!label.empty()) want_.push_back(ply::vertex_property(reader_, vertex_, label, "for the labels"));
    rewind();
  }

  double announced() const override { return reader_.header().elements[vertex_].count; }

  void rewind() override {
    done_ = 0;
    reader_.seek(vertex_);
  }

  std::size_t read(std::size_t max, double* xyz, double* label) override {
    const std::size_t w = want_.size();
    buf_.resize(max * w);
    const std::size_t k = reader_.read(max, want_, buf_.data());
    for (std::size_t j = 0; j < k; ++j) {
      const double* r = &buf_[j * w];
      double* c = xyz + 3 * j;
      c[0] = r[0];
      c[1] = r[1];
      c[2] = r[2];
      check_coordinates(c, done_, [this] {
        return tfm::format(" (vertex %.0f of \"%s\")", done_ + 1, reader_.path());
      });
      label[j] = w > 3 ? r[3] : done_ + 1;
      done_ += 1;
    }
    return k;
  }

 private:
  ply::Reader reader_;
  std::size_t vertex_ = 0;
  std::vector<int> want_;
  std::vector<double> buf_;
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
  const bool is_ply = ply::starts_like_ply(path);
  const std::string ext = extension(path);
  if (ext == "ply" || is_ply) return std::unique_ptr<PointSource>(new PlySource(path, label));
  if (ext == "csv") return std::unique_ptr<PointSource>(new TextSource(path, ',', label));
  if (ext == "xyz" || ext == "txt" || ext == "pts") {
    return std::unique_ptr<PointSource>(new TextSource(path, ',', label));
  }
  throw std::runtime_error(tfm::format(
      "cannot read \"%s\": point files are .ply, .xyz (or .txt) and .csv (and, for Tarnwick's "
      "alpha_hull(), .las and .laz), and this one is neither by its extension nor a PLY file by "
      "its first line",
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
