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
#' Only what can be seen is drawn. A triangle between the solid and the
#' exterior that faces away from the viewer is always covered by the solid's
#' near side, so it is left out (about half of them); triangles with the
#' exterior on both sides are always drawn. When there are still many
#' triangles for the pixels of the plot, only those nearest to the viewer
#' at some pixel of the device are drawn (the others could not change a
#' pixel). The rest are painted whole, in depth order: exact for convex
#' shapes; elsewhere a far triangle can occasionally cover part of a near
#' one. Millions of triangles take a few seconds; `max_triangles` caps the
#' number drawn, with a message, taking every second, third, ... triangle of
#' the visible ones.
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
#' @param max_triangles Draw at most this many of the visible triangles
#'   (evenly spread over them); `Inf`, the default, draws them all.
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
                            main = NULL, axes = FALSE, max_triangles = Inf, ...) {
  check_hull(x, "x")
  check_flag(axes, "axes")
  if (isTRUE(interactive)) return(plot_rgl(x, col = col, main = main, axes = axes, ...))
  v <- x$vertices
  m <- ncol(v) %/% 3L
  if (length(col) != 1L && length(col) != m) {
    stop_arg(sprintf("`col` must be one colour or one per triangle (%d), not %d.", m, length(col)))
  }
  check_limit(max_triangles, "max_triangles")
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
  keep <- visible_triangles(x, view)
  if (length(keep) > max_triangles) {
    message(sprintf("plot(): drawing %s of %s visible triangles (max_triangles = %s).",
                    big_count(max_triangles), big_count(length(keep)), big_count(max_triangles)))
    keep <- keep[unique(round(seq(1, length(keep), length.out = max_triangles)))]
  }
  # Screen x, screen y and depth (larger is nearer) of the kept corners.
  s <- crossprod(view, v[, corner_order(keep), drop = FALSE])
  box <- if (axes) box_axes(view, v, phi)
  if (is.null(box)) {
    graphics::plot.window(range(s[1L, ]), range(s[2L, ]), asp = 1)
  } else {
    graphics::plot.window(box$xlim, box$ylim, asp = 1)
    draw_box_edges(box, back = TRUE)
  }
  draw <- seen_at_resolution(s)
  i <- 3L * draw
  a <- s[, i - 2L, drop = FALSE]
  nrm <- triangle_normals(list(a = a, b = s[, i - 1L, drop = FALSE], c = s[, i, drop = FALSE]))
  len <- sqrt(colSums(nrm^2))
  len[len == 0] <- 1
  nrm <- nrm / rep(len, each = 3L)
  front <- nrm[3L, ] >= 0
  lt <- light / sqrt(sum(light^2))
  # Both sides are lit the same way: a triangle seen from behind is shaded
  # with its normal turned towards the viewer.
  lit <- colSums(nrm * lt)
  shade <- ambient + (1 - ambient) * pmax(ifelse(front, lit, -lit), 0)
  fill <- shaded_colours(if (length(col) == 1L) col else col[keep[draw]], front, back_col, shade)
  ord <- order(s[3L, i - 2L] + s[3L, i - 1L] + s[3L, i], method = "radix")
  cs <- corner_order(draw[ord])
  xs <- rbind(matrix(s[1L, cs], nrow = 3L), NA)
  ys <- rbind(matrix(s[2L, cs], nrow = 3L), NA)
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

# Which of the triangles (corners projected in `s`: screen x, y, depth) to
# paint. With many triangles for the pixels of the plot, most are hidden
# behind nearer ones or share a pixel with them: only those nearest at some
# pixel of the device are painted, which changes no pixel of the picture.
# Small meshes are drawn whole, so that vector output (PDF, SVG) keeps
# every triangle; so are all meshes on a device beyond the depth buffer's
# 1e8 pixels.
seen_at_resolution <- function(s) {
  k <- ncol(s) %/% 3L
  ppi <- grDevices::dev.size("px")[1] / grDevices::dev.size("in")[1]
  pixels <- pmax(1, round(graphics::par("pin") * ppi))
  if (!all(is.finite(pixels)) || 10 * k <= prod(pixels) || any(pixels > 1e5) ||
      prod(pixels) > 1e8) {
    return(seq_len(k))
  }
  TarnwickGeometry::pixel_owners(s, graphics::par("usr"), pixels)
}

# Columns of the corners of triangles `t`, in that order.
corner_order <- function(t) as.vector(rbind(3L * t - 2L, 3L * t - 1L, 3L * t))

big_count <- function(n) format(n, big.mark = ",", scientific = FALSE)

# The triangles that can be seen from the view's direction: all but the
# regular ones that face away. A regular triangle lies between the solid and
# the exterior and is wound outwards, so from behind it is looked at through
# the solid, and the regular triangle where the line of sight entered the
# solid covers it. Regular triangles come first in the list and together
# form a closed, consistently oriented surface; the singular ones after them
# (exterior on both sides) can be seen from both sides and are kept.
visible_triangles <- function(x, view) {
  v <- x$vertices
  m <- ncol(v) %/% 3L
  i <- 3L * seq_len(m)
  # The normal's component towards the viewer, from the screen coordinates.
  s <- crossprod(view[, 1:2], v)
  sx <- s[1L, ]
  sy <- s[2L, ]
  rm(s)
  nz <- (sx[i - 1L] - sx[i - 2L]) * (sy[i] - sy[i - 2L]) -
    (sy[i - 1L] - sy[i - 2L]) * (sx[i] - sx[i - 2L])
  away <- nz < 0
  if (!any(away)) return(seq_len(m))
  regular <- TarnwickGeometry::closed_prefix(v)
  which(!away | seq_len(m) > regular)
}

# Fill colours: each triangle's colour (back_col for those seen from
# behind, when given) times its shade. Shades are rounded to 1/255, the
# depth of a colour channel, so that rgb() runs once per distinct colour
# and not once per triangle.
shaded_colours <- function(col, front, back_col, shade) {
  k <- length(shade)
  level <- as.integer(round(shade * 255))
  if (length(col) == 1L && is.null(back_col)) {
    code <- level
    base <- grDevices::col2rgb(col) / 255
    codes <- sort(unique(code))
    pal <- grDevices::rgb(t(base[, rep(1L, length(codes)), drop = FALSE] *
                              rep(codes / 255, each = 3L)))
    return(pal[match(code, codes)])
  }
  col <- rep_len(col, k)
  if (!is.null(back_col)) col[!front] <- back_col[1L]
  u <- unique(col)
  code <- (match(col, u) - 1L) * 256L + level
  codes <- unique(code)
  base <- grDevices::col2rgb(u)[, codes %/% 256L + 1L, drop = FALSE] / 255
  pal <- grDevices::rgb(t(base * rep((codes %% 256L) / 255, each = 3L)))
  pal[match(code, codes)]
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
box_axes <- function(view, pts, phi) {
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
    lx <- px + out[1L] * 1.6 * tick
    ly <- py + out[2L] * 1.6 * tick
    shown <- readable_ticks(lx, ly, labels, adj, cex = 0.75)
    graphics::text(lx[shown], ly[shown], labels[shown], adj = adj, cex = 0.75)
    reach <- 1.6 * tick + abs(out[1L]) * max(graphics::strwidth(labels, cex = 0.75)) +
      abs(out[2L]) * max(graphics::strheight(labels, cex = 0.75)) + tick
    mid <- (p0 + p1) / 2
    graphics::text(mid[1L] + out[1L] * reach, mid[2L] + out[2L] * reach, c("x", "y", "z")[a],
                   adj = adj, font = 3)
  }
}

# Every k-th of the tick labels at (x, y), for the smallest k at which no
# two neighbours overlap: an edge seen at a low angle is short on the
# picture, and its labels would run into each other.
readable_ticks <- function(x, y, labels, adj, cex) {
  n <- length(labels)
  w <- graphics::strwidth(labels, cex = cex)
  h <- graphics::strheight(labels, cex = cex)
  gap <- 0.5 * graphics::strwidth("0", cex = cex)
  x0 <- x - adj[1L] * w
  y0 <- y - adj[2L] * h
  for (k in seq_len(max(1L, n))) {
    i <- seq(1L, n, by = k)
    a <- i[-length(i)]
    b <- i[-1L]
    overlap <- x0[b] < x0[a] + w[a] + gap & x0[a] < x0[b] + w[b] + gap &
      y0[b] < y0[a] + h[a] & y0[a] < y0[b] + h[b]
    if (!any(overlap)) return(i)
  }
  1L
}
