// The part files of a grouped call written to one PLY file: a batch of
// groups saves its shared-vertex meshes as one part (write_group_part()),
// and the calling session joins the parts by streaming (join_group_parts()),
// holding one chunk of one part at a time. Groups share no vertices, so a
// part's vertices are written as they are and its faces moved past the
// vertices of the parts before it. A part is this magic, the counts of
// vertices and triangles (64 bits each), the vertex records (x, y, z,
// label, group: doubles) and the triangles (three 0-based uint32 each).
// Parts and output are written whole or not at all (file_io.h), the output
// by the one PLY writer (ply.h).
#include "geometry.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "checked_writes.h"
#include "part_file.h"
#include "ply.h"

namespace {

using tarnwick::files::AtomicFile;
using tarnwick::files::File;
using tarnwick::parts::malformed;
using tarnwick::parts::seek;

const char kGroupPartMagic[8] = {'T', 'W', 'G', 'P', 'A', 'R', 'T', '1'};
const long kGroupPartHead = 8 + 2 * 8;

struct GroupPartHead {
  std::uint64_t vertices, triangles;
};

// A part's head, checked against the file's size before any buffer is
// sized from it.
GroupPartHead read_group_head(std::FILE* f, const std::string& path) {
  char magic[8];
  std::uint64_t v[2];
  if (std::fread(magic, 1, 8, f) != 8 || std::memcmp(magic, kGroupPartMagic, 8) != 0 ||
      std::fread(v, sizeof(std::uint64_t), 2, f) != 2) {
    throw std::runtime_error(tfm::format("\"%s\" is not a grouped call's part file", path));
  }
  const double size = tarnwick::parts::file_size(f);
  const double want = kGroupPartHead + 40.0 * static_cast<double>(v[0]) + 12.0 * static_cast<double>(v[1]);
  if (v[0] > UINT32_MAX || v[1] > UINT32_MAX || size != want) malformed(path);
  seek(f, kGroupPartHead, path);
  return {v[0], v[1]};
}

}  // namespace

void write_group_part(const std::string& path, const Rcpp::NumericMatrix& records,
                      const Rcpp::IntegerMatrix& faces) {
  const std::uint64_t n = static_cast<std::uint64_t>(records.ncol());
  const std::uint64_t m = static_cast<std::uint64_t>(faces.ncol());
  std::vector<std::uint32_t> corner(3 * m);
  const int* it = INTEGER(faces);
  for (std::size_t j = 0; j < corner.size(); ++j) {
    if (it[j] < 0 || static_cast<std::uint64_t>(it[j]) >= n) malformed(path);
    corner[j] = static_cast<std::uint32_t>(it[j]);
  }
  AtomicFile out(path);
  const std::uint64_t counts[2] = {n, m};
  out.write(kGroupPartMagic, 8);
  out.write(counts, sizeof counts);
  out.write(REAL(records), 40 * n);
  out.write(corner.data(), 12 * m);
  out.commit();
}

Rcpp::List join_group_parts(const std::vector<std::string>& parts, const std::string& out,
                            const std::vector<std::string>& comments, double interrupt_after) {
  std::vector<GroupPartHead> head(parts.size());
  double vertices = 0, triangles = 0;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    File f = tarnwick::files::open_file(parts[p], "rb");
    head[p] = read_group_head(f.get(), parts[p]);
    vertices += static_cast<double>(head[p].vertices);
    triangles += static_cast<double>(head[p].triangles);
  }
  if (vertices > UINT32_MAX) {
    throw std::runtime_error("the groups' surfaces have more vertices than a PLY file's indices reach");
  }
  AtomicFile o(out);
  check_writes(o, interrupt_after);
  tarnwick::ply::MeshWriter::Layout layout;
  layout.vertices = vertices;
  layout.triangles = triangles;
  layout.labels = true;
  layout.groups = true;
  layout.comments = comments;
  tarnwick::ply::MeshWriter ply(o, layout);
  std::vector<double> rec;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    File f = tarnwick::files::open_file(parts[p], "rb");
    seek(f.get(), kGroupPartHead, parts[p]);
    tarnwick::parts::copy_vertices(f.get(), head[p].vertices, 5, ply, rec, parts[p]);
    Rcpp::checkUserInterrupt();
  }
  std::uint64_t offset = 0;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    File f = tarnwick::files::open_file(parts[p], "rb");
    seek(f.get(), kGroupPartHead + 40.0 * head[p].vertices, parts[p]);
    const std::uint64_t own = head[p].vertices;
    tarnwick::parts::copy_triangles(f.get(), head[p].triangles, ply, parts[p],
                                    [&](std::uint64_t v) {
                                      if (v >= own) malformed(parts[p]);
                                      return static_cast<std::uint32_t>(v + offset);
                                    });
    offset += own;
    Rcpp::checkUserInterrupt();
  }
  ply.finish();
  return Rcpp::List::create(Rcpp::Named("path") = out, Rcpp::Named("vertices") = vertices,
                            Rcpp::Named("triangles") = triangles);
}
