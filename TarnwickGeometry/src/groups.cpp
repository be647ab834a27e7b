// Boundary surfaces of many groups of points in one call: each group's
// columns go through the single call's computation (hull.h) on their own,
// so each result is the one Tarnwick's routine gives on that group alone.
// One call for a batch of groups saves the R-level work of a call per
// group, which for groups of a few hundred points costs as much as the
// geometry.
//
// A worker sends its batch back indexed (each vertex once, as the tiles
// do): a quarter of the bytes of the hulls written out, which is what the
// session that joins the batches must read. The hulls are then written
// from that, corner by corner as write_surface() writes them.
#include "geometry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tarnwick/boundary.h"
#include "tarnwick/hull.h"
#include "tarnwick/intake.h"
#include "tarnwick/interrupt.h"
#include "threads.h"

namespace {

// Ctrl-C between the phases of a group and between groups (see hull.h).
using tarnwick::check_interrupt;

// The point matrix, which must have 3 rows; its coordinates are checked
// where a group reads them.
tarnwick::PointColumns point_columns(const Rcpp::NumericMatrix& points) {
  if (points.nrow() != 3) throw std::invalid_argument("the point matrix must have 3 rows (x, y, z)");
  return tarnwick::PointColumns(REAL(points), 3, static_cast<std::size_t>(points.ncol()));
}

// The groups of a call: the points, and which columns each group has.
class Groups {
 public:
  Groups(const Rcpp::NumericMatrix& points, const Rcpp::IntegerVector& sizes, SEXP index)
      : all_(point_columns(points)), sizes_(sizes), indexed_(!Rf_isNull(index)) {
    std::size_t total = 0;
    for (R_xlen_t g = 0; g < sizes.size(); ++g) {
      if (sizes[g] == NA_INTEGER || sizes[g] < 0) {
        throw std::invalid_argument("the group sizes must be whole numbers >= 0");
      }
      total += static_cast<std::size_t>(sizes[g]);
    }
    if (indexed_) {
      index_ = Rcpp::IntegerVector(index);
      if (static_cast<std::size_t>(index_.size()) != total) {
        throw std::invalid_argument("the group sizes must add up to the length of `index`");
      }
      for (R_xlen_t j = 0; j < index_.size(); ++j) {
        if (index_[j] == NA_INTEGER || index_[j] < 1 ||
            static_cast<std::size_t>(index_[j]) > all_.size()) {
          throw std::invalid_argument("`index` must hold column numbers of the points");
        }
      }
    } else if (total != all_.size()) {
      throw std::invalid_argument("the group sizes must add up to the number of points");
    }
  }

  R_xlen_t size() const { return sizes_.size(); }
  std::size_t points() const { return all_.size(); }
  std::size_t group_size(R_xlen_t g) const { return static_cast<std::size_t>(sizes_[g]); }
  // The point at position `at` of the groups' columns, group after group.
  const double* column_at(std::size_t at) const {
    return all_.column(indexed_ ? static_cast<std::size_t>(index_[at]) - 1 : at);
  }

  // f(g, columns, labels) for each group in turn: its points as the single
  // call reads them (an indexed group's gathered), checked to be finite
  // with `finite`, and their labels from `labels` (one per column of the
  // points; nullptr for none).
  template <class F>
  void each(const double* labels, bool finite, const F& f) const {
    std::vector<double> xyz, lab;
    std::size_t first = 0;
    for (R_xlen_t g = 0; g < sizes_.size(); ++g) {
      const std::size_t n = static_cast<std::size_t>(sizes_[g]);
      const double* p = all_.column(first);
      const double* l = labels ? labels + first : nullptr;
      if (indexed_) {
        xyz.resize(3 * n);
        lab.resize(labels ? n : 0);
        for (std::size_t k = 0; k < n; ++k) {
          const std::size_t j = static_cast<std::size_t>(index_[first + k]) - 1;
          std::copy(all_.column(j), all_.column(j) + 3, &xyz[3 * k]);
          if (labels) lab[k] = labels[j];
        }
        p = xyz.data();
        l = labels ? lab.data() : nullptr;
      }
      try {
        if (finite) {
          for (std::size_t k = 0; k < n; ++k) {
            const R_xlen_t j = indexed_ ? index_[first + k] - 1 : first + k;
            tarnwick::check_finite_point(all_.column(j), j);
          }
        }
        f(g, tarnwick::PointColumns(p, 3, n), l);
      } catch (const std::invalid_argument& e) {
        // (an argument's value: the caller's checks tell these apart)
        throw std::invalid_argument(tfm::format("group %d: %s", g + 1, e.what()));
      } catch (const std::exception& e) {
        throw std::runtime_error(tfm::format("group %d: %s", g + 1, e.what()));
      }
      first += n;
    }
  }

