// Meshes in and out of files: PLY read by the one PLY reader (ply.h), and
// the one writer of each format, streaming from the R matrices into a file
// written whole or not at all (file_io.h): binary little-endian PLY with
// shared vertices (ply.h's writer), binary STL, Wavefront OBJ text.
#include "geometry.h"
#include "checked_writes.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "file_io.h"
#include "ply.h"

namespace {

using tarnwick::files::AtomicFile;

// Vertices, faces or triangles handled per round: 65536. Mesh data passes between file and R in
// blocks of this many records, so the working buffers need not grow with the vertex or triangle
// count, and both readers check for Ctrl-C between blocks.
const std::size_t kChunk = 1 << 16;

// The list property of the faces that holds their corners.
int corner_list(const tarnwick::ply::Reader& r, const tarnwick::ply::Element& face) {
  // A list under either usual name wins at once, wherever it stands among the properties.
  // Otherwise a list of another name is accepted, but only when it is the sole one: with none or
  // with two or more there is no telling which holds the corners.
  int any = -1, lists = 0;
  for (std::size_t j = 0; j < face.props.size(); ++j) {
    const tarnwick::ply::Property& p = face.props[j];
    if (!p.list) continue;
    if (p.name == "vertex_indices" || p.name == "vertex_index") return static_cast<int>(j);
    any = static_cast<int>(j);
    ++lists;
  }
  if (lists != 1) r.fail("its faces have no list property \"vertex_indices\"");
  return any;
}

// The faces as triangles (1-based), each fanned out from its first corner
// in its own winding.
std::vector<int> read_faces(tarnwick::ply::Reader& r, std::size_t f, double nv) {
  const tarnwick::ply::Element& face = r.header().elements[f];
  const int list = corner_list(r, face);
  r.seek(f);
  std::vector<int> it;
  // Sized as if each face were a triangle; larger polygons make the vector grow. The bound keeps
  // the count within what an int-sized matrix could hold, and a larger count simply goes without
  // the reservation.
  if (face.count <= static_cast<double>(INT_MAX) / 3) it.reserve(3 * static_cast<std::size_t>(face.count));
  std::vector<double> items, lengths;
  const std::vector<int> none;
  double number = 0;
  for (;;) {
    items.clear();
    lengths.clear();
    // No scalar columns are wanted, only the list: `items` receives the corners of all the block's
    // faces end to end, `lengths` the number of corners of each face. Zero faces read ends the
    // loop.
    if (r.read(kChunk, none, nullptr, list, &items, &lengths) == 0) break;
    std::size_t at = 0;
    for (std::size_t j = 0; j < lengths.size(); ++j) {
      number += 1;
      const std::size_t k = static_cast<std::size_t>(lengths[j]);
      for (std::size_t c = 0; c < k; ++c) {
        const double v = items[at + c];
        // Written as a negated conjunction so that NaN is refused too, since every comparison with
        // it is false. Passing also makes the casts to int below exact, and the + 1 cannot
        // overflow because the caller has limited nv to INT_MAX.
        if (!(v >= 0 && v < nv && v == std::floor(v))) {
          r.fail(tfm::format("a face refers to vertex %s, but vertices are numbered from 0 to %.0f",
                             tfm::format("%.15g", v), nv - 1));
        }
      }
      if (k < 3) {
        r.fail(tfm::format("face %.0f has %d corner%s; a face needs at least 3", number,
                           static_cast<int>(k), k == 1 ? "" : "s"));
      }
      // A face of k corners gives k - 2 triangles. The quad 4 5 6 7 becomes, 1-based, 5 6 7 and 5
      // 7 8: the first corner is repeated and the others keep their order, which preserves the
      // winding.
      for (std::size_t c = 1; c + 1 < k; ++c) {
        it.push_back(static_cast<int>(items[at]) + 1);
        it.push_back(static_cast<int>(items[at + c]) + 1);
        it.push_back(static_cast<int>(items[at + c + 1]) + 1);
      }
      // Moves to the next face's first corner in `items`; faces may differ in length, so the
      // position has to be accumulated.
      at += k;
    }
    // The limit is on triangles, not on faces, as one polygon can yield many. It is what lets
    // read_ply_mesh() cast the number of columns to int.
    if (it.size() / 3 > static_cast<std::size_t>(INT_MAX)) {
      r.fail("it has more triangles than an R matrix holds");
    }
    Rcpp::checkUserInterrupt();
  }
  return it;
}

}  // namespace

