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
#' With `axes = TRUE` the bounding box of the surface is drawn around it,
#' with tick marks and their values in the data's units along one x, one y
#' and one z edge, so that sizes can be read off the picture. The view is
#' orthographic: lengths parallel to a box edge have the scale of that
#' edge's ticks wherever they are on the picture. (In rgl, its own
#' `rgl::axes3d()` draws the box.)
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
#' @param axes Draw the bounding box with scales on the x, y and z edges.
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
#'
#' plot(h, axes = TRUE) # a box with scales: the torus is about 2.7 across
#' @export
plot.alpha_hull <- function(x, theta = 30, phi = 25, col = "#6baed6", back_col = NULL,
                            light = c(-0.4, 0.7, 1), ambient = 0.25, interactive = FALSE,
                            main = NULL, axes = FALSE, ...) {
  check_flag(axes, "axes")
  if (isTRUE(interactive)) return(plot_rgl(x, col = col, main = main, axes = axes, ...))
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
  box <- if (axes) box_axes(view, tri, phi)
  if (is.null(box)) {
    graphics::plot.window(range(xs, na.rm = TRUE), range(ys, na.rm = TRUE), asp = 1)
  } else {
    graphics::plot.window(box$xlim, box$ylim, asp = 1)
    draw_box_edges(box, back = TRUE)
  }
  # A border in the fill colour hides the hairline seams between triangles.
  graphics::polygon(as.vector(xs), as.vector(ys), col = fill[ord], border = fill[ord],
                    lwd = 0.4)
  if (!is.null(box)) {
    draw_box_edges(box, back = FALSE)
    draw_box_scales(box)
  }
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

plot_rgl <- function(x, col, main, axes = FALSE, ...) {
  if (!requireNamespace("rgl", quietly = TRUE)) {
    stop_arg("`interactive = TRUE` needs the rgl package; install it or use the default base-graphics view.")
  }
  rgl::open3d()
  rgl::shade3d(as.mesh3d(x), col = col[1], ...)
  if (!is.null(main)) rgl::title3d(main = main)
  rgl::aspect3d("iso")
  if (axes) {
    rgl::axes3d(edges = "bbox")
    rgl::title3d(xlab = "x", ylab = "y", zlab = "z")
  }
  invisible(x)
}

# The bounding box of the triangles seen through `view`: its corners on the
# screen, its edges (those at the corner farthest from the viewer are
# behind the surface), and the three edges that carry the scales: x and y
# on the horizontal face nearer the eye's side of the box's bottom or top
# and on the viewer's side, z on the left of the picture.
box_axes <- function(view, tri, phi) {
  pts <- cbind(tri$a, tri$b, tri$c)
  lo <- apply(pts, 1L, min)
  hi <- apply(pts, 1L, max)
  # Corner k (0-7) takes hi on axis a when bit a of k is set.
  bits <- sapply(0:7, function(k) bitwAnd(k, c(1L, 2L, 4L)) > 0)
  corners <- ifelse(bits, hi, lo)
  scr <- crossprod(view, corners)
  edges <- do.call(rbind, lapply(0:7, function(k) {
    do.call(rbind, lapply(1:3, function(a) {
      b <- bitwShiftL(1L, a - 1L)
      if (bitwAnd(k, b)) NULL else c(from = k + 1L, to = bitwOr(k, b) + 1L, axis = a)
    }))
  }))
  far <- which.min(scr[3L, ])
  back <- edges[, "from"] == far | edges[, "to"] == far
  depth <- (scr[3L, edges[, "from"]] + scr[3L, edges[, "to"]]) / 2
  sx <- (scr[1L, edges[, "from"]] + scr[1L, edges[, "to"]]) / 2
  z_lo <- !bits[3L, edges[, "from"]] & !bits[3L, edges[, "to"]]
  face <- if (phi >= 0) z_lo else bits[3L, edges[, "from"]] & bits[3L, edges[, "to"]]
  pick <- function(cand, score) cand[order(score[cand])[1L]]
  along <- c(
    pick(which(edges[, "axis"] == 1L & face), -depth),
    pick(which(edges[, "axis"] == 2L & face), -depth),
    # Leftmost; of two equally far left, the nearer.
    pick(which(edges[, "axis"] == 3L), round(sx, 9) - 1e-12 * depth)
  )
  size <- max(diff(range(scr[1L, ])), diff(range(scr[2L, ])))
  if (size == 0) size <- 1
  pad <- 0.16 * size
  list(lo = lo, hi = hi, corners = corners, scr = scr, edges = edges, back = back,
       along = along, size = size,
       xlim = range(scr[1L, ]) + c(-pad, pad), ylim = range(scr[2L, ]) + c(-pad, pad))
}

draw_box_edges <- function(box, back) {
  e <- box$edges[box$back == back, , drop = FALSE]
  graphics::segments(box$scr[1L, e[, "from"]], box$scr[2L, e[, "from"]],
                     box$scr[1L, e[, "to"]], box$scr[2L, e[, "to"]],
                     col = if (back) "grey55" else "grey35", lwd = 0.8)
}

# Ticks with the data's values along the three chosen edges, pointing away
# from the box's centre on the screen, and the axis's name beyond them.
draw_box_scales <- function(box) {
  centre <- rowMeans(box$scr[1:2, ])
  tick <- 0.025 * box$size
  for (a in 1:3) {
    e <- box$edges[box$along[a], ]
    p0 <- box$scr[1:2, e[["from"]]]
    p1 <- box$scr[1:2, e[["to"]]]
    dir <- p1 - p0
    len <- sqrt(sum(dir^2))
    # An edge seen end-on has no length on the picture to read.
    if (len < 1e-6 * box$size) next
    dir <- dir / len
    out <- (p0 + p1) / 2 - centre
    out <- out - sum(out * dir) * dir
    if (sqrt(sum(out^2)) < 1e-9 * box$size) out <- c(-dir[2L], dir[1L])
    out <- out / sqrt(sum(out^2))
    lo <- box$lo[a]
    hi <- box$hi[a]
    at <- if (hi > lo) {
      v <- pretty(c(lo, hi))
      v[v >= lo - 1e-9 * (hi - lo) & v <= hi + 1e-9 * (hi - lo)]
    } else lo
    frac <- if (hi > lo) (at - lo) / (hi - lo) else 0
    px <- p0[1L] + frac * (p1[1L] - p0[1L])
    py <- p0[2L] + frac * (p1[2L] - p0[2L])
    graphics::segments(px, py, px + out[1L] * tick, py + out[2L] * tick)
    labels <- format(at, trim = TRUE)
    adj <- c(0.5 - out[1L] / 2, 0.5 - out[2L] / 2)
    graphics::text(px + out[1L] * 1.6 * tick, py + out[2L] * 1.6 * tick, labels,
                   adj = adj, cex = 0.75)
    reach <- 1.6 * tick + abs(out[1L]) * max(graphics::strwidth(labels, cex = 0.75)) +
      abs(out[2L]) * max(graphics::strheight(labels, cex = 0.75)) + tick
    mid <- (p0 + p1) / 2
    graphics::text(mid[1L] + out[1L] * reach, mid[2L] + out[2L] * reach, c("x", "y", "z")[a],
                   adj = adj, font = 3)
  }
}