 private:
  tarnwick::PointColumns all_;
  Rcpp::IntegerVector sizes_;
  bool indexed_;
  Rcpp::IntegerVector index_;
};

void check_alphas(const Rcpp::NumericVector& alphas, R_xlen_t groups) {
  if (alphas.size() != groups) throw std::invalid_argument("`alphas` must have one value per group");
  for (R_xlen_t g = 0; g < groups; ++g) {
    tarnwick::check_alpha(alphas[g]);
    if (alphas[g] < 0) throw std::invalid_argument("every alpha must be >= 0");
  }
}

// A group's record, laid out as the single call's hull: the corners and
// their labels (`s`, or none), the volumes (NULL when not asked for, or
// without triangles), the alpha, the number of points and the points.
Rcpp::List group_record(const tarnwick::Surface* s, bool volume, double alpha,
                        const tarnwick::PointColumns& cols) {
  Rcpp::List h = s ? tarnwick::hull_list(*s, volume) : tarnwick::empty_hull();
  Rcpp::NumericMatrix vertices = h["vertices"];
  const int n = static_cast<int>(cols.size());
  Rcpp::NumericMatrix points(Rcpp::no_init(3, n));
  std::copy(cols.data(), cols.data() + 3 * cols.size(), REAL(points));
  return Rcpp::List::create(Rcpp::Named("vertices") = vertices,
                            Rcpp::Named("vertex_labels") = h["vertex_labels"],
                            Rcpp::Named("volume") = vertices.attr("volume"),
                            Rcpp::Named("alpha") = alpha,
                            Rcpp::Named("n_points") = n,
                            Rcpp::Named("points") = points);
}

Rcpp::IntegerVector one_based(const std::vector<int>& v) {
  return Rcpp::IntegerVector(v.begin(), v.end());
}

// A group's surface as Tarnwick's alpha_hull() labels it (R/labels.R): the
// computation labels the corners with the group's rows (1-based), a corner
// whose row holds other coordinates is counted into `foreign` (it carries
// another point's label, the label map's tolerance being 1e-9), and then
// the group's labels replace the rows. False when there are no facets.
// No R (`na` is R's NA, `pause()` runs between the phases): worker threads
// run it too.
template <class Pause>
bool group_surface(const tarnwick::PointColumns& cols, const double* labels, double alpha,
                   bool volume, double na, tarnwick::Surface& s, double& foreign,
                   const Pause& pause) {
  const std::size_t n = cols.size();
  std::vector<double> rows(n);
  for (std::size_t k = 0; k < n; ++k) rows[k] = static_cast<double>(k + 1);
  if (!tarnwick::hull_surface(cols, rows.data(), n, alpha, volume, na, s, pause)) {
    return false;
  }
  std::vector<unsigned char> other(s.vertices(), 0);
  for (std::size_t v = 0; v < s.vertices(); ++v) {
    const double row = s.label[v];
    if (std::isnan(row)) continue;  // a corner without a row keeps NA
    if (!(row >= 1 && row <= static_cast<double>(n))) {
      throw std::logic_error("a corner's row is not one of the group's points");
    }
    const std::size_t j = static_cast<std::size_t>(row) - 1;
    const double* p = cols.column(j);
    other[v] = p[0] != s.xyz[3 * v] || p[1] != s.xyz[3 * v + 1] || p[2] != s.xyz[3 * v + 2];
    s.label[v] = labels[j];
  }
  for (std::size_t c = 0; c < s.corner.size(); ++c) foreign += other[s.corner[c]];
  return true;
}

// What the caller needs to warn about labels once: the corners that carry
// another point's label, and all corners.
void set_label_counts(Rcpp::List& out, double foreign, double corners) {
  out.attr("foreign") = foreign;
  out.attr("corners") = corners;
}

}  // namespace

