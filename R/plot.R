#' Draw a boundary surface
#'
#' Draws the triangles with base graphics: an orthographic view, triangles
#' painted from back to front and shaded by the angle between their normal
#' and a light (Lambert). It needs no display, so it works in scripts and
#' writes PNG, PDF or SVG through the usual devices. Triangles seen from
#' behind are lit as if turned towards the viewer; give them a colour of
#' their own with `back_col`. (Singular triangles, with the exterior on both
#' sides, have no outside: their winding, and so which side counts as
#' behind, is arbitrary.)
#'
#' With `interactive = TRUE` and rgl installed the surface is shown in an rgl
#' window instead, which can be turned with the mouse.
#'
#' Painting whole triangles in depth order is a close approximation: on a
#' closed, consistently oriented surface the triangles facing away are left
#' out, which makes it exact for convex shapes; elsewhere a far triangle can
#' occasionally cover part of a near one.
#'
#' @param x An `"alpha_hull"` object.
#' @param theta,phi Viewing direction in degrees: azimuth around the z axis
#'   and elevation above the x-y plane (as in [graphics::persp()]).
#' @param col Colour of the outside; one colour, or one per triangle.
#' @param back_col Colour of triangles seen from behind; `NULL` (the
#'   default) for the same colours as `col`.
#' @param light Direction of the light in view coordinates (right, up,
#'   towards the viewer).
#' @param ambient Share of the light that does not depend on the angle, in
#'   \[0, 1\].
#' @param interactive Draw with rgl instead of base graphics.
#' @param main Title.
#' @param ... Passed to [graphics::title()] (base graphics) or
#'   `rgl::shade3d()` (rgl).
#' @return `x`, invisibly.
#' @examples
#' h <- alpha_hull(torus_points(800), radius = 0.25)
#' plot(h, main = "torus")
#'
#' png(f <- tempfile(fileext = ".png"))
#' plot(h, theta = 60, phi = 40)
#' dev.off()
#' @export
plot.alpha_hull <- function(x, theta = 30, phi = 25, col = "#6baed6", back_col = NULL,
                            light = c(-0.4, 0.7, 1), ambient = 0.25, interactive = FALSE,
                            main = NULL, ...) {
  if (isTRUE(interactive)) return(plot_rgl(x, col = col, main = main, ...))
  tri <- triangle_corners(x)
  m <- ncol(tri$a)
  if (length(col) != 1L && length(col) != m) {
    stop_arg(sprintf("`col` must be one colour or one per triangle (%d), not %d.", m, length(col)))
  }
  view <- view_frame(theta, phi)
  old <- graphics::par(mar = c(0.5, 0.5, if (is.null(main)) 0.5 else 2.5, 0.5))
  on.exit(graphics::par(old))
  graphics::plot.new()
  if (m == 0L) {
    graphics::plot.window(c(-1, 1), c(-1, 1), asp = 1)
    graphics::text(0, 0, "no triangles")
    graphics::title(main = main, ...)
    return(invisible(x))
  }
  # Screen x, screen y and depth (larger is nearer) of every corner.
  project <- function(p) crossprod(view, p)
  a <- project(tri$a)
  b <- project(tri$b)
  c <- project(tri$c)
  nrm <- triangle_normals(list(a = a, b = b, c = c))
  len <- sqrt(colSums(nrm^2))
  len[len == 0] <- 1
  nrm <- nrm / rep(len, each = 3L)
  front <- nrm[3L, ] >= 0
  lt <- light / sqrt(sum(light^2))
  # Both sides are lit the same way: a triangle seen from behind is shaded
  # with its normal turned towards the viewer.
  lit <- colSums(nrm * lt)
  shade <- ambient + (1 - ambient) * pmax(ifelse(front, lit, -lit), 0)
  base <- grDevices::col2rgb(rep_len(col, m)) / 255
  if (!is.null(back_col)) base[, !front] <- grDevices::col2rgb(back_col)[, 1] / 255
  fill <- grDevices::rgb(t(base * rep(shade, each = 3L)))
  # On a closed, consistently oriented surface the back faces are hidden
  # behind front faces: leaving them out removes the painter's errors there.
  keep <- if (!all(front) && closed_oriented(x)) which(front) else seq_len(m)
  ord <- keep[order(a[3L, keep] + b[3L, keep] + c[3L, keep])]
  xs <- rbind(a[1L, ord], b[1L, ord], c[1L, ord], NA)
  ys <- rbind(a[2L, ord], b[2L, ord], c[2L, ord], NA)
  graphics::plot.window(range(xs, na.rm = TRUE), range(ys, na.rm = TRUE), asp = 1)
  # A border in the fill colour hides the hairline seams between triangles.
  graphics::polygon(as.vector(xs), as.vector(ys), col = fill[ord], border = fill[ord],
                    lwd = 0.4)
  graphics::title(main = main, ...)
  invisible(x)
}

closed_oriented <- function(x) {
  chk <- mesh_check(x)
  chk$closed && chk$oriented
}

# Columns: the screen's right, up and towards-the-viewer directions in world
# coordinates for azimuth theta and elevation phi (degrees).
view_frame <- function(theta, phi) {
  if (!is.numeric(theta) || length(theta) != 1L || !is.finite(theta) ||
      !is.numeric(phi) || length(phi) != 1L || !is.finite(phi)) {
    stop_arg("`theta` and `phi` must be single finite numbers (degrees).")
  }
  t <- theta * pi / 180
  p <- phi * pi / 180
  right <- c(cos(t), sin(t), 0)
  toward <- c(sin(t) * cos(p), -cos(t) * cos(p), sin(p))
  up <- c(toward[2] * right[3] - toward[3] * right[2],
          toward[3] * right[1] - toward[1] * right[3],
          toward[1] * right[2] - toward[2] * right[1])
  cbind(right, up, toward, deparse.level = 0)
}

plot_rgl <- function(x, col, main, ...) {
  if (!requireNamespace("rgl", quietly = TRUE)) {
    stop_arg("`interactive = TRUE` needs the rgl package; install it or use the default base-graphics view.")
  }
  rgl::open3d()
  rgl::shade3d(as.mesh3d(x), col = col[1], ...)
  if (!is.null(main)) rgl::title3d(main = main)
  rgl::aspect3d("iso")
  invisible(x)
}
