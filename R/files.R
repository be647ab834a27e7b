# alpha_hull() with `filename =`: the result goes to a PLY file, written
# whole or not at all, and the session keeps a small "alpha_hull_file"
# object. Tiles and groups write it in parts, joined by streaming.

# A single call's result, written whole or not at all as every writer is.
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