Rcpp::List alpha_hull_groups(Rcpp::NumericMatrix points, Rcpp::NumericVector labels,
                             Rcpp::NumericVector alphas, bool volume, Rcpp::IntegerVector sizes,
                             SEXP index) {
  const Groups groups(points, sizes, index);
  if (static_cast<std::size_t>(labels.size()) != groups.points()) {
    throw std::invalid_argument("`labels` must have one value per point (column)");
  }
  check_alphas(alphas, groups.size());
  Rcpp::List out(groups.size());
  std::vector<int> empty;
  double foreign = 0, corners = 0;
  groups.each(REAL(labels), true, [&](R_xlen_t g, const tarnwick::PointColumns& cols,
                                      const double* lab) {
    tarnwick::Surface s;
    const bool any = group_surface(cols, lab, alphas[g], volume, NA_REAL, s, foreign,
                                   check_interrupt);
    corners += static_cast<double>(s.corner.size());
    out[g] = group_record(any ? &s : nullptr, volume, alphas[g], cols);
    if (!any) empty.push_back(static_cast<int>(g + 1));
  });
  // The groups without facets, and the corners labelled by another point,
  // for the caller to say once, not per group.
  out.attr("empty") = one_based(empty);
  set_label_counts(out, foreign, corners);
  return out;
}

Rcpp::List alpha_hull_groups_indexed(Rcpp::NumericMatrix points, Rcpp::NumericVector labels,
                                     Rcpp::NumericVector alphas, bool volume,
                                     Rcpp::IntegerVector sizes, SEXP index) {
  const Groups groups(points, sizes, index);
  if (static_cast<std::size_t>(labels.size()) != groups.points()) {
    throw std::invalid_argument("`labels` must have one value per point (column)");
  }
  check_alphas(alphas, groups.size());
  const R_xlen_t k = groups.size();
  std::vector<double> xyz, lab;
  std::vector<int> corners, empty;
  Rcpp::IntegerVector triangles(k), vertices(k);
  Rcpp::NumericVector exterior(k), interior(k);
  double foreign = 0;
  groups.each(REAL(labels), true, [&](R_xlen_t g, const tarnwick::PointColumns& cols,
                                      const double* l) {
    tarnwick::Surface s;
    if (!group_surface(cols, l, alphas[g], volume, NA_REAL, s, foreign, check_interrupt)) {
      empty.push_back(static_cast<int>(g + 1));
    }
    if (xyz.size() / 3 + s.vertices() > static_cast<std::size_t>(INT_MAX) ||
        corners.size() + s.corner.size() > static_cast<std::size_t>(INT_MAX)) {
      throw std::length_error("too many boundary triangles in one batch for R vectors");
    }
    triangles[g] = tarnwick::triangle_count(s.triangles());
    vertices[g] = static_cast<int>(s.vertices());
    exterior[g] = s.exterior;
    interior[g] = s.interior;
    xyz.insert(xyz.end(), s.xyz.begin(), s.xyz.end());
    lab.insert(lab.end(), s.label.begin(), s.label.end());
    corners.insert(corners.end(), s.corner.begin(), s.corner.end());
  });
  Rcpp::NumericMatrix out_xyz(3, static_cast<int>(xyz.size() / 3));
  std::copy(xyz.begin(), xyz.end(), REAL(out_xyz));
  return Rcpp::List::create(
      Rcpp::Named("points") = out_xyz, Rcpp::Named("labels") = Rcpp::wrap(lab),
      Rcpp::Named("corners") = Rcpp::wrap(corners), Rcpp::Named("triangles") = triangles,
      Rcpp::Named("vertices") = vertices, Rcpp::Named("exterior") = exterior,
      Rcpp::Named("interior") = interior, Rcpp::Named("alphas") = alphas,
      Rcpp::Named("sizes") = sizes, Rcpp::Named("volume") = volume,
      Rcpp::Named("empty") = one_based(empty), Rcpp::Named("foreign") = foreign);
}

