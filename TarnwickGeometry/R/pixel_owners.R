#' Triangles seen at a resolution
#'
#' For a triangle soup already projected to the screen, the triangles that
#' are nearest to the viewer at the centre of at least one pixel of a grid
#' (a depth buffer). A triangle that covers no pixel centre competes at the
#' pixel of its centroid with its mean depth. Drawing only these triangles,
#' in depth order, paints every pixel as drawing all of them would: with
#' more triangles than pixels, far fewer have to be drawn. 'Tarnwick''s
#' `plot()` uses it at the device's resolution.
#'
#' @param screen A numeric matrix with 3 rows: screen x, screen y and depth
#'   (larger is nearer) of each corner; columns `3f - 2`, `3f - 1`, `3f`
#'   are the corners of triangle `f`. A triangle with a corner that is not
#'   finite owns no pixel.
#' @param window The screen rectangle `c(x0, x1, y0, y1)` that the grid
#'   covers: finite, with `x0 < x1` and `y0 < y1`.
#' @param pixels The grid's size: pixels across and up, whole numbers from 1
#'   to 100,000 and at most 1e8 pixels in all (the depth buffer takes 12
#'   bytes a pixel). Ctrl-C is honoured between pixel rows.
#' @return The indices (1-based, increasing) of the triangles that own a
#'   pixel.
#' @examples
#' # two triangles each: a far square behind a near one that hides it
#' sq <- function(x, y, s, d) cbind(c(x, y, d), c(x + s, y, d), c(x + s, y + s, d),
#'                                  c(x, y, d), c(x + s, y + s, d), c(x, y + s, d))
#' screen <- cbind(sq(2, 2, 5, 0), sq(0, 0, 10, 1))
#' pixel_owners(screen, c(0, 10, 0, 10), c(10, 10))   # 3 4: the near square
#' # moved in front, the small square shows, and the big one around it
#' screen[3, 1:6] <- 2
#' pixel_owners(screen, c(0, 10, 0, 10), c(10, 10))   # 1 2 3 4
#' @export
pixel_owners <- function(screen, window, pixels) {
  screen <- check_xyz(screen, "screen", finite = FALSE, soup = TRUE, rows = "x, y, depth")
  if (!is.numeric(pixels) || is.object(pixels) || length(pixels) != 2L ||
      !all(is.finite(pixels)) || any(pixels != round(pixels)) || any(pixels < 1) ||
      any(pixels > 1e5) || prod(pixels) > max_pixels) {
    stop_arg(sprintf(
      "`pixels` must be two whole numbers from 1 to 100,000, at most %s pixels in all (the depth buffer takes 12 bytes a pixel), not %s.",
      format(max_pixels, big.mark = ",", scientific = FALSE),
      if (is.numeric(pixels) && length(pixels) <= 2L) paste(pixels, collapse = " x ")
      else describe(pixels)))
  }
  size <- if (is.numeric(window) && length(window) == 4L) {
    pixels / c(window[2] - window[1], window[4] - window[3])
  }
  if (!is.numeric(window) || is.object(window) || length(window) != 4L ||
      !all(is.finite(window)) || !(window[2] > window[1] && window[4] > window[3]) ||
      !all(is.finite(size) & size > 0)) {
    stop_arg(sprintf(
      "`window` must be c(x0, x1, y0, y1), finite, with x0 < x1 and y0 < y1 (and a width and height that are finite doubles), not %s.",
      if (is.numeric(window) && length(window) == 4L) {
        paste0("c(", paste(format(window), collapse = ", "), ")")
      } else describe(window)))
  }
  .Call(`_TarnwickGeometry_pixel_owners`, screen, as.double(window), as.integer(pixels))
}

# 1e8 pixels (10,000 x 10,000): 1.2 GB of depth buffer, more than any screen
# or print needs.
max_pixels <- 1e8
