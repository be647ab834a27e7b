# Argument checks shared by the package's functions: every check and
# coercion happens here, in R, before any native call, with messages that
# say what to change.

# The points as the routine's 3 x n double matrix, checked. One transpose and
# vectorised checks only: this runs on clouds of millions of points.
point_matrix <- function(points, non_finite_ok = FALSE) {
  points <- point_source(points)
  if (is.data.frame(points)) {
    cols <- xyz_columns(points)
    pts <- rbind(points[[cols[1]]], points[[cols[2]]], points[[cols[3]]])
  } else if (is.matrix(points)) {
    if (!is.numeric(points)) {
      stop_arg(sprintf(
        "`points` must be numeric, not a %s matrix.", typeof(points)))
    }
    if (ncol(points) < 3L) {
      stop_arg(sprintf(
        "`points` must have at least 3 columns (x, y, z), not %d; one point per row.",
        ncol(points)))
    }
    cols <- matrix_columns(points)
    pts <- if (ncol(points) == 3L && identical(unname(cols), 1:3)) {
      t(points)
    } else {
      t(points[, cols, drop = FALSE])
    }
  } else {
    what <- if (is.numeric(points)) "a numeric vector" else paste0("of class ", class(points)[1])
    stop_arg(sprintf(
      "`points` must be a numeric matrix or a data frame with one point per row, not %s.%s",
      what,
      if (is.numeric(points) && length(points) %% 3L == 0L) {
        " For a vector of x, y, z triples use matrix(points, ncol = 3, byrow = TRUE)."
      } else if (is.list(points) && !is.object(points)) {
        paste(" For a list of coordinate vectors name them x, y, z (list(x = , y = , z = ))",
              "or use do.call(cbind, points); for a list of points (x, y, z triples) use",
              "do.call(rbind, points).")
      } else ""
    ))
  }
  if (storage.mode(pts) != "double") storage.mode(pts) <- "double"
  dimnames(pts) <- NULL
  if (!non_finite_ok) {
    rows <- non_finite_columns(pts)
    if (length(rows)) {
      stop_arg(sprintf(
        "`points` has non-finite coordinates (NA, NaN or Inf) in %s: %s. Remove or impute them first, e.g. points[stats::complete.cases(points), ].",
        counted(length(rows), "row"), shown(rows)), class = "tarnwick_error_non_finite")
    }
  }
  pts
}

# The columns of a 3-row matrix that hold a value that is not finite. A
# finite sum proves every value finite; only otherwise (or on overflow) are
# they looked for.
non_finite_columns <- function(x) {
  if (is.finite(sum(x))) return(integer(0))
  unique((which(!is.finite(x)) - 1L) %/% 3L + 1L)
}

# "1 row", "3 rows".
counted <- function(n, one, many = paste0(one, "s")) {
  sprintf("%s %s", format(n, big.mark = ","), if (n == 1) one else many)
}

# The first few numbers of a list, for a message.
shown <- function(i, max = 5L) {
  paste0(paste(utils::head(i, max), collapse = ", "), if (length(i) > max) ", ..." else "")
}

# Columns x, y, z of a data frame (in any case), or else its numeric
# columns when there are exactly three of them. With more, any choice would
# be a guess that can silently measure the wrong columns (a leading `id` or
# `gpstime`), so the caller is asked to pick.
xyz_columns <- function(df, arg = "points") {
  idx <- named_xyz(names(df), arg)
  num <- which(vapply(df, is.numeric, NA))
  if (!anyNA(idx)) {
    numeric_col <- idx %in% num
    if (!all(numeric_col)) {
      stop_arg(sprintf("column%s %s of `%s` must be numeric.",
                       if (sum(!numeric_col) == 1L) "" else "s",
                       paste0("`", names(df)[idx[!numeric_col]], "`", collapse = ", "), arg))
    }
    return(unname(idx))
  }
  if (any(!is.na(idx))) {
    # x, y and, say, `elevation`: only the three numeric columns, in that order.
    if (length(num) == 3L && all(is.na(idx) | idx == num)) return(unname(num))
    stop_partial_xyz(names(df), idx, arg)
  }
  if (length(num) < 3L) {
    stop_arg(sprintf(
      "`%s` must have columns x, y, z or at least 3 numeric columns; it has %d numeric column%s.",
      arg, length(num), if (length(num) == 1L) "" else "s"))
  }
  if (length(num) > 3L) stop_unclear_columns(arg, names(df)[num], length(num))
  unname(num)
}