Rcpp::List join_groups(Rcpp::List part, Rcpp::NumericMatrix points, SEXP index) {
  const Rcpp::NumericMatrix xyz = Rcpp::as<Rcpp::NumericMatrix>(part["points"]);
  const Rcpp::NumericVector lab = Rcpp::as<Rcpp::NumericVector>(part["labels"]);
  const Rcpp::IntegerVector corners = Rcpp::as<Rcpp::IntegerVector>(part["corners"]);
  const Rcpp::IntegerVector triangles = Rcpp::as<Rcpp::IntegerVector>(part["triangles"]);
  const Rcpp::IntegerVector vertices = Rcpp::as<Rcpp::IntegerVector>(part["vertices"]);
  const Rcpp::NumericVector exterior = Rcpp::as<Rcpp::NumericVector>(part["exterior"]);
  const Rcpp::NumericVector interior = Rcpp::as<Rcpp::NumericVector>(part["interior"]);
  const Rcpp::NumericVector alphas = Rcpp::as<Rcpp::NumericVector>(part["alphas"]);
  const Rcpp::IntegerVector sizes = Rcpp::as<Rcpp::IntegerVector>(part["sizes"]);
  const bool volume = Rcpp::as<bool>(part["volume"]);
  const R_xlen_t k = sizes.size();
  if (xyz.nrow() != 3 || lab.size() != xyz.ncol() || triangles.size() != k ||
      vertices.size() != k || exterior.size() != k || interior.size() != k ||
      alphas.size() != k) {
    throw std::invalid_argument("a batch's part is malformed");
  }
  // Each group's triangles and vertices are the next ones: they must be
  // there, and every corner must name one of its group's vertices.
  std::size_t c = 0, v = 0;
  for (R_xlen_t g = 0; g < k; ++g) {
    if (triangles[g] < 0 || vertices[g] < 0 || (triangles[g] == 0) != (vertices[g] == 0)) {
      throw std::invalid_argument("a batch's part is malformed");
    }
    const std::size_t cg = 3 * static_cast<std::size_t>(triangles[g]);
    const std::size_t vg = static_cast<std::size_t>(vertices[g]);
    if (c + cg > static_cast<std::size_t>(corners.size()) ||
        v + vg > static_cast<std::size_t>(xyz.ncol())) {
      throw std::invalid_argument("a batch's part is malformed");
    }
    for (std::size_t j = c; j < c + cg; ++j) {
      if (corners[j] < 0 || static_cast<std::size_t>(corners[j]) >= vg) {
        throw std::invalid_argument("a batch's corner index is out of range");
      }
    }
    c += cg;
    v += vg;
  }
  if (c != static_cast<std::size_t>(corners.size()) || v != static_cast<std::size_t>(xyz.ncol())) {
    throw std::invalid_argument("a batch's part is malformed");
  }

  const Groups groups(points, sizes, index);
  Rcpp::List out(k);
  std::vector<int> empty;
  std::size_t at_corner = 0, at_vertex = 0, at_point = 0;
  const double* all_xyz = REAL(xyz);
  const double* all_lab = REAL(lab);
  const int* all_corners = INTEGER(corners);
  // Each record straight from the part, laid out as group_record() lays
  // out a surface (write_surface()'s corners, the same volume attribute),
  // without copying the group's surface and points out first: the session
  // that joins the batches does this for every group while the workers
  // wait for it.
  for (R_xlen_t g = 0; g < k; ++g) {
    const std::size_t m = static_cast<std::size_t>(triangles[g]);
    const std::size_t n = groups.group_size(g);
    Rcpp::NumericMatrix vertex_xyz;
    Rcpp::NumericVector vertex_labels;
    if (m) {
      vertex_xyz = Rcpp::NumericMatrix(Rcpp::no_init(3, 3 * tarnwick::triangle_count(m)));
      vertex_labels = Rcpp::NumericVector(Rcpp::no_init(3 * m));
      double* out_xyz = REAL(vertex_xyz);
      double* out_lab = REAL(vertex_labels);
      const double* gx = all_xyz + 3 * at_vertex;
      const double* gl = all_lab + at_vertex;
      const int* gc = all_corners + at_corner;
      for (std::size_t j = 0; j < 3 * m; ++j) {
        const std::size_t v = static_cast<std::size_t>(gc[j]);
        out_xyz[3 * j] = gx[3 * v];
        out_xyz[3 * j + 1] = gx[3 * v + 1];
        out_xyz[3 * j + 2] = gx[3 * v + 2];
        out_lab[j] = gl[v];
      }
      if (volume) tarnwick::set_volume(vertex_xyz, exterior[g], interior[g]);
    } else {
      vertex_xyz = Rcpp::NumericMatrix(3, 0);
      vertex_labels = Rcpp::NumericVector(0);
      empty.push_back(static_cast<int>(g + 1));
    }
    Rcpp::NumericMatrix group_points(Rcpp::no_init(3, static_cast<int>(n)));
    double* p = REAL(group_points);
    for (std::size_t j = 0; j < n; ++j) std::copy_n(groups.column_at(at_point + j), 3, p + 3 * j);
    out[g] = Rcpp::List::create(Rcpp::Named("vertices") = vertex_xyz,
                                Rcpp::Named("vertex_labels") = vertex_labels,
                                Rcpp::Named("volume") = vertex_xyz.attr("volume"),
                                Rcpp::Named("alpha") = alphas[g],
                                Rcpp::Named("n_points") = static_cast<int>(n),
                                Rcpp::Named("points") = group_points);
    at_corner += 3 * m;
    at_vertex += static_cast<std::size_t>(vertices[g]);
    at_point += n;
  }
  out.attr("empty") = one_based(empty);
  set_label_counts(out, Rcpp::as<double>(part["foreign"]), static_cast<double>(corners.size()));
  return out;
}

