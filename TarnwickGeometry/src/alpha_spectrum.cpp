// The alpha spectrum of a point cloud and its critical values, from one
// Delaunay triangulation. Alpha values are the number type of CGAL's
// general alpha shape with exact comparisons (filtered interval values,
// exact on demand), on the kernel and triangulation of alpha_shape.h, and a
// simplex is in the shape by the same rules as there, so the state found at
// a value is the state the fixed-alpha computation builds at that value.
// Only what the triangles need is computed (the general shape would also
// rank every edge and vertex, at several times the cost).
//
// Between two consecutive values of the spectrum the boundary triangles do
// not change. They change only when a tetrahedron becomes interior (at its
// squared circumradius) or when a triangle whose smallest ball is empty
// enters the shape on its own, as a singular triangle. Edges and vertices
// entering alone change no triangle and are left out.
#include "geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <utility>
#include <vector>

#include "tarnwick/alpha_shape.h"
#include "tarnwick/intake.h"

#include <CGAL/Alpha_shapes_3/internal/Lazy_alpha_nt_3.h>
#include <CGAL/Triangulation_cell_base_with_info_3.h>
#include <CGAL/Triangulation_vertex_base_with_info_3.h>

namespace {

using tarnwick::K;
typedef CGAL::Triangulation_vertex_base_with_info_3<int, K> GVb;
typedef CGAL::Triangulation_cell_base_with_info_3<int, K, CGAL::Delaunay_triangulation_cell_base_3<K> >
    GCb;
typedef CGAL::Triangulation_data_structure_3<GVb, GCb, CGAL::Sequential_tag> GTds;
typedef CGAL::Delaunay_triangulation_3<K, GTds> GShape;
// The general alpha shape's alpha type when it compares exactly, with
// intervals that leave the rounding mode alone: the routine sets it once
// around all of its interval work instead of once per operation (which
// took about a third of the time).
typedef CGAL::internal::Lazy_alpha_nt_3<K, false, CGAL::Tag_false> NT;

// Minimal union-find with path halving and union by size.
struct UnionFind {
  std::vector<int> parent, size;
  explicit UnionFind(int n) : parent(n), size(n, 1) { std::iota(parent.begin(), parent.end(), 0); }
  int find(int a) {
    while (parent[a] != a) {
      parent[a] = parent[parent[a]];
      a = parent[a];
    }
    return a;
  }
  bool unite(int a, int b) {
    a = find(a);
    b = find(b);
    if (a == b) return false;
    if (size[a] < size[b]) std::swap(a, b);
    parent[b] = a;
    size[a] += size[b];
    return true;
  }
};

// The smallest double at or above an exact alpha value: the fixed-alpha
// shape at that double holds every simplex whose value is at most this one.
double round_up(const NT& v) {
  double d = CGAL::to_interval(v.exact()).second;
  for (;;) {
    const double below = std::nextafter(d, -std::numeric_limits<double>::infinity());
    if (NT(below) >= v) {
      d = below;
    } else {
      return d;
    }
  }
}

}  // namespace