// Reads the vertices first, then the faces if there are any, and returns `vb` (4 x vertices), `it`
// (3 x triangles, 1-based) and the list of further vertex properties. The corners are checked
// against the vertex count, so `it` never points outside `vb`.
Rcpp::List read_ply_mesh(const std::string& path) {
  tarnwick::ply::Reader r(path);
  const std::size_t v = tarnwick::ply::vertex_element(r);
  std::vector<int> want = tarnwick::ply::coordinate_columns(r, v);
  const tarnwick::ply::Element& vertex = r.header().elements[v];
  if (vertex.count > static_cast<double>(INT_MAX)) {
    r.fail("it has more vertices than an R matrix holds");
  }
  // Every other scalar vertex property, in the file's order.
  std::vector<std::string> names;
  // The three coordinates stay at the front of `want` and each further column is appended together
  // with its name. Hence names[p] belongs to want[3 + p], which the copying loop relies on. List
  // properties are left out, having no single value per vertex.
  for (std::size_t j = 0; j < vertex.props.size(); ++j) {
    const int jj = static_cast<int>(j);
    if (vertex.props[j].list || jj == want[0] || jj == want[1] || jj == want[2]) continue;
    want.push_back(jj);
    names.push_back(vertex.props[j].name);
  }
  // Sought before anything of the vertices' size is allocated: a count the
  // file cannot hold is refused here.
  r.seek(v);
  const int nv = static_cast<int>(vertex.count);
  // The memory starts out unset, here and in the property vectors; the loop below fills all four
  // rows and each property for every vertex it reads.
  Rcpp::NumericMatrix vb(Rcpp::no_init(4, nv));
  double* xyz = REAL(vb);
  Rcpp::List properties(names.size());
  // Plain pointers into the property vectors, so that the inner loop does not go through Rcpp's
  // proxies. The vectors stay alive because `properties` holds them.
  std::vector<double*> column(names.size());
  for (std::size_t p = 0; p < names.size(); ++p) {
    properties[p] = Rcpp::NumericVector(Rcpp::no_init(nv));
    column[p] = REAL(properties[p]);
  }
  properties.attr("names") = names;
  const std::size_t w = want.size();
  std::vector<double> buf(kChunk * w);
  std::size_t at = 0;
  for (;;) {
    const std::size_t k = r.read(kChunk, want, buf.data());
    if (k == 0) break;
    // `at` runs on across blocks while j restarts at 0 in each, so the second block's first record
    // goes to column 65536.
    for (std::size_t j = 0; j < k; ++j, ++at) {
      const double* rec = &buf[j * w];
      double* c = xyz + 4 * at;
      c[0] = rec[0];
      c[1] = rec[1];
      c[2] = rec[2];
      // The fourth row is the homogeneous coordinate, 1 for an ordinary point.
      c[3] = 1;
      for (std::size_t p = 0; p < names.size(); ++p) column[p][at] = rec[3 + p];
    }
    Rcpp::checkUserInterrupt();
  }
  const int f = r.header().find("face");
  std::vector<int> corners;
  // A file without a face element is a point set: `corners` stays empty and `it` gets 3 rows and
  // no columns.
  if (f >= 0) corners = read_faces(r, static_cast<std::size_t>(f), vertex.count);
  Rcpp::IntegerMatrix it(Rcpp::no_init(3, static_cast<int>(corners.size() / 3)));
  std::copy(corners.begin(), corners.end(), INTEGER(it));
  return Rcpp::List::create(Rcpp::Named("vb") = vb, Rcpp::Named("it") = it,
                            Rcpp::Named("properties") = properties);
}

namespace {

// The triangles' corners, 0-based: from `it` (3 x m, 1-based) or, for a
// soup, the columns in threes.
class Corners {
 public:
  // Keeps a bare pointer into `it`, so the R object must outlive this one. In a soup, columns
  // beyond a multiple of three form no triangle: 7 columns give 2.
  Corners(SEXP it, std::size_t columns)
      : it_(Rf_isNull(it) ? nullptr : INTEGER(it)),
        m_(Rf_isNull(it) ? columns / 3 : static_cast<std::size_t>(Rf_ncols(it))) {}
  std::size_t triangles() const { return m_; }
  // k counts corners across all triangles, so corner c of triangle j is 3 * j + c. The caller
  // keeps k below 3 * triangles(); it is not checked here. In a soup the corner's own number is
  // its column.
  std::uint32_t operator()(std::size_t k) const {
    return it_ == nullptr ? static_cast<std::uint32_t>(k) : static_cast<std::uint32_t>(it_[k] - 1);
  }