# More than three numeric columns and none named x, y, z: which are the
# coordinates is for the caller to say. `nms`: their names (NULL for a
# matrix without column names).
stop_unclear_columns <- function(arg, nms, count) {
  named <- !is.null(nms) && !all(is.na(nms) | !nzchar(nms))
  stop_arg(sprintf(
    "`%s` has no columns named x, y, z and %d numeric columns (%s), so which are the coordinates is unclear. Pick them in the order x, y, z, e.g. %s[, c(%s)] with the %s of your columns, or name them x, y, z.",
    arg, count, if (named) name_list(nms) else "without names", arg,
    if (named) "\"x_col\", \"y_col\", \"z_col\"" else "2, 3, 4",
    if (named) "names" else "positions"))
}

# A mesh3d from what the exported helpers accept, checked: an alpha_hull
# (check_hull()) as.mesh3d() makes it, or a mesh3d whose vertices are
# finite, with positive finite weights (row 4 of `vb`), whose triangles
# (`it`) refer to them by whole numbers in range (returned as integers),
# and whose labels, when it has them, are one number per vertex.
as_mesh <- function(x, arg = "x") {
  if (inherits(x, "alpha_hull")) return(hull_mesh3d(check_hull(x, arg)))
  # A boundary written to a PLY file is read back as the mesh it is.
  if (inherits(x, "alpha_hull_file")) x <- read_ply(check_hull_file(x, arg))
  if (!inherits(x, "mesh3d")) {
    stop_arg(sprintf("`%s` must be an alpha_hull object or a mesh3d, not %s.", arg, describe(x)))
  }
  it <- x$it
  vb <- x$vb
  if (!is.matrix(it) || !is.matrix(vb) || !is.numeric(vb) || nrow(vb) < 3L) {
    stop_arg(sprintf("`%s` is a mesh3d without triangles (`it`) or vertices (`vb`).", arg))
  }
  if (nrow(vb) > 4L) {
    stop_arg(sprintf("`%s$vb` must have 3 rows (x, y, z) or 4 (and w), not %d.", arg, nrow(vb)))
  }
  nv <- ncol(vb)
  if (nrow(vb) >= 4L) {
    w <- vb[4L, ]
    bad <- which(!(is.finite(w) & w > 0))
    if (length(bad)) {
      stop_arg(sprintf(
        "`%s$vb` has weights (row 4) that are not positive finite numbers, at %s: %s; a vertex is (x, y, z) / w.",
        arg, counted(length(bad), "vertex", "vertices"), shown(bad)), class = "tarnwick_error_non_finite")
    }
  }
  bad <- non_finite_columns(mesh_xyz(x))
  if (length(bad)) {
    stop_arg(sprintf(
      "`%s$vb` has vertices that are not finite points, at %s: %s. Remove them, or the triangles that use them.",
      arg, counted(length(bad), "vertex", "vertices"), shown(bad)), class = "tarnwick_error_non_finite")
  }
  if (nrow(it) != 3L || !is.numeric(it) ||
      (length(it) && (anyNA(it) || min(it) < 1 || max(it) > nv || any(it != round(it))))) {
    stop_arg(sprintf(
      "`%s$it` must be a 3-row matrix of whole vertex numbers from 1 to %d (the columns of `vb`).",
      arg, nv))
  }
  if (storage.mode(it) != "integer") {
    storage.mode(it) <- "integer"
    x$it <- it
  }
  lab <- x$labels
  if (!is.null(lab) && (!is.numeric(lab) || is.object(lab) || length(lab) != nv)) {
    stop_arg(sprintf("`%s$labels` must be NULL or one number per vertex (%d), not %s.",
                     arg, nv, describe(lab)))
  }
  x
}