Rcpp::List alpha_spectrum(Rcpp::NumericMatrix points) {
  std::vector<tarnwick::Point> seq;
  tarnwick::intake_points(points, seq);
  Rcpp::checkUserInterrupt();

  GShape shape(seq.begin(), seq.end());
  std::vector<tarnwick::Point>().swap(seq);
  Rcpp::checkUserInterrupt();

  if (shape.dimension() != 3) {
    return Rcpp::List::create(Rcpp::Named("dimension") = shape.dimension());
  }

  // Upward rounding for the unprotected intervals of NT, up to the return.
  CGAL::Protect_FPU_rounding<true> upward;

  // Ids: cells (all, infinite ones included), vertices, finite facets.
  int n_cells = 0;
  for (GShape::All_cells_iterator c = shape.all_cells_begin(); c != shape.all_cells_end(); ++c) {
    c->info() = n_cells++;
  }
  int n_vertices = 0;
  for (GShape::Finite_vertices_iterator v = shape.finite_vertices_begin();
       v != shape.finite_vertices_end(); ++v) {
    v->info() = n_vertices++;
  }
  std::vector<GShape::Cell_handle> cell_of(n_cells);
  for (GShape::All_cells_iterator c = shape.all_cells_begin(); c != shape.all_cells_end(); ++c) {
    cell_of[c->info()] = c;
  }

  // Events: every finite cell at its alpha, and every triangle that can be
  // singular (its own smallest ball empty and smaller than both cells').
  struct Event {
    NT value;
    int cell;   // >= 0: a cell; otherwise -1 - facet id
  };
  std::vector<Event> events;
  events.reserve(shape.number_of_finite_cells() * 2);
  std::vector<int> cell_event(n_cells, -1);
  for (GShape::Finite_cells_iterator c = shape.finite_cells_begin(); c != shape.finite_cells_end();
       ++c) {
    cell_event[c->info()] = static_cast<int>(events.size());
    events.push_back(Event{NT(c->vertex(0)->point(), c->vertex(1)->point(), c->vertex(2)->point(),
                              c->vertex(3)->point()),
                           c->info()});
  }
  std::vector<int> facet_id(4 * static_cast<std::size_t>(n_cells), -1);
  std::vector<int> facet_cells;  // two per facet
  int n_facets = 0;
  for (GShape::Finite_facets_iterator f = shape.finite_facets_begin();
       f != shape.finite_facets_end(); ++f) {
    const GShape::Cell_handle c = f->first;
    const GShape::Cell_handle n = c->neighbor(f->second);
    facet_id[4 * static_cast<std::size_t>(c->info()) + f->second] = n_facets;
    facet_id[4 * static_cast<std::size_t>(n->info()) + n->index(c)] = n_facets;
    facet_cells.push_back(c->info());
    facet_cells.push_back(n->info());
    if (shape.is_Gabriel(*f)) {
      const int i = f->second;
      NT own(c->vertex((i + 1) & 3)->point(), c->vertex((i + 2) & 3)->point(),
             c->vertex((i + 3) & 3)->point());
      const int ec = cell_event[c->info()], en = cell_event[n->info()];
      const bool below_c = ec < 0 || own < events[ec].value;
      const bool below_n = en < 0 || own < events[en].value;
      if (below_c && below_n) events.push_back(Event{own, -1 - n_facets});
    }
    ++n_facets;
  }
  Rcpp::checkUserInterrupt();

  std::vector<int> order(events.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&events](int a, int b) { return events[a].value < events[b].value; });
  Rcpp::checkUserInterrupt();

  // Groups of equal values; a cell that never becomes interior (infinite)
  // has group G.
  std::vector<int> group_first;  // the event standing for each group
  std::vector<int> cell_group(n_cells, -1);
  std::vector<int> facet_min_group(n_facets, -1);
  for (std::size_t k = 0; k < order.size(); ++k) {
    const int e = order[k];
    if (k == 0 || events[order[k - 1]].value < events[e].value) {
      group_first.push_back(e);
    }
    const int g = static_cast<int>(group_first.size()) - 1;
    if (events[e].cell >= 0) {
      cell_group[events[e].cell] = g;
    } else {
      facet_min_group[-1 - events[e].cell] = g;
    }
  }
  const int G = static_cast<int>(group_first.size());
  for (int c = 0; c < n_cells; ++c) {
    if (cell_group[c] < 0) cell_group[c] = G;
  }

  // Facets: the group they turn regular (mid) and interior (max).
  std::vector<int> facet_mid(n_facets), facet_max(n_facets);
  for (int f = 0; f < n_facets; ++f) {
    const int a = cell_group[facet_cells[2 * f]];
    const int b = cell_group[facet_cells[2 * f + 1]];
    facet_mid[f] = std::min(a, b);
    facet_max[f] = std::max(a, b);
    if (facet_min_group[f] < 0) facet_min_group[f] = facet_mid[f];
  }

  // The finite edges of each finite facet, three per facet.
  std::vector<int> facet_edges(3 * static_cast<std::size_t>(n_facets));
  std::vector<unsigned char> facet_edge_count(n_facets, 0);
  int n_edges = 0;
  for (GShape::Finite_edges_iterator e = shape.finite_edges_begin();
       e != shape.finite_edges_end(); ++e) {
    GShape::Facet_circulator fc = shape.incident_facets(*e), done = fc;
    do {
      if (!shape.is_infinite(*fc)) {
        const int f = facet_id[4 * static_cast<std::size_t>(fc->first->info()) + fc->second];
        facet_edges[3 * static_cast<std::size_t>(f) + facet_edge_count[f]++] = n_edges;
      }
    } while (++fc != done);
    ++n_edges;
  }
  Rcpp::checkUserInterrupt();

  // all_points: every vertex in an interior cell.
  std::vector<int> vertex_group(n_vertices, G);
  for (GShape::Finite_cells_iterator c = shape.finite_cells_begin(); c != shape.finite_cells_end();
       ++c) {
    const int g = cell_group[c->info()];
    for (int i = 0; i < 4; ++i) {
      int& vg = vertex_group[c->vertex(i)->info()];
      if (g < vg) vg = g;
    }
  }
  const int g_all = *std::max_element(vertex_group.begin(), vertex_group.end());

  // Buckets of cells by group, and of facets by the groups where their
  // regular span starts and ends.
  auto bucket = [G](const std::vector<int>& key, std::vector<int>& start, std::vector<int>& items) {
    start.assign(G + 2, 0);
    for (std::size_t i = 0; i < key.size(); ++i) ++start[key[i] + 1];
    for (int g = 0; g <= G; ++g) start[g + 1] += start[g];
    items.resize(key.size());
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < key.size(); ++i) items[fill[key[i]]++] = static_cast<int>(i);
  };
  std::vector<int> cell_start, cell_items, mid_start, mid_items, max_start, max_items;
  bucket(cell_group, cell_start, cell_items);
  bucket(facet_mid, mid_start, mid_items);
  bucket(facet_max, max_start, max_items);

  // Forward over the groups: solid pieces, singular triangles, and edges
  // whose count of regular triangles is neither 0 nor 2.
  Rcpp::IntegerVector solids(G), singular(G), open_edges(G), cavities(G);
  std::vector<int> singular_delta(G + 1, 0);
  for (int f = 0; f < n_facets; ++f) {
    if (facet_min_group[f] < facet_mid[f]) {
      ++singular_delta[facet_min_group[f]];
      --singular_delta[facet_mid[f]];
    }
  }
  std::vector<int> edge_regular(n_edges, 0);
  auto bad = [](int r) { return r != 0 && r != 2; };
  long bad_edges = 0;
  auto touch = [&](int f, int delta) {
    for (int k = 0; k < 3; ++k) {
      int& r = edge_regular[facet_edges[3 * static_cast<std::size_t>(f) + k]];
      bad_edges -= bad(r);
      r += delta;
      bad_edges += bad(r);
    }
  };
  UnionFind solid(n_cells);
  long pieces = 0;
  int n_singular = 0;
  for (int g = 0; g < G; ++g) {
    for (int k = cell_start[g]; k < cell_start[g + 1]; ++k) {
      const int c = cell_items[k];
      ++pieces;
      const GShape::Cell_handle ch = cell_of[c];
      for (int i = 0; i < 4; ++i) {
        const int nb = ch->neighbor(i)->info();
        if (cell_group[nb] <= g && solid.unite(c, nb)) --pieces;
      }
    }
    for (int k = mid_start[g]; k < mid_start[g + 1]; ++k) {
      const int f = mid_items[k];
      if (facet_max[f] > g) touch(f, +1);
    }
    for (int k = max_start[g]; k < max_start[g + 1]; ++k) {
      const int f = max_items[k];
      if (facet_mid[f] < g) touch(f, -1);
    }
    n_singular += singular_delta[g];
    solids[g] = static_cast<int>(pieces);
    singular[g] = n_singular;
    open_edges[g] = static_cast<int>(bad_edges);
  }

  // Backward: pieces of the complement (cells not yet interior, all
  // infinite cells being one outside). More than one is a cavity.
  UnionFind outside(n_cells + 1);
  const int out = n_cells;
  for (int c = 0; c < n_cells; ++c) {
    if (cell_group[c] == G) outside.unite(out, c);
  }
  long complement = 1;
  for (int g = G - 1; g >= 0; --g) {
    cavities[g] = static_cast<int>(complement - 1);
    for (int k = cell_start[g]; k < cell_start[g + 1]; ++k) {
      const int c = cell_items[k];
      ++complement;
      const GShape::Cell_handle ch = cell_of[c];
      for (int i = 0; i < 4; ++i) {
        const int nb = ch->neighbor(i)->info();
        if (cell_group[nb] >= g && outside.unite(c, nb)) --complement;
      }
    }
  }
  Rcpp::checkUserInterrupt();

  // Values: the upper end of each value's enclosing interval, so that the
  // fixed-alpha shape at it holds the group's simplices.
  Rcpp::NumericVector alpha(G);
  for (int g = 0; g < G; ++g) alpha[g] = events[group_first[g]].value.approx().sup();

  // The smallest double at which a criterion holds: the first group where
  // it holds, rounded up; if the rounding reaches later groups too, the
  // state there decides.
  auto first_double = [&](int from, auto holds) -> Rcpp::NumericVector {
    for (int g = from; g < G;) {
      if (!holds(g)) {
        ++g;
        continue;
      }
      const double d = round_up(events[group_first[g]].value);
      int last = g;
      while (last + 1 < G && !(NT(d) < events[group_first[last + 1]].value)) ++last;
      if (last == g || holds(last)) {
        Rcpp::NumericVector r = Rcpp::NumericVector::create(d);
        r.attr("index") = last + 1;
        return r;
      }
      g = last + 1;
    }
    return Rcpp::NumericVector::create(NA_REAL);
  };
  const Rcpp::NumericVector all_points = first_double(g_all, [](int) { return true; });
  const Rcpp::NumericVector one_piece =
      first_double(g_all, [&](int g) { return solids[g] == 1; });
  const Rcpp::NumericVector closed = first_double(g_all, [&](int g) {
    return singular[g] == 0 && open_edges[g] == 0 && cavities[g] == 0;
  });

  // The critical values are exact roundings: the spectrum lists them so.
  for (const Rcpp::NumericVector& v : {all_points, one_piece, closed}) {
    if (!Rcpp::NumericVector::is_na(v[0])) alpha[Rcpp::as<int>(v.attr("index")) - 1] = v[0];
  }

  return Rcpp::List::create(
      Rcpp::Named("dimension") = 3, Rcpp::Named("alpha") = alpha,
      Rcpp::Named("solids") = solids, Rcpp::Named("cavities") = cavities,
      Rcpp::Named("singular") = singular, Rcpp::Named("open_edges") = open_edges,
      Rcpp::Named("all_points_index") = g_all + 1, Rcpp::Named("all_points") = all_points,
      Rcpp::Named("one_piece") = one_piece, Rcpp::Named("closed") = closed);
}