// ---- groups on threads of this process -------------------------------------
//
// All groups of a cloud in one call: the points grouped here, by a
// counting sort of their codes (each group's points in the cloud's order),
// batches of consecutive groups computed on worker threads, and each
// group's record written on R's thread as soon as its batch is done, while
// later batches still run.

namespace {

// A group's point that is not finite, found by a worker: R's thread words
// the error (the wording asks R whether the value is NA).
struct NotFinite {
  std::size_t group, column;
};

// One group between its worker and R's thread.
struct GroupResult {
  std::vector<double> xyz, labels;  // its points, gathered
  tarnwick::Surface surface;
  bool any = false;
  double foreign = 0;
};

}  // namespace

Rcpp::List alpha_hull_groups_threaded(const Rcpp::NumericMatrix& points,
                                      const Rcpp::NumericVector& labels,
                                      const Rcpp::IntegerVector& codes,
                                      const Rcpp::NumericVector& alphas, bool volume,
                                      const ThreadOptions& options) {
  const tarnwick::PointColumns cloud = point_columns(points);
  const std::size_t n = cloud.size();
  if (static_cast<std::size_t>(labels.size()) != n || static_cast<std::size_t>(codes.size()) != n) {
    throw std::invalid_argument("`labels` and `codes` must have one value per point (column)");
  }
  if (n >= UINT32_MAX) throw std::length_error("too many points for groups on threads");
  // The counting sort: each code's points, in the cloud's order.
  const int* code = INTEGER(codes);
  int top = 0;
  for (std::size_t j = 0; j < n; ++j) {
    if (code[j] == NA_INTEGER) continue;
    if (code[j] < 1) throw std::invalid_argument("`codes` must be whole numbers >= 1, or NA");
    top = std::max(top, code[j]);
  }
  if (alphas.size() != 1 && alphas.size() < top) {
    throw std::invalid_argument("`alphas` must have one value, or one per code");
  }
  check_alphas(alphas, alphas.size());
  std::vector<std::size_t> start(static_cast<std::size_t>(top) + 2, 0);
  for (std::size_t j = 0; j < n; ++j) {
    if (code[j] != NA_INTEGER) ++start[static_cast<std::size_t>(code[j]) + 1];
  }
  std::vector<int> used;  // the codes with points, in order: the groups
  for (int c = 1; c <= top; ++c) {
    if (start[static_cast<std::size_t>(c) + 1] > 0) used.push_back(c);
  }
  for (std::size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
  std::vector<std::uint32_t> order(start.back());
  {
    std::vector<std::size_t> at(start.begin(), start.end() - 1);
    for (std::size_t j = 0; j < n; ++j) {
      if (code[j] != NA_INTEGER) order[at[static_cast<std::size_t>(code[j])]++] = static_cast<std::uint32_t>(j);
    }
  }
  const std::size_t k = used.size();
  auto first_of = [&](std::size_t g) { return start[static_cast<std::size_t>(used[g])]; };
  auto size_of = [&](std::size_t g) {
    return start[static_cast<std::size_t>(used[g]) + 1] - start[static_cast<std::size_t>(used[g])];
  };
  // Workers read R's vectors through plain pointers only.
  const double* alpha = REAL(alphas);
  const bool one_alpha = alphas.size() == 1;
  const double* label = REAL(labels);
  auto alpha_of = [&](std::size_t g) {
    return one_alpha ? alpha[0] : alpha[static_cast<std::size_t>(used[g]) - 1];
  };

  threads::Runner runner(options.threads, options.progress,
                         threads::Hook{options.hook_phase, options.hook_after});
  // Batches of consecutive groups, some 16 per thread, each worth what its
  // scheduling and its results' handing over cost.
  std::vector<std::size_t> batch_first(1, 0);
  std::vector<double> batch_groups;
  {
    const std::size_t per = std::max<std::size_t>(
        2000, order.size() / (16 * static_cast<std::size_t>(runner.threads())) + 1);
    std::size_t points_in = 0;
    for (std::size_t g = 0; g < k; ++g) {
      points_in += size_of(g);
      if (points_in >= per || g + 1 == k) {
        batch_groups.push_back(static_cast<double>(g + 1 - batch_first.back()));
        batch_first.push_back(g + 1);
        points_in = 0;
      }
    }
  }
  const std::size_t batches = batch_groups.size();
  const double na = NA_REAL;
  std::vector<GroupResult> result(k);
  Rcpp::List out(static_cast<R_xlen_t>(k));
  std::vector<int> empty;
  double foreign = 0, corners = 0;
  try {
    runner.run(batches, [&](std::size_t b, const threads::Stop& stop) {
      for (std::size_t g = batch_first[b]; g < batch_first[b + 1]; ++g) {
        stop.check(b);
        GroupResult& r = result[g];
        const std::size_t m = size_of(g);
        const std::uint32_t* own = order.data() + first_of(g);
        r.xyz.resize(3 * m);
        r.labels.resize(m);
        try {
          for (std::size_t q = 0; q < m; ++q) {
            const double* p = cloud.column(own[q]);
            if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) {
              throw NotFinite{g, own[q]};
            }
            std::copy(p, p + 3, &r.xyz[3 * q]);
            r.labels[q] = label[own[q]];
          }
          r.any = group_surface(tarnwick::PointColumns(r.xyz.data(), 3, m), r.labels.data(),
                                alpha_of(g), volume, na, r.surface, r.foreign,
                                [&stop, b] { stop.check(b); });
        } catch (const std::invalid_argument& e) {
          // (an argument's value: the caller's checks tell these apart)
          throw std::invalid_argument(tfm::format("group %d: %s", g + 1, e.what()));
        } catch (const std::exception& e) {
          throw std::runtime_error(tfm::format("group %d: %s", g + 1, e.what()));
        }
      }
    }, [&](std::size_t b) {
      for (std::size_t g = batch_first[b]; g < batch_first[b + 1]; ++g) {
        GroupResult& r = result[g];
        out[static_cast<R_xlen_t>(g)] =
            group_record(r.any ? &r.surface : nullptr, volume, alpha_of(g),
                         tarnwick::PointColumns(r.xyz.data(), 3, r.labels.size()));
        if (!r.any) empty.push_back(static_cast<int>(g + 1));
        foreign += r.foreign;
        corners += static_cast<double>(r.surface.corner.size());
        r = GroupResult();
      }
    }, &batch_groups);
  } catch (const NotFinite& bad) {
    try {
      tarnwick::check_finite_point(cloud.column(bad.column), static_cast<R_xlen_t>(bad.column));
    } catch (const std::invalid_argument& e) {
      throw std::invalid_argument(tfm::format("group %d: %s", bad.group + 1, e.what()));
    }
    throw std::logic_error("a point found not finite is finite");
  }
  // The groups without facets and the corners labelled by another point,
  // for the caller to say once; the code of each group.
  std::sort(empty.begin(), empty.end());
  out.attr("empty") = one_based(empty);
  set_label_counts(out, foreign, corners);
  out.attr("codes") = Rcpp::IntegerVector(used.begin(), used.end());
  return out;
}
