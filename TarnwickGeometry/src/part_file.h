// The part files of tiles: a worker writes its owned triangles to one
// (tiles.cpp), and the calling session joins them into a PLY file
// (ply_parts.cpp). A part starts with this magic and four 64-bit counts:
// plain vertices, seam vertices, triangles, regular triangles.
#ifndef TARNWICK_GEOMETRY_PART_FILE_H
#define TARNWICK_GEOMETRY_PART_FILE_H

namespace tarnwick {
namespace parts {

const char kPartMagic[8] = {'T', 'W', 'P', 'A', 'R', 'T', '1', '\n'};

// Bytes before the vertices: the magic and the four counts.
const long kPartHead = 8 + 4 * 8;

}  // namespace parts
}  // namespace tarnwick

#endif