# Where users keep their points, reduced to a matrix or data frame: sf
# geometries with Z, objects with a `data` table (a LAS from lidR is an S4
# object with a `data` slot), and lists of x, y, z vectors.
point_source <- function(points) {
  if (inherits(points, c("sf", "sfc", "sfg"))) return(sf_coordinates(points))
  if (is.list(points) && !is.data.frame(points) && !is.object(points)) {
    idx <- named_xyz(names(points), "points")
    if (!anyNA(idx)) return(xyz_list(points, idx))
  }
  # An S4 slot is an attribute; reading it so needs no methods import.
  data <- if (isS4(points)) {
    attr(points, "data", exact = TRUE)
  } else if (is.list(points) && !is.data.frame(points)) {
    points[["data"]]
  }
  if (is.data.frame(data)) {
    cols <- xyz_columns(data, if (isS4(points)) "points@data" else "points$data")
    # Columns by `[[`: a LAS's table is a data.table, whose `[` picks rows.
    return(structure(lapply(cols, function(j) data[[j]]), names = c("x", "y", "z"),
                     class = "data.frame", row.names = .set_row_names(nrow(data))))
  }
  points
}

sf_coordinates <- function(points) {
  if (!requireNamespace("sf", quietly = TRUE)) {
    stop_arg("`points` is an sf object; reading its coordinates needs the sf package: install.packages(\"sf\").")
  }
  xyz <- sf::st_coordinates(points)
  if (!"Z" %in% colnames(xyz)) {
    stop_arg(sprintf(
      "`points` is an sf object without Z coordinates (it has %s); a 3-D shape needs x, y and z. Read or build the geometries as POINT Z, e.g. sf::st_as_sf(df, coords = c(\"x\", \"y\", \"z\")).",
      paste(intersect(colnames(xyz), c("X", "Y", "M")), collapse = ", ")))
  }
  xyz[, c("X", "Y", "Z"), drop = FALSE]
}

# The x, y, z elements of a list (positions `idx`) as a data frame.
xyz_list <- function(points, idx) {
  cols <- points[idx]
  nms <- names(points)[idx]
  ok <- vapply(cols, function(v) is.numeric(v) && is.null(dim(v)), NA)
  if (!all(ok)) {
    stop_arg(sprintf("element%s %s of `points` must be numeric vector%s.",
                     if (sum(!ok) == 1L) "" else "s", name_list(nms[!ok]),
                     if (sum(!ok) == 1L) "" else "s"))
  }
  lens <- lengths(cols)
  if (any(lens != lens[1L])) {
    stop_arg(sprintf("elements %s of `points` must have the same length, not %s.",
                     name_list(nms), paste(lens, collapse = ", ")))
  }
  structure(unname(cols), names = c("x", "y", "z"), class = "data.frame",
            row.names = .set_row_names(lens[1L]))
}

# Columns of a numeric matrix: those named x, y, z (in any case), else its
# three. A matrix of 3 rows and more columns is almost always a cloud with
# one point per column: three points have no 3-D shape anyway. With more
# than three columns and no such names, any choice would be a guess (a
# leading id column is common), as for a data frame.
matrix_columns <- function(m) {
  idx <- named_xyz(colnames(m), "points")
  if (!anyNA(idx)) return(unname(idx))
  if (nrow(m) == 3L && ncol(m) > 3L) {
    stop_arg(sprintf(
      "`points` is a 3 x %d matrix: with one point per row that is 3 points of %d coordinates. If each column is a point (x, y, z in the rows), pass t(points).",
      ncol(m), ncol(m)))
  }
  if (ncol(m) > 3L && all(is.na(idx))) stop_unclear_columns("points", colnames(m), ncol(m))
  if (any(!is.na(idx)) && (ncol(m) > 3L || !all(is.na(idx) | idx == 1:3))) {
    stop_partial_xyz(colnames(m), idx, "points")
  }
  1:3
}

# Positions of the names x, y, z in `nms`: the exact lower-case name first,
# else the one name that matches in any case; NA where none does.
named_xyz <- function(nms, arg) {
  out <- c(x = NA_integer_, y = NA_integer_, z = NA_integer_)
  if (is.null(nms)) return(out)
  for (a in names(out)) {
    hit <- which(nms == a)
    if (!length(hit)) hit <- which(tolower(nms) == a)
    if (length(hit) > 1L) {
      stop_arg(sprintf(
        "`%s` has %d columns named %s (%s), so which one is meant is unclear; keep one, or rename or drop the others.",
        arg, length(hit), a, name_list(nms[hit])))
    }
    if (length(hit)) out[[a]] <- hit
  }
  out
}

