// The tiles' part files joined into one binary PLY with labels, by
// streaming: the calling session holds one part's seam vertices at a time
// and a table of the seam vertices of all parts, never the triangles.
//
// A part (written by a worker, tiles.cpp) lists the vertices of its owned
// triangles, first those no other tile can use, then the seam vertices
// (near or outside its core), which other parts may list too: those are
// the same points, with the same labels, and the join writes each once.
// Passes: the seam vertices of all parts into the table (so the vertex
// count is known for the header); the vertices, part by part; the faces,
// part by part, their corners renumbered. The output is written whole or
// not at all (file_io.h), by the one PLY writer (ply.h).
#include "geometry.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "checked_writes.h"
#include "part_file.h"
#include "ply.h"
#include "point_source.h"

namespace {

using tarnwick::files::File;
using tarnwick::parts::kPartMagic;
using tarnwick::parts::malformed;
using tarnwick::parts::read_exact;
using tarnwick::parts::seek;

struct PartHead {
  std::uint64_t plain, seam, triangles, regular;
};

struct Key {
  double x, y, z;
  bool operator==(const Key& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct KeyHash {
  std::size_t operator()(const Key& k) const {
    // +0.0 and -0.0 compare equal: hash them alike.
    const double c[3] = {k.x == 0 ? 0.0 : k.x, k.y == 0 ? 0.0 : k.y, k.z == 0 ? 0.0 : k.z};
    std::uint64_t h = 1469598103934665603ULL;
    for (int d = 0; d < 3; ++d) {
      std::uint64_t b;
      std::memcpy(&b, &c[d], 8);
      h ^= b + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    }
    return static_cast<std::size_t>(h);
  }
};

const long kHead = tarnwick::parts::kPartHead;

// A part's head, checked against the file's size: the counts size every
// buffer the join allocates, so a damaged or foreign file must fail here.
PartHead read_head(std::FILE* f, const std::string& path) {
  char magic[8];
  PartHead h;
  std::uint64_t v[4];
  if (std::fread(magic, 1, 8, f) != 8 || std::memcmp(magic, kPartMagic, 8) != 0 ||
      std::fread(v, sizeof(std::uint64_t), 4, f) != 4) {
    throw std::runtime_error(tfm::format("\"%s\" is not a tile's part file", path));
  }
  h.plain = v[0];
  h.seam = v[1];
  h.triangles = v[2];
  h.regular = v[3];
  const double size = tarnwick::parts::file_size(f);
  const double want = kHead + 32.0 * (static_cast<double>(h.plain) + static_cast<double>(h.seam)) +
                      12.0 * static_cast<double>(h.triangles);
  if (h.regular > h.triangles || h.plain > UINT32_MAX || h.seam > UINT32_MAX ||
      h.triangles > UINT32_MAX || size != want) {
    malformed(path);
  }
  seek(f, kHead, path);
  return h;
}

}  // namespace

Rcpp::List join_ply_parts(const std::vector<std::string>& parts, const std::string& out,
                          double interrupt_after) {
  const std::size_t k = parts.size();
  std::vector<std::string> path(k);
  std::vector<PartHead> head(k);
  std::unordered_map<Key, std::uint64_t, KeyHash> seam;
  const std::uint64_t unset = UINT64_MAX;
  double plain = 0, faces = 0;
  std::vector<double> rec;
  // Pass 1: every part's seam vertices into the table.
  for (std::size_t t = 0; t < k; ++t) {
    path[t] = parts[t];
    File f = tarnwick::files::open_file(path[t], "rb");
    head[t] = read_head(f.get(), path[t]);
    plain += static_cast<double>(head[t].plain);
    faces += static_cast<double>(head[t].triangles);
    seek(f.get(), kHead + 32.0 * head[t].plain, path[t]);
    rec.resize(4 * head[t].seam);
    read_exact(f.get(), rec.data(), 32, head[t].seam, path[t]);
    for (std::uint64_t j = 0; j < head[t].seam; ++j) {
      const Key key = {rec[4 * j], rec[4 * j + 1], rec[4 * j + 2]};
      seam.emplace(key, unset);
    }
    Rcpp::checkUserInterrupt();
  }
  const double vertices = plain + static_cast<double>(seam.size());
  tarnwick::files::AtomicFile o(out);
  check_writes(o, interrupt_after);
  tarnwick::ply::MeshWriter::Layout layout;
  layout.vertices = vertices;
  layout.triangles = faces;
  layout.labels = true;
  tarnwick::ply::MeshWriter ply(o, layout);
  // Pass 2: the vertices, each part's own first, then its seam vertices
  // not written before.
  std::vector<double> base(k);
  std::uint64_t next = 0;
  std::vector<double> fresh;
  for (std::size_t t = 0; t < k; ++t) {
    File f = tarnwick::files::open_file(path[t], "rb");
    seek(f.get(), kHead, path[t]);
    base[t] = static_cast<double>(next);
    tarnwick::parts::copy_vertices(f.get(), head[t].plain, 4, ply, rec, path[t]);
    next += head[t].plain;
    rec.resize(4 * head[t].seam);
    read_exact(f.get(), rec.data(), 32, head[t].seam, path[t]);
    fresh.clear();
    for (std::uint64_t j = 0; j < head[t].seam; ++j) {
      const Key key = {rec[4 * j], rec[4 * j + 1], rec[4 * j + 2]};
      std::uint64_t& id = seam[key];
      if (id != unset) continue;
      id = next++;
      fresh.insert(fresh.end(), &rec[4 * j], &rec[4 * j] + 4);
    }
    ply.vertices(fresh.data(), fresh.size() / 4);
    Rcpp::checkUserInterrupt();
  }
  // Pass 3: the faces, corners renumbered.
  std::vector<std::uint64_t> seam_id;
  for (std::size_t t = 0; t < k; ++t) {
    File f = tarnwick::files::open_file(path[t], "rb");
    seek(f.get(), kHead + 32.0 * head[t].plain, path[t]);
    rec.resize(4 * head[t].seam);
    read_exact(f.get(), rec.data(), 32, head[t].seam, path[t]);
    seam_id.resize(head[t].seam);
    for (std::uint64_t j = 0; j < head[t].seam; ++j) {
      const Key key = {rec[4 * j], rec[4 * j + 1], rec[4 * j + 2]};
      seam_id[j] = seam[key];
    }
    const std::uint64_t plain = head[t].plain, local = plain + head[t].seam;
    const std::uint64_t first = static_cast<std::uint64_t>(base[t]);
    tarnwick::parts::copy_triangles(f.get(), head[t].triangles, ply, path[t],
                                    [&](std::uint64_t v) {
                                      if (v >= local) malformed(path[t]);
                                      return static_cast<std::uint32_t>(
                                          v < plain ? first + v : seam_id[v - plain]);
                                    });
    Rcpp::checkUserInterrupt();
  }
  ply.finish();
  return Rcpp::List::create(Rcpp::Named("path") = out, Rcpp::Named("vertices") = vertices,
                            Rcpp::Named("triangles") = faces);
}

Rcpp::List join_parts(const std::vector<std::string>& parts) {
  // The corners written out as the single call lists them: every part's
  // regular triangles, then every part's singular ones.
  const std::size_t k = parts.size();
  std::vector<std::string> path(k);
  std::vector<PartHead> head(k);
  double total = 0, regular = 0;
  for (std::size_t t = 0; t < k; ++t) {
    path[t] = parts[t];
    File f = tarnwick::files::open_file(path[t], "rb");
    head[t] = read_head(f.get(), path[t]);
    if (head[t].regular > head[t].triangles) {
      throw std::runtime_error(tfm::format("the part file \"%s\" is malformed", path[t]));
    }
    total += 3.0 * static_cast<double>(head[t].triangles);
    regular += 3.0 * static_cast<double>(head[t].regular);
  }
  if (total > static_cast<double>(INT_MAX)) {
    throw std::length_error("too many boundary triangles for an R matrix; give `filename =` for a file");
  }
  Rcpp::NumericMatrix vertices(Rcpp::no_init(3, static_cast<int>(total)));
  Rcpp::NumericVector vertex_labels(Rcpp::no_init(static_cast<R_xlen_t>(total)));
  double* out = REAL(vertices);
  double* out_labels = REAL(vertex_labels);
  std::size_t at[2] = {0, static_cast<std::size_t>(regular)};
  std::vector<double> rec;
  std::vector<std::uint32_t> corner;
  for (std::size_t t = 0; t < k; ++t) {
    File f = tarnwick::files::open_file(path[t], "rb");
    seek(f.get(), kHead, path[t]);
    const std::uint64_t nv = head[t].plain + head[t].seam;
    rec.resize(4 * nv);
    read_exact(f.get(), rec.data(), 32, nv, path[t]);
    corner.resize(3 * head[t].triangles);
    read_exact(f.get(), corner.data(), 4, corner.size(), path[t]);
    const std::size_t first_singular = 3 * head[t].regular;
    for (std::size_t j = 0; j < corner.size(); ++j) {
      if (corner[j] >= nv) throw std::runtime_error(tfm::format("the part file \"%s\" is malformed", path[t]));
      std::size_t& to = at[j < first_singular ? 0 : 1];
      const double* q = &rec[4 * static_cast<std::size_t>(corner[j])];
      out[3 * to] = q[0];
      out[3 * to + 1] = q[1];
      out[3 * to + 2] = q[2];
      out_labels[to] = q[3];
      ++to;
    }
    Rcpp::checkUserInterrupt();
  }
  return Rcpp::List::create(Rcpp::Named("vertices") = vertices,
                            Rcpp::Named("vertex_labels") = vertex_labels);
}
