// Probe used by configure: CGAL's headers with the Epick kernel and GMP.
#include <CGAL/version.h>
#if CGAL_VERSION_NR < 1050000000
#error "CGAL 5.0 or newer is required"
#endif
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Delaunay_triangulation_3.h>
#include <CGAL/Fixed_alpha_shape_3.h>
#include <gmp.h>
#include <vector>

int main() {
  typedef CGAL::Epick K;
  std::vector<K::Point_3> p;
  // The origin and one unit point on each axis are not coplanar, so the triangulation reaches
  // dimension 3; four coplanar points would stop at 2.
  p.push_back(K::Point_3(0, 0, 0));
  p.push_back(K::Point_3(1, 0, 0));
  p.push_back(K::Point_3(0, 1, 0));
  p.push_back(K::Point_3(0, 0, 1));
  CGAL::Delaunay_triangulation_3<K> dt(p.begin(), p.end());
  // Calling GMP functions makes the probe need the library at link time, not just its header.
  mpz_t z;
  mpz_init_set_ui(z, 1);
  mpz_clear(z);
  return dt.dimension() == 3 ? 0 : 1;
}