stop_partial_xyz <- function(nms, idx, arg) {
  found <- !is.na(idx)
  pick <- ifelse(found, nms[idx], paste0(names(idx), "_col"))
  stop_arg(sprintf(
    "`%s` has %s but no %s (names matched in any case), so which are the coordinates is unclear. Name the three coordinate columns x, y, z, or pick them in that order, e.g. %s[, c(%s)]. Columns seen: %s.",
    arg, name_list(nms[idx[found]]), paste(names(idx)[!found], collapse = ", "),
    arg, paste0("\"", pick, "\"", collapse = ", "), name_list(nms)))
}

# `a`, `b`, `c` for a message, shortened after ten names.
name_list <- function(nms, max = 10L) {
  shown <- paste0("`", utils::head(nms, max), "`", collapse = ", ")
  if (length(nms) > max) paste0(shown, ", ... (", length(nms), " in all)") else shown
}

# A criterion of critical_alpha().
check_criterion <- function(criterion) {
  choices <- c("all_points", "one_piece", "closed", "outer")
  if (!is.character(criterion) || length(criterion) < 1L || anyNA(criterion) ||
      !(criterion[1] %in% choices)) {
    stop_arg(sprintf("`criterion` must be one of %s.",
                     paste0("\"", choices, "\"", collapse = ", ")))
  }
  criterion[1]
}

# A limit: a whole number >= 1, or Inf for none.
check_limit <- function(x, name) {
  if (!is.numeric(x) || length(x) != 1L || is.na(x) || x < 1 ||
      (is.finite(x) && x != round(x))) {
    stop_arg(sprintf("`%s` must be a single whole number >= 1, or Inf for no limit.", name))
  }
}

# Query points for inside(): the checks and coercions of point_matrix(),
# with messages naming `query`, except that rows with a non-finite
# coordinate are kept (they answer NA).
query_matrix <- function(query) {
  withCallingHandlers(
    point_matrix(query, non_finite_ok = TRUE),
    tarnwick_error_argument = function(e) {
      msg <- gsub("`points`", "`query`", conditionMessage(e), fixed = TRUE)
      stop_arg(gsub("points[", "query[", msg, fixed = TRUE),
               class = setdiff(class(e), c("tarnwick_error_argument", "tarnwick_error",
                                            "error", "condition")))
    }
  )
}