 private:
  const int* it_;
  std::size_t m_;
};

// The layout must be complete before the MeshWriter is made from it; then come all the vertices,
// all the triangles and finish(), in that order.
void write_ply(AtomicFile& out, const Rcpp::NumericMatrix& xyz, const Corners& corners,
               SEXP labels, SEXP group, const std::vector<std::string>& comments,
               SEXP properties) {
  tarnwick::ply::MeshWriter::Layout layout;
  const std::size_t n = static_cast<std::size_t>(xyz.ncol());
  layout.vertices = static_cast<double>(n);
  layout.triangles = static_cast<double>(corners.triangles());
  layout.labels = !Rf_isNull(labels);
  layout.groups = !Rf_isNull(group);
  layout.comments = comments;
  // Further properties: a named list of double vectors, one value per vertex.
  std::vector<const double*> more;
  if (!Rf_isNull(properties)) {
    const SEXP names = Rf_getAttrib(properties, R_NamesSymbol);
    for (R_xlen_t j = 0; j < XLENGTH(properties); ++j) {
      layout.properties.push_back(CHAR(STRING_ELT(names, j)));
      // `more` borrows the R vectors' memory and keeps the order of layout.properties, so that
      // values and declared names correspond.
      more.push_back(REAL(VECTOR_ELT(properties, j)));
    }
  }
  tarnwick::ply::MeshWriter ply(out, layout);
  const std::size_t w = ply.width();
  const double* p = REAL(xyz);
  const double* lab = layout.labels ? REAL(labels) : nullptr;
  const double* grp = layout.groups ? REAL(group) : nullptr;
  std::vector<double> rec;
  for (std::size_t first = 0; first < n; first += kChunk) {
    const std::size_t k = std::min(kChunk, n - first);
    rec.resize(k * w);
    for (std::size_t j = 0; j < k; ++j) {
      double* r = &rec[j * w];
      const std::size_t v = first + j;
      r[0] = p[3 * v];
      r[1] = p[3 * v + 1];
      r[2] = p[3 * v + 2];
      // Label and group take a slot only when present, and the properties follow. With a group, no
      // labels and two properties, the group is r[3] and the properties are r[4] and r[5].
      std::size_t at = 3;
      if (lab != nullptr) r[at++] = lab[v];
      if (grp != nullptr) r[at++] = grp[v];
      for (std::size_t q = 0; q < more.size(); ++q) r[at++] = more[q][v];
    }
    ply.vertices(rec.data(), k);
  }
  std::vector<std::uint32_t> tri;
  const std::size_t m = corners.triangles();
  for (std::size_t first = 0; first < m; first += kChunk) {
    const std::size_t k = std::min(kChunk, m - first);
    tri.resize(3 * k);
    for (std::size_t j = 0; j < 3 * k; ++j) tri[j] = corners(3 * first + j);
    ply.triangles(tri.data(), k);
  }
  ply.finish();
}

// Stores v as a 4-byte float, least significant byte first whatever the host's order: 1.0 becomes
// 00 00 80 3F. Doubles are rounded to float precision here.
void put_float(unsigned char* to, double v) {
  const float f = static_cast<float>(v);
  unsigned char b[4];
  std::memcpy(b, &f, 4);
  const bool little = tarnwick::ply::little_endian_host();
  for (int k = 0; k < 4; ++k) to[k] = little ? b[k] : b[3 - k];
}

// Binary STL: an 80-byte header that does not start with "solid" (readers
// take that for ASCII STL), the count, and per triangle its unit normal
// and corners as floats and two zero bytes.
void write_stl(AtomicFile& out, const Rcpp::NumericMatrix& xyz, const Corners& corners) {
  const std::size_t m = corners.triangles();
  // The format's count field has 32 bits, so a larger number would be cut off in the cast below.
  if (static_cast<double>(m) > 4294967295.0) throw std::length_error("too many triangles for an STL file");
  unsigned char head[84] = {0};
  const char* title = "binary STL written by Tarnwick";
  std::memcpy(head, title, std::strlen(title));
  const std::uint32_t count = static_cast<std::uint32_t>(m);
  // The count goes out byte by byte, lowest first, independent of the host: 258 is stored as 2, 1,
  // 0, 0.
  for (int k = 0; k < 4; ++k) head[80 + k] = static_cast<unsigned char>(count >> (8 * k));
  out.write(head, 84);
  const double* p = REAL(xyz);
  std::vector<unsigned char> buf;
  for (std::size_t first = 0; first < m; first += kChunk) {
    const std::size_t k = std::min(kChunk, m - first);
    // 50 bytes per triangle: 12 of normal, 36 of corners, 2 left over. Zeroing the block anew sets
    // those last two, which nothing below writes.
    buf.assign(50 * k, 0);
    for (std::size_t j = 0; j < k; ++j) {
      const double* a = p + 3 * corners(3 * (first + j));
      const double* b = p + 3 * corners(3 * (first + j) + 1);
      const double* c = p + 3 * corners(3 * (first + j) + 2);
      // (b - a) x (c - a), scaled to length 1 (left at 0 when it is 0);
      // the squares summed in extended precision, as R's colSums() does.
      const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
      const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
      // For a = (0,0,0), b = (2,0,0), c = (0,3,0) this is (0,0,6), of length 6, and the stored
      // normal is (0,0,1). Swapping two corners would flip its sign, so the normal follows the
      // winding.
      double nrm[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                       u[0] * v[1] - u[1] * v[0]};
      const double sq[3] = {nrm[0] * nrm[0], nrm[1] * nrm[1], nrm[2] * nrm[2]};
      long double sum = 0;
      for (int d = 0; d < 3; ++d) sum += sq[d];
      double len = std::sqrt(static_cast<double>(sum));
      // Dividing by 1 keeps a zero vector zero, where 0 / 0 would put NaN into the file.
      if (len == 0) len = 1;
      unsigned char* r = &buf[50 * j];
      for (int d = 0; d < 3; ++d) put_float(r + 4 * d, nrm[d] / len);
      for (int d = 0; d < 3; ++d) {
        put_float(r + 12 + 4 * d, a[d]);
        put_float(r + 24 + 4 * d, b[d]);
        put_float(r + 36 + 4 * d, c[d]);
      }
    }
    out.write(buf.data(), buf.size());
  }
  out.commit();
}

// OBJ text: "v" lines with 17 significant digits (they read back exactly)
// and "f" lines of 1-based vertex numbers.
void write_obj(AtomicFile& out, const Rcpp::NumericMatrix& xyz, const Corners& corners) {
  const std::string head = "# written by Tarnwick\n";
  out.write(head.data(), head.size());
  const std::size_t n = static_cast<std::size_t>(xyz.ncol());
  const double* p = REAL(xyz);
  std::string text;
  // Room enough for either kind of line: a %.17g number takes at most 24 characters, so a "v" line
  // has at most 77.
  char line[128];
  // Collects lines and passes them on once about a megabyte has gathered, so that there is not one
  // file write per line.
  const auto put = [&](int len) {
    text.append(line, static_cast<std::size_t>(len));
    if (text.size() >= (1 << 20)) {
      out.write(text.data(), text.size());
      text.clear();
    }
  };
  for (std::size_t v = 0; v < n; ++v) {
    put(std::snprintf(line, sizeof line, "v %.17g %.17g %.17g\n", p[3 * v], p[3 * v + 1],
                      p[3 * v + 2]));
  }
  const std::size_t m = corners.triangles();
  for (std::size_t j = 0; j < m; ++j) {
    put(std::snprintf(line, sizeof line, "f %lu %lu %lu\n",
                      static_cast<unsigned long>(corners(3 * j)) + 1,
                      static_cast<unsigned long>(corners(3 * j + 1)) + 1,
                      static_cast<unsigned long>(corners(3 * j + 2)) + 1));
  }
  // What is left below the flush threshold must be written before commit(), or the end of the file
  // would be missing.
  if (!text.empty()) out.write(text.data(), text.size());
  out.commit();
}

}  // namespace

// Labels, group, comments and properties reach the PLY writer only; STL and OBJ carry just the
// geometry. The interrupt check is installed before any writer runs, so it covers the header too.
// An unknown format throws before anything has been written.
void write_mesh_file(const std::string& path, const std::string& format,
                     const Rcpp::NumericMatrix& xyz, SEXP it, SEXP labels, SEXP group,
                     const std::vector<std::string>& comments, double interrupt_after,
                     SEXP properties) {
  const Corners corners(it, static_cast<std::size_t>(xyz.ncol()));
  AtomicFile out(path);
  check_writes(out, interrupt_after);
  if (format == "ply") {
    write_ply(out, xyz, corners, labels, group, comments, properties);
  } else if (format == "stl") {
    write_stl(out, xyz, corners);
  } else if (format == "obj") {
    write_obj(out, xyz, corners);
  } else {
    throw std::invalid_argument("`format` must be \"ply\", \"stl\" or \"obj\"");
  }
}
