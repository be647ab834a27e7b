// The part files of tiles: a worker writes its owned triangles to one
// (tiles.cpp), and the calling session joins them into a PLY file
// (ply_parts.cpp). A part starts with this magic and four 64-bit counts:
// plain vertices, seam vertices, triangles, regular triangles.
// Both kinds of part (these and the groups', group_parts.cpp) are read
// back by the helpers below, which name the part in their errors.
#ifndef TARNWICK_GEOMETRY_PART_FILE_H
#define TARNWICK_GEOMETRY_PART_FILE_H

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarnwick {
namespace parts {

const char kPartMagic[8] = {'T', 'W', 'P', 'A', 'R', 'T', '1', '\n'};

// Bytes before the vertices: the magic and the four counts.
const long kPartHead = 8 + 4 * 8;

[[noreturn]] inline void malformed(const std::string& path) {
  throw std::runtime_error("the part file \"" + path + "\" is malformed");
}

// `count` records of `size` bytes, or the part is shorter than its head says.
inline void read_exact(std::FILE* f, void* to, std::size_t size, std::size_t count,
                       const std::string& path) {
  if (count > 0 && std::fread(to, size, count, f) != count) {
    throw std::runtime_error("the part file \"" + path + "\" is shorter than it says");
  }
}

// The part's size in bytes (-1 where it cannot be told): a head's counts
// size every buffer of the join, so they are checked against it first.
inline double file_size(std::FILE* f) {
  return std::fseek(f, 0, SEEK_END) == 0 ? static_cast<double>(std::ftell(f)) : -1.0;
}

inline void seek(std::FILE* f, double at, const std::string& path) {
  if (std::fseek(f, static_cast<long>(at), SEEK_SET) != 0) {
    throw std::runtime_error("cannot seek in \"" + path + "\": " + std::strerror(errno));
  }
}

const std::size_t kChunk = 1 << 16;

// `count` vertex records of `width` doubles, from the part's current place
// to the PLY writer, a chunk at a time.
template <class Writer>
void copy_vertices(std::FILE* f, std::uint64_t count, std::size_t width, Writer& ply,
                   std::vector<double>& rec, const std::string& path) {
  for (std::uint64_t left = count; left > 0;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk));
    rec.resize(width * n);
    read_exact(f, rec.data(), 8 * width, n, path);
    ply.vertices(rec.data(), n);
    left -= n;
  }
}

// `count` triangles (three uint32 corners each), from the part's current
// place to the PLY writer, each corner as `renumber` gives it (which
// refuses a corner the part does not have).
template <class Writer, class Renumber>
void copy_triangles(std::FILE* f, std::uint64_t count, Writer& ply, const std::string& path,
                    const Renumber& renumber) {
  std::vector<std::uint32_t> corner;
  for (std::uint64_t left = count; left > 0;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk));
    corner.resize(3 * n);
    read_exact(f, corner.data(), 4, 3 * n, path);
    for (std::size_t j = 0; j < 3 * n; ++j) corner[j] = renumber(corner[j]);
    ply.triangles(corner.data(), n);
    left -= n;
  }
}

}  // namespace parts
}  // namespace tarnwick

#endif
