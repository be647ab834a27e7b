# alpha_hull()'s arguments as one request: what to compute (the values of
# alpha), on what (the source, its labels and groups), how (tiles) and where
# the result goes (memory or a file). Every kind of call goes through
# here, and every argument is checked before anything is computed, so that
# a bad argument gets the same class and message whatever else the call
# asks for. What needs the number of points of a point file (labels and
# groups of one value per point) is checked by request_counts() once the
# file has been counted, still before any geometry.

hull_request <- function(points, alpha, radius, labels, volume, tiles, filename, by,
                         no_alpha, no_radius, no_labels, call = NULL, filter = NULL,
                         crown = NULL) {
  source <- request_source(points, filter)
  grouped <- !is.null(by)
  by <- request_by(by, points, source)
  values <- request_values(alpha, radius, no_alpha, no_radius, grouped)
  labels <- request_labels(labels, no_labels, source)
  crown <- request_crown(crown, grouped)
  check_flag(volume, "volume")
  check_tiles(tiles)
  if (!is.null(filename)) filename <- check_output_ply(filename, source$file)
  req <- list(source = source, values = values, labels = labels, volume = volume,
              tiles = tiles, filename = filename, by = by, call = call, crown = crown)
  check_combination(req)
  memory_options()
  req
}

# Points in memory (checked and converted: the routine's 3 x n matrix), a
# point file (its normalised path; its points are counted later), or LAS
# and LAZ files (R/las.R: their paths, checked headers and the filter).
request_source <- function(points, filter = NULL) {
  las <- if (is_las_catalog(points)) {
    catalog_source(points, filter)
  } else if (is_las_paths(points)) {
    las_source(points, filter)
  }
  if (!is.null(las)) return(list(file = las$files, las = las, points = NULL, n = NA_real_))
  if (!is.null(filter)) {
    stop_arg("`filter` selects the points of LAS and LAZ files; for points in memory, subset them first, e.g. points[points$Classification == 5, ].",
             class = "tarnwick_error_unsupported")
  }
  if (is_point_file(points)) {
    check_point_path(points)
    return(list(file = normalizePath(points), points = NULL, n = NA_real_))
  }
  pts <- point_matrix(points)
  list(file = NULL, points = pts, n = ncol(pts))
}

is_point_file <- function(points) is.character(points) && is.null(dim(points))

# The values of alpha: one, several (a sweep), "auto", or with `by` one per
# group (a vector named by group, or a function of a group's points).
# `name` says which argument gave them; `alpha` holds the squares of radii.
request_values <- function(alpha, radius, no_alpha, no_radius, grouped = FALSE) {
  if (no_alpha && no_radius) {
    stop_arg("give `alpha` (a squared radius) or `radius`.")
  }
  if (!no_alpha && !no_radius) {
    stop_arg("give only one of `alpha` and `radius` (alpha = radius^2).")
  }
  name <- if (no_radius) "alpha" else "radius"
  x <- plain_alpha(if (no_radius) alpha else radius)
  if (name == "radius" && is_auto(x)) return(list(kind = "auto", criterion = "closed", name = name))
  if (name == "radius" && is_outer(x)) return(list(kind = "auto", criterion = "outer", name = name))
  if (is.function(x)) {
    if (!grouped) {
      stop_arg(sprintf(
        "`%s` is a function, which gives each group of `by` its own value; without `by` give a number (or \"auto\").",
        name), class = "tarnwick_error_unsupported")
    }
    return(list(kind = "function", fun = x, name = name))
  }
  if (is.numeric(x) && length(x) > 1L && grouped && is.null(names(x))) {
    stop_arg(sprintf(
      "`by` takes one %s for all groups (or one per group, named by group, e.g. c(\"1\" = 0.5, \"2\" = 0.7), or a function of a group's points), not %d unnamed values; for a sweep, call alpha_hull() once per value.",
      name, length(x)), class = "tarnwick_error_by")
  }
  if (is.numeric(x) && length(x) > 1L) {
    for (v in x) check_scalar(v, name)
  } else {
    check_scalar(x, name)
  }
  a <- if (name == "radius") as.double(x)^2 else as.double(x)
  big <- !is.finite(a)
  if (any(big)) {
    stop_arg(sprintf("`radius` = %g is too large: its square is not a finite number.",
                     x[which(big)[1]]))
  }
  kind <- if (grouped && !is.null(names(x))) "group" else if (length(a) > 1L) "sweep" else "one"
  if (kind == "group") names(a) <- names(x) else a <- unname(a)
  list(kind = kind, alpha = a, name = name)
}

# radius = "auto", in any case ("Auto" is what people type).
is_auto <- function(x) is.character(x) && length(x) == 1L && identical(tolower(x), "auto")

