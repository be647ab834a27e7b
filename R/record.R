# The records alpha_hull() returns, built in one place from what the
# executors give back: a raw record (`vertices`, its volumes as the
# attribute "volume" as the routine gives them, `vertex_labels`), or a
# list of them for a sweep and for groups, or the summary of a file
# written. Every "alpha_hull" is made by new_hull(), and the containers
# (sweeps, groups, files) hold what it made.

# One hull. `points`: the 3 x n matrix the computation read (the same one,
# not a copy), or NULL for a point file, whose points stay there.
new_hull <- function(raw, alpha, n, points) {
  structure(
    list(
      vertices = raw$vertices,
      vertex_labels = raw$vertex_labels,
      volume = attr(raw$vertices, "volume"),
      alpha = alpha,
      n_points = n,
      points = points
    ),
    class = "alpha_hull"
  )
}

# A record the companion made whole (a group's): the same constructor.
new_hull_of <- function(rec) new_hull(rec, rec$alpha, rec$n_points, rec$points)

# The hulls of a sweep, one per value in the order given; they share one
# points matrix (R does not copy it).
new_sweep <- function(raws, alphas, n, points) {
  structure(Map(function(raw, a) new_hull(raw, a, n, points), raws, alphas),
            class = "alpha_hull_sweep")
}

# The hulls of groups, named and ordered as split() orders the groups;
# `ungrouped` points were in no group. The groups' values (or positions)
# go with them, for a file of the groups.
new_groups <- function(records, grp, ungrouped) {
  hulls <- lapply(records, new_hull_of)
  names(hulls) <- grp$names
  structure(hulls, class = "alpha_hull_groups", ungrouped = ungrouped,
            values = grp$values, coded = grp$coded, keys = grp$keys, key_name = grp$key_name)
}

# A boundary written to a PLY file: its path and what summary() shows.
hull_file <- function(path, alpha, n, triangles, vertices, area, volume) {
  structure(list(path = normalizePath(path), alpha = alpha, n_points = n,
                 triangles = triangles, vertices = vertices, area = area, volume = volume),
            class = "alpha_hull_file")
}

# The groups' boundaries written to one PLY file: an "alpha_hull_file" of
# all groups, and a table with one line per group (as summary() of the
# groups in memory gives it).
groups_file <- function(path, lines, grp, ungrouped, volume, alphas) {
  none <- rep(NA_real_, nrow(lines))
  table <- group_table(
    group = grp$names, points = as.integer(lines$points), triangles = as.integer(lines$triangles),
    area = lines$area, interior = if (volume) lines$interior else none,
    exterior = if (volume) lines$exterior else none,
    closed = lines$closed, pieces = as.integer(lines$pieces), alpha = alphas,
    keys = grp$keys, key_name = grp$key_name)
  out <- hull_file(path, NA_real_, sum(table$points), sum(as.double(lines$triangles)),
                   sum(as.double(lines$vertices)), sum(lines$area),
                   if (volume) c(exterior = sum(lines$exterior), interior = sum(lines$interior)))
  out$groups <- table
  out$ungrouped <- ungrouped
  class(out) <- c("alpha_hull_groups_file", class(out))
  out
}

#' @export
print.alpha_hull_groups_file <- function(x, ...) {
  cat(sprintf(
    "<alpha_hull_groups_file> %s groups of %s points: %s triangles, %s vertices\n  in %s\n",
    big_count(nrow(x$groups)), big_count(x$n_points), big_count(x$triangles),
    big_count(x$vertices), x$path))
  cat("summary() for a table with one line per group; read_ply() reads the surfaces back (vertex property `group`).\n")
  invisible(x)
}

#' @export
summary.alpha_hull_groups_file <- function(object, ...) object$groups
