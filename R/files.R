# alpha_hull() with a point file as `points`, or with `filename =`: the
# cloud is read in chunks by the companion's streaming reader, never
# whole, and with `filename` the result goes to a PLY file that the tiles'
# workers write in parts, joined by streaming; the session keeps a small
# "alpha_hull_file" object.

is_point_file <- function(points) is.character(points) && is.null(dim(points))

alpha_hull_files <- function(points, alpha, radius, labels, volume, tiles, filename,
                             no_alpha, no_radius, no_labels, call = NULL) {
  file_in <- is_point_file(points)
  if (file_in) {
    check_point_path(points)
    source <- normalizePath(points)
    lab <- if (no_labels) NULL else check_label_property(labels)
    if (!no_radius && is_auto(radius)) {
      stop_arg("radius = \"auto\" needs the points in memory; for a point file give a radius (point_spacing() on a sample of it helps choose one).")
    }
    alpha <- resolve_alpha(alpha, radius, no_alpha, no_radius)
  } else {
    source <- point_matrix(points)
    alpha <- resolve_alpha(alpha, radius, no_alpha, no_radius, source)
    # As in alpha_hull(): a result in memory is computed with the rows as
    # labels and relabelled after the labels check (R/labels.R); the tiles'
    # part files carry the labels themselves.
    user_labels <- if (!no_labels) check_labels(labels, ncol(source))
    lab <- user_labels %||% as.double(seq_len(ncol(source)))
  }
  if (length(alpha) > 1L) {
    stop_arg("a point file or `filename` takes one alpha at a time; call alpha_hull() once per value.")
  }
  check_flag(volume, "volume")
  check_tiles(tiles)
  if (!is.null(filename)) filename <- check_output_ply(filename, if (file_in) source)
  output <- if (is.null(filename)) "memory" else "file"
  if (!is.null(tiles)) tile_packages()
  scan <- with_file_errors(TarnwickGeometry::scan_points(source, lab, plan_sample), source)
  n <- scan$n
  choice <- if (!is.null(tiles)) {
    with_file_errors(plan_tiles(source, lab, alpha, tiles, output, scan), source)
  } else {
    single_call_plan(n, output)
  }
  # Warnings name the call as typed; "No facets found" carries its hint
  # (for points in memory; a file's points are not kept to compute one).
  hint <- function(res) if (file_in) "" else no_facets_hint(source, alpha)
  res <- with_user_call({
    if (choice$tiles > 0L) {
      with_file_errors(tiled_alpha_hull(source, lab, alpha, volume, choice, filename), source)
    } else {
      if (file_in) {
        pts <- with_file_errors(TarnwickGeometry::read_point_file(source, lab), source)
        xyz <- pts$points
        user_labels <- pts$labels
      } else {
        xyz <- source
      }
      res <- fas_cpp_with_labels(xyz, alpha, as.double(seq_len(ncol(xyz))), volume)
      label_corners(res, xyz, user_labels)
    }
  }, call, hint = hint)
  if (choice$tiles > 0L && !is.null(filename)) return(res)
  hull <- structure(
    list(vertices = res$vertices, vertex_labels = res$vertex_labels,
         volume = attr(res$vertices, "volume"), alpha = alpha, n_points = n,
         points = if (file_in) NULL else source),
    class = "alpha_hull")
  if (is.null(filename)) return(hull)
  write_hull_file(hull, filename)
}

# The single call asked for (tiles = NULL), refused when estimated not to fit.
single_call_plan <- function(n, output) {
  memory <- memory_available()
  one <- choose_tiles(n, NULL, 1L, memory, memory_model$triangles_per_point, output,
                      tiles = NULL)
  if (check_memory_enabled() && !one$fits && !is.na(memory)) {
    stop_memory(one, memory, sprintf("One call on %s points", format(n, big.mark = ",")), output)
  }
  one
}

# A single call's result written as the tiles' join writes it: whole or
# not at all.
write_hull_file <- function(hull, filename) {
  write_ply(hull, filename)
  s <- summary(hull)
  hull_file(filename, hull$alpha, hull$n_points, s$triangles, s$vertices, s$area, hull$volume)
}

# The parts of the tiles joined into `filename`.
join_parts <- function(parts, filename, alpha, n, volume) {
  triangles <- sum(vapply(parts, `[[`, 0, "triangles"))
  if (!triangles) warning("No facets found in alpha shape", call. = FALSE)
  vol <- if (volume && triangles) tile_volumes(parts)
  joined <- TarnwickGeometry::join_ply_parts(vapply(parts, `[[`, "", "part"), filename)
  hull_file(filename, alpha, n, joined$triangles, joined$vertices,
            sum(vapply(parts, `[[`, 0, "area")), vol)
}

hull_file <- function(path, alpha, n, triangles, vertices, area, volume) {
  structure(list(path = normalizePath(path), alpha = alpha, n_points = n,
                 triangles = triangles, vertices = vertices, area = area, volume = volume),
            class = "alpha_hull_file")
}

#' @export
print.alpha_hull_file <- function(x, ...) {
  cat(sprintf(
    "<alpha_hull_file> %s triangles, %s vertices from %s points at alpha = %s (radius %s)\n  in %s\n",
    format(x$triangles, big.mark = ",", scientific = FALSE),
    format(x$vertices, big.mark = ",", scientific = FALSE),
    format(x$n_points, big.mark = ",", scientific = FALSE),
    format(x$alpha, digits = 4), format(sqrt(x$alpha), digits = 4), x$path))
  if (!is.null(x$volume)) {
    cat(sprintf("Volume: interior %s, exterior %s.\n", format(x$volume[["interior"]], digits = 6),
                format(x$volume[["exterior"]], digits = 6)))
  }
  cat("summary() for the area; read_ply() reads the surface back.\n")
  invisible(x)
}

#' @export
summary.alpha_hull_file <- function(object, ...) {
  structure(unclass(object)[c("path", "n_points", "alpha", "triangles", "vertices", "area",
                              "volume")],
            class = "summary.alpha_hull_file")
}

#' @export
print.summary.alpha_hull_file <- function(x, ...) {
  big <- function(v) format(v, big.mark = ",", scientific = FALSE)
  cat(sprintf("Alpha-shape boundary of %s points at alpha = %s (radius %s), in a file\n",
              big(x$n_points), format(x$alpha, digits = 4), format(sqrt(x$alpha), digits = 4)))
  lines <- c(file = x$path, triangles = big(x$triangles), vertices = big(x$vertices),
             `surface area` = format(x$area, digits = 6))
  if (!is.null(x$volume)) {
    lines <- c(lines, `interior volume` = format(x$volume[["interior"]], digits = 6),
               `exterior volume` = format(x$volume[["exterior"]], digits = 6))
  }
  w <- max(nchar(names(lines)))
  cat(sprintf("  %-*s  %s\n", w, names(lines), lines), sep = "")
  invisible(x)
}

# Errors of the streaming reader name the file; they become the package's
# file errors.
with_file_errors <- function(expr, source) {
  if (!is.character(source)) return(expr)
  tryCatch(expr, tarnwick_error = function(e) stop(e), error = function(e) {
    msg <- conditionMessage(e)
    if (!grepl("^cannot read", msg)) msg <- sprintf("cannot read \"%s\": %s", source, msg)
    stop_arg(paste0(sub("[.]$", "", msg), "."), class = "tarnwick_error_file")
  })
}