# The labels: the points' rows or numbers (`rows`), one number per point,
# or for a point file the name of a vertex property (or column).
request_labels <- function(labels, no_labels, source) {
  if (no_labels) return(list(kind = "rows"))
  if (!is.null(source$file) && is.character(labels) && length(labels) == 1L) {
    name <- check_label_property(labels)
    if (!is.null(source$las)) check_las_attribute(source$las, name, "labels")
    return(list(kind = "property", name = name))
  }
  if (!is.null(source$las)) {
    stop_arg("for LAS and LAZ files, `labels` must be the name of a point attribute (such as \"PointSourceID\" or extra bytes); without it the labels are the points' numbers in the files (see las_rows()).")
  }
  # One number per point, checked as for points in memory; a point file's
  # are counted against its points once they are.
  list(kind = "vector",
       values = check_labels(labels, if (is.null(source$file)) source$n else length(labels)))
}

# The labels of a point file: the name of one of its vertex properties.
check_label_property <- function(labels) {
  if (!is.character(labels) || length(labels) != 1L || is.na(labels) || !nzchar(labels)) {
    stop_arg(sprintf(
      "for a point file, `labels` must be the name of a vertex property (or column), such as \"label\", or one number per point, not %s; without it the labels are the points' numbers.",
      describe(labels)))
  }
  labels
}

# The groups: for points in memory, each point's group (from `by` or the
# column it names), coded at once; for a point file, the name of a
# property or one value per point, coded once the file is counted.
request_by <- function(by, points, source) {
  if (is.null(by)) return(NULL)
  if (!is.null(source$file)) {
    if (is.character(by) && length(by) == 1L && !is.na(by) && !is.object(by)) {
      if (!is.null(source$las)) check_las_attribute(source$las, by, "by")
      return(list(property = by))
    }
    if (!is.null(source$las)) {
      stop_arg("for LAS and LAZ files, `by` must be the name of a point attribute, such as \"treeID\" (extra bytes) or \"PointSourceID\".",
               class = "tarnwick_error_by")
    }
    check_by_type(by)
    return(list(vector = by))
  }
  grp <- group_codes(group_of(by, points, source$n))
  if (is.character(by) && length(by) == 1L && !is.na(by) && !is.object(by) && source$n != 1L) {
    grp$key_name <- by
  }
  grp
}

# What cannot go together, each with what to do instead.
check_combination <- function(req) {
  kind <- req$values$kind
  file_in <- !is.null(req$source$file)
  refuse <- function(message) stop_arg(message, class = "tarnwick_error_unsupported")
  if (kind == "sweep" && !is.null(req$tiles)) {
    refuse("`tiles` takes one alpha at a time; for several, call alpha_hull() once per value.")
  }
  if (kind == "sweep" && !is.null(req$filename)) {
    refuse("`filename` takes one alpha at a time: a sweep's hulls are returned in memory. Call alpha_hull(filename = ) once per value.")
  }
  if (kind == "auto" && file_in && !is.null(req$tiles) && is.null(req$by)) {
    refuse(sprintf("radius = \"%s\" on a point file needs all its points at once, which `tiles` avoids: give a radius (point_spacing() on a sample of the file helps choose one), or tiles = NULL.",
                   req$values$criterion))
  }
  if (kind == "auto" && req$values$criterion == "outer" && !is.null(req$by)) {
    refuse("radius = \"outer\" is the outer surface of one scan; with `by` give each group its radius (a function of its points, e.g. function(p) sqrt(critical_alpha(p, \"outer\"))), or radius = \"auto\".")
  }
  if (file_in && req$labels$kind == "vector" && !is.null(req$tiles) && is.null(req$by)) {
    refuse("numeric `labels` for a point file go with tiles = NULL: with tiles the workers read the labels from the file. Store them in the file as a vertex property (or column) and give its name, e.g. labels = \"label\".")
  }
  if (!is.null(req$by) && !is.null(req$tiles) && (file_in || !is.null(req$filename))) {
    refuse("`tiles` with `by` tiles large groups held in memory; from a point file or with `filename`, the groups are computed batch by batch without tiles. Use tiles = NULL.")
  }
  if (!is.null(req$crown) && !is.null(req$tiles)) {
    refuse("`crown` cuts each group's points before its hull, which `tiles` does not do; use tiles = NULL.")
  }
}

# What needs the number of points of a point file, checked as for points
# in memory once the file has been counted.
request_counts <- function(req, n) {
  req$source$n <- n
  if (req$labels$kind == "vector") req$labels$values <- check_labels(req$labels$values, n)
  if (!is.null(req$by$vector)) {
    check_by_length(req$by$vector, n)
    req$by <- group_codes(req$by$vector)
  }
  req
}