# An "alpha_hull" whose parts agree, as alpha_hull() makes it: `vertices`
# a 3 x 3m double matrix of finite corners, one numeric label per corner,
# a single alpha >= 0, the count of input points, and, when present, the
# input points (3 x n, finite), the volumes and one `singular` flag per
# triangle. `points = TRUE`: the input points must be there, as every
# function that builds the shape again needs them. `finite = FALSE` leaves
# out the scan of the coordinates, for what only counts (print());
# `corners = FALSE` that of the corners only, for a caller whose next step
# scans them anyway and asks again when that fails (bookkeeping()).
check_hull <- function(hull, arg = "hull", points = FALSE, finite = TRUE, corners = finite) {
  if (inherits(hull, "alpha_hull_file")) stop_hull_file(hull, arg)
  if (!inherits(hull, "alpha_hull") || !is.list(hull)) {
    stop_arg(sprintf("`%s` must be an alpha_hull object from alpha_hull(), not %s.",
                     arg, describe(hull)))
  }
  changed <- function(what, must) {
    stop_arg(sprintf(
      "`%s$%s` must be %s; the hull was changed by hand. Subset it with `[` or split(), or compute it again with alpha_hull().",
      arg, what, must))
  }
  v <- hull$vertices
  if (!is.matrix(v) || !is.double(v) || nrow(v) != 3L || ncol(v) %% 3L != 0L) {
    changed("vertices", sprintf("a double matrix with 3 rows and three columns per triangle, not %s",
                                describe(v)))
  }
  k <- ncol(v)
  lab <- hull$vertex_labels
  if (!is.numeric(lab) || is.object(lab) || length(lab) != k) {
    changed("vertex_labels", sprintf("one number per corner (%d), not %s", k, describe(lab)))
  }
  a <- hull$alpha
  if (!is.numeric(a) || length(a) != 1L || !is.finite(a) || a < 0) {
    changed("alpha", "a single finite number >= 0")
  }
  n <- hull$n_points
  if (!is.numeric(n) || length(n) != 1L || !is.finite(n) || n < 0 || n != round(n)) {
    changed("n_points", "the number of input points")
  }
  s <- hull$singular
  if (!is.null(s) && (!is.logical(s) || length(s) != k %/% 3L)) {
    changed("singular", sprintf("NULL or one TRUE or FALSE per triangle (%d), not %s",
                                k %/% 3L, describe(s)))
  }
  vol <- hull$volume
  if (!is.null(vol) && (!is.numeric(vol) || !all(c("exterior", "interior") %in% names(vol)))) {
    changed("volume", "NULL or c(exterior = , interior = )")
  }
  pts <- hull$points
  if (points || !is.null(pts)) {
    if (!is.matrix(pts) || !is.double(pts) || nrow(pts) != 3L) {
      # From a point file the points stay in the file (the cloud may not
      # fit in memory); otherwise the hull is older or was changed by hand.
      stop_arg(sprintf(paste(
        "`%s` holds no input points, which this needs.",
        "A hull computed from a point file does not keep them: read them with",
        "TarnwickGeometry::read_point_file(file)$points and call alpha_hull() on that matrix",
        "(transposed, one point per row). A hull from an older version or changed by hand",
        "must be computed again with alpha_hull()."), arg))
    }
    if (ncol(pts) != n) changed("n_points", sprintf("the number of input points (%d)", ncol(pts)))
  }
  if (finite) {
    bad <- if (corners) non_finite_columns(v) else integer(0)
    if (length(bad)) {
      stop_arg(sprintf("`%s$vertices` has corners that are not finite points, at %s: %s.",
                       arg, counted(length(bad), "column"), shown(bad)),
               class = "tarnwick_error_non_finite")
    }
    if (!is.null(pts) && length(non_finite_columns(pts))) {
      changed("points", "finite points, as alpha_hull() read them")
    }
  }
  invisible(hull)
}

# An alpha_hull_file: the path of the PLY file it stands for, which must
# still be there.
check_hull_file <- function(x, arg = "x") {
  path <- x$path
  if (!is.list(x) || !is.character(path) || length(path) != 1L || is.na(path)) {
    stop_arg(sprintf("`%s` is an alpha_hull_file without its `path`; it was changed by hand.", arg))
  }
  if (!file.exists(path)) {
    stop_file(path, "the file an alpha_hull_file stands for is gone")
  }
  path
}

# A function that needs the triangles in memory, given a boundary that
# alpha_hull(filename = ) wrote to a file.
stop_hull_file <- function(x, arg) {
  path <- if (is.list(x) && is.character(x$path) && length(x$path) == 1L) x$path else "?"
  stop_arg(sprintf(paste(
    "`%s` is a boundary written to the file \"%s\" (alpha_hull(filename = )), not held in memory.",
    "Read it with read_ply() for a mesh (surface_area(), mesh_check() and the writers take that),",
    "or compute the hull without `filename` for this."), arg, path))
}

# NULL (one call), "auto", or about how many tiles.
check_tiles <- function(tiles) {
  if (is.null(tiles) || identical(tiles, "auto")) return(invisible(tiles))
  if (!is.numeric(tiles) || length(tiles) != 1L || !is.finite(tiles) || tiles < 1 ||
      tiles != round(tiles) || tiles > .Machine$integer.max) {
    stop_arg(sprintf(
      "`tiles` must be NULL (one call), \"auto\" or a whole number of tiles >= 1, not %s.",
      if (length(tiles) == 1L && (is.character(tiles) || is.numeric(tiles))) {
        if (is.character(tiles)) dQuote(tiles, FALSE) else format(tiles)
      } else describe(tiles)))
  }
  invisible(tiles)
}

# A point file given as `points`: one regular file.
check_point_path <- function(path) TarnwickGeometry::check_input_file(path, "points")

# `filename =`: a .ply path that takes a new file, not one of `inputs`.
check_output_ply <- function(filename, inputs = character()) {
  TarnwickGeometry::check_output_file(filename, inputs, ext = "ply", arg = "filename")
}
