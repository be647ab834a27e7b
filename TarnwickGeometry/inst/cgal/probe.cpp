// Probe used by configure: CGAL's headers with the Epick kernel and GMP,
// through the shared configuration header.
#include <CGAL/version.h>
#if CGAL_VERSION_NR < 1050000000
#error "CGAL 5.0 or newer is required"
#endif
#include "tarnwick/alpha_shape.h"
#include <gmp.h>
#include <vector>

int main() {
  std::vector<tarnwick::Point> p;
  p.push_back(tarnwick::Point(0, 0, 0));
  p.push_back(tarnwick::Point(1, 0, 0));
  p.push_back(tarnwick::Point(0, 1, 0));
  p.push_back(tarnwick::Point(0, 0, 1));
  tarnwick::AlphaShape shape(p.begin(), p.end(), 1.0);
  mpz_t z;
  mpz_init_set_ui(z, 1);
  mpz_clear(z);
  return shape.dimension() == 3 ? 0 : 1;
}
