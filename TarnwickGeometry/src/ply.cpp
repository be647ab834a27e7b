/*
 * Reads PLY files, ASCII or binary of either byte order, into rows of doubles, and writes triangle
 * meshes as binary little-endian PLY. A Reader parses the header when constructed; after that the
 * caller picks an element with seek() and calls read() until it returns 0. Both depend on element_
 * and done_ matching the place of the input stream, so whatever consumes records must advance
 * done_. A MeshWriter puts the counts in its header first, so it has to be given exactly that many
 * vertices, then triangles, and then finish(), which commits the file. Doubles hold counts and
 * offsets throughout.
 */
#include "ply.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace tarnwick {
namespace ply {

using files::format;

namespace {

// These tables are indexed by Type, and type_of() casts a table index back to one, so their order
// must stay that of the enum.
const char* const kNames[] = {"char", "uchar", "short", "ushort", "int", "uint", "float", "double"};
const char* const kSized[] = {"int8", "uint8", "int16", "uint16", "int32", "uint32", "float32",
                              "float64"};
const int kSizes[] = {1, 1, 2, 2, 4, 4, 4, 8};
// Ranges of the six integer types only: an index from kFloat32 on would run past the end, hence
// the test before ascii_value() looks here.
const double kLow[] = {-128, 0, -32768, 0, -2147483648.0, 0};
const double kHigh[] = {127, 255, 32767, 65535, 2147483647.0, 4294967295.0};

// Accepts both families of names, so "uchar" and "uint8" give the same type; an unknown name gives
// kNone, which the header parser refuses.
Type type_of(const std::string& t) {
  for (int k = 0; k < 8; ++k) {
    if (t == kNames[k] || t == kSized[k]) return static_cast<Type>(k);
  }
  return kNone;
}

// The type must be one of the eight real ones, as kSizes has no entry for kNone.
int size_of(Type t) { return kSizes[t]; }

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Drops trailing blanks, the carriage return of a CRLF file among them, so that "ply\r" still
// compares equal to "ply".
void rtrim(std::string& s) {
  std::size_t n = s.size();
  while (n > 0 && blank(s[n - 1])) --n;
  s.resize(n);
}

// Runs of blanks count as one separator and leading ones are ignored: " 3  0 1" gives "3", "0",
// "1". A blank line leaves `out` empty, which the callers use to pass over it.
void split(const std::string& line, std::vector<std::string>& out) {
  out.clear();
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (i < n) {
    while (i < n && blank(line[i])) ++i;
    if (i >= n) break;
    std::size_t j = i;
    while (j < n && !blank(line[j])) ++j;
    out.push_back(line.substr(i, j - i));
    i = j;
  }
}

// A binary value of `type` at `p`, as a double.
double decode(const unsigned char* p, Type type, bool swap) {
  // The value goes through a local buffer because `p` may point anywhere in a record, with no
  // alignment for its type. With `swap`, the bytes 01 02 of a big-endian ushort become 02 01,
  // which a little-endian host reads as 258. Each of the types fits a double exactly.
  unsigned char b[8];
  const int s = size_of(type);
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

bool has_lists(const Element& e) {
  for (std::size_t j = 0; j < e.props.size(); ++j) {
    if (e.props[j].list) return true;
  }
  return false;
}

// A whole count as the header writes it: digits only, at most 2^53.
bool whole_count(const std::string& s, double& v) {
  // 2^53 has 16 digits, so a longer string is refused before it is converted. Up to that bound a
  // double holds each whole number exactly, which keeps the later arithmetic on counts and done_
  // exact.
  if (s.empty() || s.size() > 16 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  v = std::strtod(s.c_str(), nullptr);
  return v <= 9007199254740992.0;
}

}  // namespace

// Looks at the first byte in memory of a 16-bit 1: it is 1 where the low byte comes first.
bool little_endian_host() {
  const std::uint16_t one = 1;
  unsigned char c;
  std::memcpy(&c, &one, 1);
  return c == 1;
}

// Finds list properties as well as single values; scalar() below is the lookup that leaves lists
// out. The result is -1 where there is no such name.
int Element::find(const std::string& name) const {
  for (std::size_t j = 0; j < props.size(); ++j) {
    if (props[j].name == name) return static_cast<int>(j);
  }
  return -1;
}

// Should two elements share a name, the first is found, as the header parser does not refuse the
// second.
int Header::find(const std::string& name) const {
  for (std::size_t e = 0; e < elements.size(); ++e) {
    if (elements[e].name == name) return static_cast<int>(e);
  }
  return -1;
}

bool starts_like_ply(const std::string& path) {
  files::InputStream in(path);
  std::string line;
  bool long_line = false;
  // The limit of 64 keeps a file without line breaks from being read at length just to be turned
  // down.
  if (!in.line(line, 64, &long_line) || long_line) return false;
  rtrim(line);
  return line == "ply";
}

// ---- Reader ----

Reader::Reader(const std::string& path) : in_(path) { read_header(); }

// Throws every time, and the callers count on it: the code after a failed check runs as if the
// check had passed.
void Reader::fail(const std::string& what) const {
  throw std::runtime_error(format("cannot read \"%s\": %s", in_.path().c_str(), what.c_str()));
}

// Names the element at element_, so element_ must still be the one whose data ran out when this is
// called.
void Reader::truncated() const {
  const Element& e = header_.elements[element_];
  fail(format("it ends inside element \"%s\" (%.0f records announced)", e.name.c_str(), e.count));
}

void Reader::read_header() {
  std::string line;
  bool long_line = false;
  // The comma expression trims the line just before comparing it, and is reached only if a line
  // was read and was not too long.
  if (!in_.line(line, 64, &long_line) || long_line || (rtrim(line), line != "ply")) {
    fail("it is not a PLY file (it does not start with the line \"ply\")");
  }
  bool ended = false, has_format = false;
  std::vector<std::string> w;
  while (!ended && in_.line(line, 1 << 20, &long_line)) {
    const unsigned long number = static_cast<unsigned long>(in_.line_number());
    if (long_line) fail(format("line %lu of its header is longer than 1 MB", number));
    if (line.find('\0') != std::string::npos) fail("its header is not text");
    rtrim(line);
    split(line, w);
    if (w.empty()) continue;
    const std::string& key = w[0];
    // Quotes the trimmed line with its number, and throws through fail(), so none of the branches
    // below goes on after calling it.
    const auto bad = [&](const char* why) {
      fail(format("line %lu of its header (\"%s\") %s", number, line.c_str(), why));
    };
    if (key == "format") {
      if (has_format) bad("gives the format a second time");
      if (w.size() < 2 || w.size() > 3) bad("must be \"format <ascii|binary_little_endian|binary_big_endian> 1.0\"");
      if (w[1] == "ascii") {
        header_.format = kAscii;
      } else if (w[1] == "binary_little_endian") {
        header_.format = kLittleEndian;
      } else if (w[1] == "binary_big_endian") {
        header_.format = kBigEndian;
      } else {
        bad("names no known format (ascii, binary_little_endian, binary_big_endian)");
      }
      has_format = true;
    } else if (key == "element") {
      Element e;
      if (w.size() != 3 || !whole_count(w[2], e.count)) {
        bad("must be \"element <name> <count>\" with a whole count");
      }
      e.name = w[1];
      header_.elements.push_back(e);
    } else if (key == "property") {
      if (header_.elements.empty()) bad("comes before any element");
      Property p;
      if (w.size() >= 2 && w[1] == "list") {
        if (w.size() == 5) {
          p.list = true;
          p.count_type = type_of(w[2]);
          p.type = type_of(w[3]);
          p.name = w[4];
        }
        // A list length has to be whole, so the floating types, kFloat32 and above, are refused as
        // its type.
        if (p.count_type == kNone || p.type == kNone || p.count_type >= kFloat32) {
          bad("must be \"property list <integer type> <type> <name>\" with PLY types");
        }
      } else if (w.size() == 3 && type_of(w[1]) != kNone) {
        p.type = type_of(w[1]);
        p.name = w[2];
      } else {
        bad("must be \"property <type> <name>\" with a PLY type (char, uchar, short, ushort, int, uint, float, double)");
      }
      // A property belongs to the element declared last. Refusing a repeated name within it makes
      // a lookup by name unambiguous.
      Element& e = header_.elements.back();
      if (e.find(p.name) >= 0) bad("names a property of its element a second time");
      e.props.push_back(p);
    } else if (key == "end_header") {
      ended = true;
    } else if (key != "comment" && key != "obj_info") {
      bad("is not a PLY header line");
    }
  }
  if (!ended) fail("its header has no \"end_header\" line");
  if (!has_format) fail("its header has no \"format\" line");
  // The place just after "end_header" and its line number, kept together so that seek() can come
  // back here and errors in ASCII data still name the right line.
  header_.body = in_.offset();
  header_.lines = in_.line_number();
  // True only for binary data whose byte order differs from the host's: a big-endian file on a
  // little-endian host gives false != true, so it is swapped.
  swap_ = header_.format != kAscii && (header_.format == kLittleEndian) != little_endian_host();
  element_ = 0;
  done_ = 0;
  // Nothing moves here, but the size check in seek() runs for the first element, so a count that
  // the file cannot hold fails on opening. Without elements there would be no entry 0 to look at.
  if (!header_.elements.empty()) seek(0);
}

// Leaves the reader at the first record of element `e`, which must be a valid index. Data can only
// be passed over forwards, so an earlier element, or the current one once partly read, means
// starting again from the body.
void Reader::seek(std::size_t e) {
  if (e < element_ || (e == element_ && done_ > 0)) {
    in_.seek(static_cast<long>(header_.body), header_.lines);
    element_ = 0;
    done_ = 0;
  }
  const std::vector<int> none;
  for (;;) {
    const Element& el = header_.elements[element_];
    // Checked only at the start of an element, where the whole count is still to come; after a
    // partial read the remaining bytes would be held against too large a need.
    if (done_ == 0) {
      // The least each record takes: a value's bytes, or in ASCII a digit
      // and a blank; a list at least its length.
      double least = 0;
      for (std::size_t j = 0; j < el.props.size(); ++j) {
        const Property& p = el.props[j];
        least += header_.format == kAscii ? 2 : size_of(p.list ? p.count_type : p.type);
      }
      // Ten ASCII vertices of three values need at least 10 * 6 - 1 = 59 bytes: the last line may
      // end without a line break. In binary, ten of three doubles need 240.
      const double need = el.count * least - (header_.format == kAscii && el.count > 0 ? 1 : 0);
      if (need > in_.size() - in_.offset()) truncated();
    }
    if (element_ == e) return;
    // Binary records without lists have one size, so the rest of the element is skipped in one
    // step. Otherwise the length of a record is known only by going through it.
    if (header_.format != kAscii && !has_lists(el)) {
      double record = 0;
      for (std::size_t j = 0; j < el.props.size(); ++j) record += size_of(el.props[j].type);
      if (!in_.skip((el.count - done_) * record)) truncated();
    } else {
      // Reads the records with no column wanted, which advances the stream and done_. In ASCII the
      // values passed over are still checked, so a bad one in a skipped element is an error too.
      while (read(1 << 16, none, nullptr) > 0) {
      }
    }
    ++element_;
    done_ = 0;
  }
}

// Reads up to `k` records of the current element and returns how many, 0 once it is used up; it
// does not go on to the next element. `out` receives one row per record with the columns in the
// order of `want`, and may be null if `want` is empty. The items and length of the list property
// `list` are appended to `items` and `lengths`, which are not cleared here and must be given if a
// list is asked for.
std::size_t Reader::read(std::size_t k, const std::vector<int>& want, double* out, int list,
                         std::vector<double>* items, std::vector<double>* lengths) {
  const Element& el = header_.elements[element_];
  const double left = el.count - done_;
  if (!(left > 0)) return 0;
  const std::size_t n = static_cast<std::size_t>(std::min(static_cast<double>(k), left));
  const std::size_t w = want.size();
  // Records of no properties take no bytes, nor lines.
  if (el.props.empty()) {
    done_ += static_cast<double>(n);
    return n;
  }
  if (header_.format != kAscii && !has_lists(el)) {
    read_binary_fixed(n, want, out);
    done_ += static_cast<double>(n);
    return n;
  }
  // The inverse of `want`: for each property its column in the output, or -1. With properties x,
  // y, z and `want` {2, 0} it is {1, -1, 0}.
  std::vector<int> slot(el.props.size(), -1);
  for (std::size_t i = 0; i < w; ++i) slot[want[i]] = static_cast<int>(i);
  for (std::size_t j = 0; j < n; ++j) {
    double* rec = out == nullptr ? nullptr : out + j * w;
    if (header_.format == kAscii) {
      read_ascii_record(slot, rec, list, items, lengths);
    } else {
      read_binary_record(slot, rec, list, items, lengths);
    }
    // Counted record by record, since list_length() reports done_ + 1 as the number of the record
    // at fault.
    done_ += 1;
  }
  return n;
}

void Reader::read_binary_fixed(std::size_t k, const std::vector<int>& want, double* out) {
  const Element& el = header_.elements[element_];
  // Running sums of the sizes: three floats and a uchar start at 0, 4, 8 and 12, in a record of 13
  // bytes. There is no padding between them.
  std::vector<std::size_t> offset(el.props.size());
  std::size_t record = 0;
  for (std::size_t j = 0; j < el.props.size(); ++j) {
    offset[j] = record;
    record += size_of(el.props[j].type);
  }
  buf_.resize(k * record);
  // The block is read whole before any value is decoded, so a file that ends early fails without
  // writing to `out`.
  if (!in_.bytes(buf_.data(), buf_.size())) truncated();
  const std::size_t w = want.size();
  for (std::size_t j = 0; j < k; ++j) {
    const unsigned char* r = buf_.data() + j * record;
    for (std::size_t i = 0; i < w; ++i) {
      out[j * w + i] = decode(r + offset[want[i]], el.props[want[i]].type, swap_);
    }
  }
}

// Only the signed count types can give a negative length, which would otherwise turn into a huge
// size when cast. Zero is a valid, empty list.
double Reader::list_length(double n) const {
  if (n < 0) {
    const Element& el = header_.elements[element_];
    fail(format("record %.0f of element \"%s\" has a list of %.0f items", done_ + 1,
                el.name.c_str(), n));
  }
  return n;
}

void Reader::read_binary_record(const std::vector<int>& slot, double* out, int list,
                                std::vector<double>* items, std::vector<double>* lengths) {
  const Element& el = header_.elements[element_];
  unsigned char b[8];
  // Each property is consumed in file order, wanted or not, because the next one starts where it
  // ends.
  for (std::size_t j = 0; j < el.props.size(); ++j) {
    const Property& p = el.props[j];
    if (!p.list) {
      if (!in_.bytes(b, size_of(p.type))) truncated();
      if (slot[j] >= 0 && out != nullptr) out[slot[j]] = decode(b, p.type, swap_);
      continue;
    }
    if (!in_.bytes(b, size_of(p.count_type))) truncated();
    const double n = list_length(decode(b, p.count_type, swap_));
    const double bytes = n * size_of(p.type);
    // A length that runs past the file is found here, before anything of
    // its size is set aside.
    if (bytes > in_.size() - in_.offset()) truncated();
    // An unwanted list is stepped over by its size alone: 3 items of type int are 12 bytes.
    if (static_cast<int>(j) != list) {
      if (!in_.skip(bytes)) truncated();
      continue;
    }
    lengths->push_back(n);
    buf_.resize(static_cast<std::size_t>(bytes));
    if (!in_.bytes(buf_.data(), buf_.size())) truncated();
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
      items->push_back(decode(buf_.data() + i * size_of(p.type), p.type, swap_));
    }
  }
}

// The whole token must be a number, so "1.5x" fails, and so does one with a NUL inside, where
// strtod() stops early.
double Reader::ascii_value(const std::string& token, Type type) const {
  const unsigned long line = static_cast<unsigned long>(in_.line_number());
  char* end = nullptr;
  const double v = std::strtod(token.c_str(), &end);
  if (token.empty() || end != token.c_str() + token.size()) {
    // Bytes that are no text (NUL ends a C string) shown as '?'.
    std::string shown = token.substr(0, 40);
    for (std::size_t j = 0; j < shown.size(); ++j) {
      const unsigned char c = static_cast<unsigned char>(shown[j]);
      if (c < 0x20 || c == 0x7f) shown[j] = '?';
    }
    fail(format("line %lu has \"%s\" where a number is due", line, shown.c_str()));
  }
  // For the integer types "3.0" passes, being whole, while "2.5" fails, as does 256 for uint8. NaN
  // fails the first comparison and infinity the range, so both are accepted only for float and
  // double.
  if (type < kFloat32 && !(v == std::floor(v) && v >= kLow[type] && v <= kHigh[type])) {
    fail(format("line %lu has %s where a whole number of type %s is due", line, token.c_str(),
                kSized[type]));
  }
  return v;
}

void Reader::read_ascii_record(const std::vector<int>& slot, double* out, int list,
                               std::vector<double>* items, std::vector<double>* lengths) {
  const Element& el = header_.elements[element_];
  // A record is one line; blank lines between records are passed over.
  do {
    if (!in_.line(line_)) truncated();
    split(line_, tokens_);
  } while (tokens_.empty());
  const unsigned long line = static_cast<unsigned long>(in_.line_number());
  std::size_t t = 0;
  // Hands out the tokens in turn. The reference points into tokens_ and holds until the next line
  // is split.
  const auto next = [&]() -> const std::string& {
    if (t >= tokens_.size()) {
      fail(format("line %lu has %lu value%s, too few for a record of element \"%s\"", line,
                  static_cast<unsigned long>(tokens_.size()), tokens_.size() == 1 ? "" : "s",
                  el.name.c_str()));
    }
    return tokens_[t++];
  };
  for (std::size_t j = 0; j < el.props.size(); ++j) {
    const Property& p = el.props[j];
    if (!p.list) {
      const double v = ascii_value(next(), p.type);
      if (slot[j] >= 0 && out != nullptr) out[slot[j]] = v;
      continue;
    }
    const double n = list_length(ascii_value(next(), p.count_type));
    const bool keep = static_cast<int>(j) == list;
    if (keep) lengths->push_back(n);
    // Nothing is set aside for the announced length, so an absurd one just runs out of tokens and
    // fails in next().
    for (double i = 0; i < n; i += 1) {
      const double v = ascii_value(next(), p.type);
      if (keep) items->push_back(v);
    }
  }
  // Left-over values are an error: taken silently, they would hide a header that does not match
  // the data.
  if (t != tokens_.size()) {
    fail(format("line %lu has %lu values where a record of element \"%s\" has %lu", line,
                static_cast<unsigned long>(tokens_.size()), el.name.c_str(),
                static_cast<unsigned long>(t)));
  }
}

std::size_t vertex_element(const Reader& r) {
  const int v = r.header().find("vertex");
  if (v < 0) r.fail("it has no \"vertex\" element");
  return static_cast<std::size_t>(v);
}

namespace {

// Lists the single-valued properties for error messages, so that the user sees which names could
// have been asked for.
std::string scalar_names(const Element& e) {
  std::vector<std::string> names;
  for (std::size_t j = 0; j < e.props.size(); ++j) {
    if (!e.props[j].list) names.push_back(e.props[j].name);
  }
  return files::name_list(names);
}

// A list of the right name counts as missing, because a column of read() holds one value per
// record.
int scalar(const Element& e, const std::string& name) {
  const int j = e.find(name);
  return j >= 0 && !e.props[j].list ? j : -1;
}

}  // namespace

// Gives the property indices in the order x, y, z, whatever their order in the file, ready to be
// passed to read() as `want`. All missing axes are gathered first, so that one error names them
// together.
std::vector<int> coordinate_columns(const Reader& r, std::size_t vertex) {
  const Element& e = r.header().elements[vertex];
  std::vector<int> col;
  std::vector<std::string> missing;
  const char* const axes[] = {"x", "y", "z"};
  for (int d = 0; d < 3; ++d) {
    col.push_back(scalar(e, axes[d]));
    if (col.back() < 0) missing.push_back(axes[d]);
  }
  if (!missing.empty()) {
    std::string list;
    for (std::size_t j = 0; j < missing.size(); ++j) list += (j ? ", " : "") + missing[j];
    r.fail(format("its vertices have no propert%s %s (they have: %s)",
                  missing.size() == 1 ? "y" : "ies", list.c_str(), scalar_names(e).c_str()));
  }
  return col;
}

// `what` is put into the error right after the property's name, so it must read as a continuation
// of that sentence.
int vertex_property(const Reader& r, std::size_t vertex, const std::string& name,
                    const char* what) {
  const Element& e = r.header().elements[vertex];
  const int j = scalar(e, name);
  if (j < 0) {
    r.fail(format("its vertices have no property \"%s\" %s (they have: %s)", name.c_str(), what,
                  scalar_names(e).c_str()));
  }
  return j;
}

// ---- MeshWriter ----

MeshWriter::MeshWriter(files::AtomicFile& out, const Layout& layout)
    : out_(out), layout_(layout),
      width_(3 + (layout.labels ? 1 : 0) + (layout.groups ? 1 : 0) + layout.properties.size()) {
  // Corners are 32-bit and count from 0, so with 4294967295 vertices the highest index is
  // 4294967294.
  if (layout.vertices > 4294967295.0) throw std::length_error("too many vertices for a PLY file's indices");
  std::string h = "ply\nformat binary_little_endian 1.0\ncomment written by Tarnwick\n";
  for (std::size_t j = 0; j < layout.comments.size(); ++j) {
    std::string c = layout.comments[j];
    // A line break would end the comment and start a line the header
    // does not have.
    std::replace(c.begin(), c.end(), '\n', ' ');
    std::replace(c.begin(), c.end(), '\r', ' ');
    h += "comment " + c + "\n";
  }
  h += format("element vertex %.0f\nproperty double x\nproperty double y\nproperty double z\n",
              layout.vertices);
  // The order of these lines is the order of the columns in each record given to vertices(): x, y,
  // z, then label and group if present, then the other properties. Their number must equal width_.
  if (layout.labels) h += "property double label\n";
  if (layout.groups) h += "property double group\n";
  for (std::size_t j = 0; j < layout.properties.size(); ++j) {
    h += "property double " + layout.properties[j] + "\n";
  }
  // The index type is signed as long as the count fits one, and unsigned beyond 2147483647. Both
  // take 4 bytes, so triangles() writes the same record for either.
  h += format("element face %.0f\nproperty list uchar %s vertex_indices\nend_header\n",
              layout.triangles, layout.vertices > 2147483647.0 ? "uint" : "int");
  out_.write(h.data(), h.size());
}

// Takes `n` records of width_ doubles each and may be called repeatedly. The total is checked
// before anything is written, since the count in the header is already fixed.
void MeshWriter::vertices(const double* records, std::size_t n) {
  if (vertices_ + static_cast<double>(n) > layout_.vertices) {
    throw std::logic_error("more vertices than the PLY header announces");
  }
  vertices_ += static_cast<double>(n);
  const std::size_t bytes = n * width_ * sizeof(double);
  // The file is little-endian, so on such a host the records go out as they lie in memory;
  // elsewhere the 8 bytes of each double are reversed in a buffer first.
  if (little_endian_host()) {
    out_.write(records, bytes);
    return;
  }
  buf_.resize(bytes);
  const unsigned char* from = reinterpret_cast<const unsigned char*>(records);
  for (std::size_t v = 0; v < n * width_; ++v) {
    for (int k = 0; k < 8; ++k) buf_[8 * v + k] = from[8 * v + 7 - k];
  }
  out_.write(buf_.data(), bytes);
}

// PLY data follows the order of the elements in the header, so all announced vertices must have
// been written before the first triangle, even an empty batch of them.
void MeshWriter::triangles(const std::uint32_t* corners, std::size_t n) {
  if (vertices_ != layout_.vertices || triangles_ + static_cast<double>(n) > layout_.triangles) {
    throw std::logic_error("triangles out of the order or the number the PLY header announces");
  }
  triangles_ += static_cast<double>(n);
  const bool little = little_endian_host();
  // A triangle takes 13 bytes: one for the list length, always 3, and three corners of 4. The
  // batch is built completely before it is written, so a corner out of range throws with none of
  // it in the file.
  buf_.resize(13 * n);
  for (std::size_t j = 0; j < n; ++j) {
    unsigned char* r = &buf_[13 * j];
    r[0] = 3;
    for (int c = 0; c < 3; ++c) {
      const std::uint32_t v = corners[3 * j + c];
      if (static_cast<double>(v) >= layout_.vertices) {
        throw std::logic_error("a triangle refers to a vertex the PLY file does not have");
      }
      unsigned char b[4];
      std::memcpy(b, &v, 4);
      // Corner c starts at byte 1 + 4 * c, that is at 1, 5 and 9, low byte first on any host.
      for (int k = 0; k < 4; ++k) r[1 + 4 * c + k] = little ? b[k] : b[3 - k];
    }
  }
  out_.write(buf_.data(), buf_.size());
}

// Must be called last: only here is the output committed, and only if both totals match the
// header, so a mesh left incomplete is never committed by this writer.
void MeshWriter::finish() {
  if (vertices_ != layout_.vertices || triangles_ != layout_.triangles) {
    throw std::logic_error("fewer vertices or triangles than the PLY header announces");
  }
  out_.commit();
}

}  // namespace ply
}  // namespace tarnwick
