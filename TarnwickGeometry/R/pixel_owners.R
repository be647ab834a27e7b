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
#'   are the corners of triangle `f`.
#' @param window The screen rectangle `c(x0, x1, y0, y1)` that the grid
#'   covers.
#' @param pixels The grid's size: pixels across and up.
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
  if (!is.matrix(screen) || !is.numeric(screen) || nrow(screen) != 3L ||
      ncol(screen) %% 3L != 0L) {
    stop("`screen` must be a numeric matrix with 3 rows and three columns per triangle.",
         call. = FALSE)
  }
  if (!is.numeric(window) || length(window) != 4L || anyNA(window) ||
      !(window[2] > window[1] && window[4] > window[3])) {
    stop("`window` must be c(x0, x1, y0, y1) with x0 < x1 and y0 < y1.", call. = FALSE)
  }
  if (!is.numeric(pixels) || length(pixels) != 2L || anyNA(pixels) || any(pixels < 1) ||
      any(pixels > 1e5)) {
    stop("`pixels` must be two counts between 1 and 100000.", call. = FALSE)
  }
  if (storage.mode(screen) != "double") storage.mode(screen) <- "double"
  .Call(`_TarnwickGeometry_pixel_owners`, screen, as.double(window),
        as.integer(round(pixels)))
}
