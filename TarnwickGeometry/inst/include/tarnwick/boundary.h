// The boundary triangles of an alpha shape: which facets, which side they
// face, and how they are written out with their corners' labels. Pure CGAL
// and C++, no R, so every routine that reports boundary triangles reports
// the same ones, oriented the same way.
#ifndef TARNWICK_BOUNDARY_H
#define TARNWICK_BOUNDARY_H

#include <cstddef>
#include <iterator>
#include <vector>

#include "alpha_shape.h"
#include "label_map.h"

namespace tarnwick {

typedef AlphaShape::Facet Facet;
typedef AlphaShape::Cell_handle Cell_handle;

// Every REGULAR facet, then every SINGULAR one, in the shape's enumeration
// order. Classifications exist only for a 3-D triangulation: flat,
// collinear or tiny inputs have no boundary facets.
inline void boundary_facets(const AlphaShape& shape, std::vector<Facet>& facets) {
  if (shape.dimension() != 3) return;
  shape.get_alpha_shape_facets(std::back_inserter(facets), AlphaShape::REGULAR);
  shape.get_alpha_shape_facets(std::back_inserter(facets), AlphaShape::SINGULAR);
}

struct AllFacets {
  bool operator()(const Facet&) const { return true; }
};

// The same list, keeping only the facets that `keep` accepts, in the same
// order (a tile keeps the triangles it owns).
template <class Keep>
void boundary_facets(const AlphaShape& shape, std::vector<Facet>& facets, const Keep& keep) {
  boundary_facets(shape, facets);
  std::size_t kept = 0;
  for (std::size_t f = 0; f < facets.size(); ++f) {
    if (keep(facets[f])) facets[kept++] = facets[f];
  }
  facets.erase(facets.begin() + kept, facets.end());
}

// Corners of facet (c, i) in an order that, with vertex i of c, is
// positively oriented: the triangle's normal points into c.
const int corner_index[4][3] = {{2, 1, 3}, {2, 3, 0}, {0, 3, 1}, {0, 1, 2}};

// The side a boundary facet faces: away from the solid. A REGULAR facet
// reported from its interior cell is taken from the other side. A SINGULAR
// one has the exterior on both sides and keeps the side CGAL reported it
// from.
inline Facet facing(const AlphaShape& shape, const Facet& f) {
  if (shape.classify(f.first) == AlphaShape::EXTERIOR) return f;
  const Cell_handle n = f.first->neighbor(f.second);
  return Facet(n, n->index(f.first));
}

// Writes the oriented triangle of every facet, in list order: its corners
// as three columns (x, y, z) of `out` and their labels into `out_labels`.
template <class P>
void write_triangles(const AlphaShape& shape, const std::vector<Facet>& facets,
                     const LabelMap<P>& label_map, double missing_label, double* out,
                     double* out_labels) {
  const std::size_t m = facets.size();
  for (std::size_t f = 0; f < m; ++f) {
    const Facet side = facing(shape, facets[f]);
    const Cell_handle c = side.first;
    const int i = side.second;
    for (int k = 0; k < 3; ++k) {
      const Point& p = c->vertex(corner_index[i][k])->point();
      double* col = out + 3 * (3 * f + k);
      col[0] = p.x();
      col[1] = p.y();
      col[2] = p.z();
    }
    for (int k = 0; k < 3; ++k) {
      const Point& p = c->vertex(corner_index[i][k])->point();
      out_labels[3 * f + k] = label_map.lookup(p, missing_label);
    }
  }
}

}  // namespace tarnwick

#endif
