// The PLY format, read and written in one place: the header's grammar and
// the rules on what is read, for the point files and for meshes alike, and
// the one writer of the binary files with labels that both the writers of
// meshes and the tiles' join produce. No R here.
//
// What is read: a first line "ply"; lines "format", "element", "property"
// (scalar or list, of the types char/int8 ... double/float64), "comment"
// and "obj_info", then "end_header". Blanks at the ends of lines and CRLF
// line ends are taken as they come; other lines, unknown types, a property
// before any element, a property named twice in one element, a header that
// is not text or has no format are refused. In the body, elements that are
// not wanted are read past (lists too), as are list properties of the
// vertices; an ASCII record is one line with exactly its values, integer
// types taking whole numbers in their range. A body that ends early, or
// that is shorter than its counts require (checked before any memory is
// set aside for them), is refused. Errors name the file and what is wrong
// where: "cannot read "<path>": <what>".
#ifndef TARNWICK_PLY_H
#define TARNWICK_PLY_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "file_io.h"

namespace tarnwick {
namespace ply {

enum Type { kInt8, kUint8, kInt16, kUint16, kInt32, kUint32, kFloat32, kFloat64, kNone };

struct Property {
  std::string name;
  bool list = false;
  Type type = kNone, count_type = kNone;
};

struct Element {
  std::string name;
  double count = 0;
  std::vector<Property> props;
  // The property of that name, or -1.
  int find(const std::string& name) const;
};

enum Format { kAscii, kLittleEndian, kBigEndian };

struct Header {
  Format format = kAscii;
  std::vector<Element> elements;
  double body = 0;  // where the body starts, in bytes
  std::size_t lines = 0;  // the header's lines
  // The first element of that name, or -1.
  int find(const std::string& name) const;
};

// Whether the file's first line is "ply" (blanks after it allowed).
bool starts_like_ply(const std::string& path);

class Reader {
 public:
  explicit Reader(const std::string& path);
  const Header& header() const { return header_; }
  const std::string& path() const { return in_.path(); }

  // To the first record of element `e`, reading past those before it
  // (from the start of the body when `e` was begun or passed already).
  // Refuses an element whose records cannot fit in the rest of the file.
  void seek(std::size_t e);
  // Up to `k` records of the element sought: for each, the values of the
  // scalar properties `want` (indices into its properties) in
  // out[j * want.size() + i]; with `list` >= 0, the items of that list
  // property appended to `items` and their number to `lengths`. Returns
  // how many records were read: 0 once the element is done.
  std::size_t read(std::size_t k, const std::vector<int>& want, double* out, int list = -1,
                   std::vector<double>* items = nullptr, std::vector<double>* lengths = nullptr);
  // Records of the element sought read so far.
  double done() const { return done_; }

  [[noreturn]] void fail(const std::string& what) const;

 private:
  void read_header();
  void truncated() const;
  void read_binary_fixed(std::size_t k, const std::vector<int>& want, double* out);
  void read_binary_record(const std::vector<int>& slot, double* out, int list,
                          std::vector<double>* items, std::vector<double>* lengths);
  void read_ascii_record(const std::vector<int>& slot, double* out, int list,
                         std::vector<double>* items, std::vector<double>* lengths);
  double ascii_value(const std::string& token, Type type) const;
  double list_length(double n) const;

  files::InputStream in_;
  Header header_;
  bool swap_ = false;
  std::size_t element_ = 0;
  double done_ = 0;
  std::vector<unsigned char> buf_;
  std::string line_;
  std::vector<std::string> tokens_;
};

// The vertex element (the first of that name), refused when there is
// none; the columns of its x, y and z, refused unless each is a scalar
// property; the column of the scalar vertex property `name`, refused with
// `what` it was wanted for ("for the labels") when there is none.
std::size_t vertex_element(const Reader& r);
std::vector<int> coordinate_columns(const Reader& r, std::size_t vertex);
int vertex_property(const Reader& r, std::size_t vertex, const std::string& name,
                    const char* what);

// Binary little-endian PLY: the vertices' x, y, z as doubles (then `label`
// and `group`, as asked) and the triangles as lists of three indices
// (int, or uint past 2^31 - 1 vertices). The header gives the counts, so
// exactly that many of each must follow, vertices first.
class MeshWriter {
 public:
  struct Layout {
    double vertices = 0, triangles = 0;
    bool labels = false, groups = false;
    std::vector<std::string> comments;  // each one line, after "comment written by Tarnwick"
    // More double vertex properties, after label and group, by name.
    std::vector<std::string> properties;
  };
  MeshWriter(files::AtomicFile& out, const Layout& layout);
  // Doubles per vertex record: 3, plus one for labels, one for groups and
  // one per further property.
  std::size_t width() const { return width_; }
  // `n` records of width() doubles.
  void vertices(const double* records, std::size_t n);
  // `n` triangles, three 0-based vertex indices each.
  void triangles(const std::uint32_t* corners, std::size_t n);
  // Checks that everything announced was written, then commits the file.
  void finish();

 private:
  files::AtomicFile& out_;
  Layout layout_;
  std::size_t width_;
  double vertices_ = 0, triangles_ = 0;
  std::vector<unsigned char> buf_;
};

bool little_endian_host();

}  // namespace ply
}  // namespace tarnwick

#endif
