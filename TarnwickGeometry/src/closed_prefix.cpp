// The longest leading run of a triangle list that is closed and
// consistently oriented: every edge traversed as often in one direction as
// in the other. An alpha shape's boundary lists the triangles between the
// solid and the exterior first, outward-wound, and they form such a surface;
// the triangles with the exterior on both sides follow.
#include "geometry.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

inline std::uint64_t mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

// Net direction count per undirected edge (open addressing, grows at half
// load), and how many edges are out of balance.
class EdgeBalance {
 public:
  EdgeBalance() : keys_(1024, 0), net_(1024, 0), used_(0), open_(0) {}

  void traverse(std::uint32_t a, std::uint32_t b) {
    const bool forward = a < b;
    const std::uint64_t key = forward ? (std::uint64_t(a) << 32 | b) : (std::uint64_t(b) << 32 | a);
    int& net = slot(key);
    const int before = net;
    net += forward ? 1 : -1;
    if (before == 0) ++open_;
    if (net == 0) --open_;
  }

  std::size_t open() const { return open_; }

 private:
  // Keys are never 0: vertex numbers start at 1.
  int& slot(std::uint64_t key) {
    if (2 * (used_ + 1) > keys_.size()) grow();
    const std::size_t mask = keys_.size() - 1;
    std::size_t s = mix(key) & mask;
    while (keys_[s] != 0 && keys_[s] != key) s = (s + 1) & mask;
    if (keys_[s] == 0) {
      keys_[s] = key;
      ++used_;
    }
    return net_[s];
  }

  void grow() {
    std::vector<std::uint64_t> keys(keys_.size() * 2, 0);
    std::vector<int> net(keys.size(), 0);
    const std::size_t mask = keys.size() - 1;
    for (std::size_t k = 0; k < keys_.size(); ++k) {
      if (keys_[k] == 0) continue;
      std::size_t s = mix(keys_[k]) & mask;
      while (keys[s] != 0) s = (s + 1) & mask;
      keys[s] = keys_[k];
      net[s] = net_[k];
    }
    keys_.swap(keys);
    net_.swap(net);
  }

  std::vector<std::uint64_t> keys_;
  std::vector<int> net_;
  std::size_t used_;
  std::size_t open_;
};

}  // namespace

int closed_prefix(Rcpp::IntegerVector it) {
  const R_xlen_t h = it.size();
  if (h % 3 != 0) {
    throw std::invalid_argument(
        tfm::format("it has three vertex numbers per triangle; %d is not a multiple of 3",
                    static_cast<int>(h)));
  }
  const int* v = INTEGER(it);
  for (R_xlen_t j = 0; j < h; ++j) {
    if (v[j] == NA_INTEGER || v[j] < 1) {
      throw std::invalid_argument(tfm::format(
          "triangle %d refers to vertex %s; vertex numbers start at 1",
          static_cast<int>(j / 3) + 1,
          v[j] == NA_INTEGER ? std::string("NA") : tfm::format("%d", v[j])));
    }
  }
  EdgeBalance balance;
  const int m = static_cast<int>(h / 3);
  int closed = 0;
  for (int f = 0; f < m; ++f) {
    const std::uint32_t a = v[3 * f], b = v[3 * f + 1], c = v[3 * f + 2];
    balance.traverse(a, b);
    balance.traverse(b, c);
    balance.traverse(c, a);
    if (balance.open() == 0) closed = f + 1;
  }
  return closed;
}
