# alpha_hull(..., tiles = ): the cloud cut into tiles, each computed on its
# own (where the user's future::plan() puts it) and the owned parts joined.
#
# Why the union of the tiles' owned triangles is the one-call result.
# Let S be the cloud, r = sqrt(alpha), C a tile's core and S' its points:
# S' holds every point of S within 2r of C (and possibly more points of S).
# Take a triangle t whose lexicographically smallest corner a lies in C.
# Every ball B that decides about t has radius at most r and a on its
# sphere, so B lies in the closed ball of radius 2r around a, and S and S'
# agree inside B (points on its sphere included):
# - an interior cell (circumradius <= r) is a Delaunay cell of S iff it is
#   one of S': its circumball holds the same points of both;
# - t is regular in S with its interior cell on one side: that cell is a
#   cell of S' next to t. The cell on the other side in S' is exterior:
#   were it interior, it would be a cell of S next to t on the other side,
#   i.e. the exterior one. So t is regular in S', facing the same way;
# - t is singular in S (both cells exterior, empty smallest ball G of
#   radius <= r): G holds the same points in S', so t is a Delaunay facet
#   of S' and not attached there, and a cell next to it in S' that were
#   interior would be an interior cell of S next to it. So t is singular
#   in S';
# - the same three steps from S' to S show that t on the boundary of S' is
#   on the boundary of S.
# CGAL breaks ties (cospherical points) by a symbolic perturbation that
# depends only on the points' lexicographic order, so "the same points in B"
# decides the degenerate cases alike. The same argument gives the owned
# interior cells. With a margin of only r, B can reach points the tile lacks
# (the tests see the triangle sets differ then). The margin below adds to 2r
# the label map's tolerance: every point that compares equal to an owned
# corner (within 1e-9 on each axis) is in the tile too, in input order, so
# the tile's label map gives that corner the label the one call gives it.
# The rest pays for the rounding of sqrt and of the box bounds.
tile_margin <- function(alpha, pts) {
  scale <- if (length(pts)) max(abs(range(pts))) else 0
  2 * sqrt(alpha) * (1 + 1e-9) + 2e-9 + 8 * .Machine$double.eps * scale
}

# The clouds at which "auto" starts to tile, and its largest tile: a
# tile's computation peaks at about 0.9 KB per point of the tile (measured
# at 6e5 points, small radius, volume = TRUE, its result included), so a
# tile of 1e6 points at about 0.9 GB.
auto_min_points <- 2e5
auto_tile_points <- 1e6
# How many tile points all workers may hold at once: 4e6 points are some
# 3.7 GB on top of about 80 MB per R worker, which leaves a 24 GiB machine
# room for the master (the cloud, the shares and the result: 1e7 points at
# the small radius, 29 million triangles, about 4.5 GB).
auto_points_in_flight <- 4e6

# The tile count of "auto": one tile per worker while the tiles stay
# within both bounds; past that, whole rounds of one tile per worker, so
# that no worker idles through a last, partial round.
auto_tile_count <- function(n, workers) {
  if (!is.finite(workers) || workers < 1) workers <- 1
  per_tile <- min(auto_tile_points, auto_points_in_flight / workers)
  k <- ceiling(n / per_tile)
  if (k <= workers) workers else workers * ceiling(k / workers)
}
# "auto" gives up when the tiles hold more than this many times the points.
auto_max_overlap <- 2

tile_packages <- function() {
  missing <- c("future", "future.apply")[!vapply(c("future", "future.apply"),
                                                 requireNamespace, NA, quietly = TRUE)]
  if (length(missing)) {
    stop_arg(sprintf(
      "`tiles` needs the package%s %s: install %s (Debian: %s), or use tiles = NULL.",
      if (length(missing) == 1L) "" else "s", paste(missing, collapse = " and "),
      if (length(missing) == 1L) "it" else "them",
      paste0("r-cran-", missing, collapse = " ")))
  }
}

# The split for `tiles`, or NULL for one call.
plan_tiles <- function(pts, alpha, tiles, min_points = auto_min_points,
                       workers = future::nbrOfWorkers()) {
  n <- ncol(pts)
  margin <- tile_margin(alpha, pts)
  auto <- identical(tiles, "auto")
  if (auto) {
    if (!is.finite(workers)) workers <- 1
    k <- auto_tile_count(n, workers)
    if (n < min_points || k < 2) return(NULL)
  } else {
    k <- as.integer(tiles)
    if (k < 2L || n < 2L) return(NULL)
  }
  split <- TarnwickGeometry::split_tiles(pts, margin, k, margin)
  overlap <- sum(as.double(lengths(split$index))) / n
  if (auto && (length(split$index) < 2L || overlap > auto_max_overlap)) {
    message(sprintf(
      "tiles = \"auto\": one call instead, since a margin of %s (twice the radius) %s.",
      format(margin, digits = 3),
      if (length(split$index) < 2L) "leaves no room to cut the cloud"
      else sprintf("would make the tiles hold %.1f times the points", overlap)))
    return(NULL)
  }
  if (length(split$index) < 2L) return(NULL)
  split
}

# One tile, on a worker: only the tile's points and labels travel, and
# back each used vertex once with the triangles' corners as indices into
# them (about a quarter of the bytes of the corners written out). Errors
# name the tile and keep the message.
run_tile <- function(job, alpha, volume, progress = NULL) {
  res <- tryCatch(
    TarnwickGeometry::alpha_tile_indexed(job$points, alpha, job$labels, volume, job$core),
    error = function(e) stop(tile_error(job$tile, job$of, conditionMessage(e))),
    interrupt = function(e) stop(tile_error(job$tile, job$of, "interrupted")))
  if (!is.null(progress)) progress()
  res
}

tile_error <- function(tile, of, message) {
  structure(
    class = c("tarnwick_error_tile", "tarnwick_error", "error", "condition"),
    list(message = sprintf("tile %d of %d failed: %s", tile, of, message), call = NULL,
         tile = tile)
  )
}

# The tiles through future.apply, one future each (workers take the next
# tile as they finish). A worker that dies or a future that cannot deliver
# raises future's own error, which names the future's label: the tile.
run_tiles <- function(jobs, alpha, volume, fun = run_tile,
                      progress = if (requireNamespace("progressr", quietly = TRUE)) {
                        progressr::progressor(steps = length(jobs))
                      }, first = 1L, of = length(jobs)) {
  k <- of
  tryCatch(
    future.apply::future_lapply(jobs, fun, alpha = alpha, volume = volume, progress = progress,
                                future.chunk.size = 1, future.seed = NULL,
                                future.label = paste0("Tarnwick tile %d+", first - 1L),
                                future.packages = "TarnwickGeometry"),
    tarnwick_error_tile = function(e) stop(e),
    error = function(e) {
      msg <- conditionMessage(e)
      hit <- regmatches(msg, regexec("Tarnwick tile ([0-9]+)[+]([0-9]+)", msg))[[1]]
      tile <- if (length(hit) == 3L) as.integer(hit[2]) + as.integer(hit[3]) else NA_integer_
      if (is.na(tile)) {
        stop(structure(class = c("tarnwick_error_tile", "tarnwick_error", "error", "condition"),
                       list(message = paste("a tile failed:", msg), call = NULL, tile = NA)))
      }
      stop(tile_error(tile, k, msg))
    })
}

# The tiles go out in waves of a few per worker: the master holds the
# copies of one wave's points, not of all tiles (they add up to more than
# the cloud).
tile_wave <- function() max(4L, 4L * as.integer(min(future::nbrOfWorkers(), 1e4)))

tiled_alpha_hull <- function(pts, alpha, labels, volume, split) {
  k <- length(split$index)
  wave <- tile_wave()
  progress <- if (requireNamespace("progressr", quietly = TRUE)) {
    progressr::progressor(steps = k)
  }
  parts <- vector("list", k)
  for (first in seq(1L, k, by = wave)) {
    tiles <- seq(first, min(k, first + wave - 1L))
    jobs <- lapply(tiles, function(t) {
      i <- split$index[[t]]
      list(tile = t, of = k, points = pts[, i, drop = FALSE], labels = labels[i],
           core = split$core[, t])
    })
    parts[tiles] <- run_tiles(jobs, alpha, volume, progress = progress, first = first, of = k)
    rm(jobs)
  }
  if (!sum(as.double(lengths(lapply(parts, `[[`, "corners"))))) {
    warning("No facets found in alpha shape", call. = FALSE)
    return(list(vertices = matrix(0, 3, 0), vertex_labels = numeric(0), volume = NULL))
  }
  vol <- NULL
  if (volume) {
    # Exterior cells on the convex hull can span the whole cloud, so the
    # exterior is the hull's volume minus the interior: equal to the one
    # call's up to rounding (relative to the hull's volume). The hull is
    # that of the tiles' hull points.
    interior <- sum(vapply(parts, `[[`, 0, "interior"))
    hull <- TarnwickGeometry::hull_volume(do.call(cbind, lapply(parts, `[[`, "hull")))
    vol <- c(exterior = max(0, hull - interior), interior = interior)
  }
  joined <- join_tiles(parts)
  rm(parts)
  # The volumes ride on the vertices, as in the single call's result. Set
  # while the matrix has its one reference, R does not copy it (at 1e7
  # points, 2.8 GB).
  if (!is.null(vol)) attr(joined$vertices, "volume") <- vol
  joined$volume <- vol
  joined
}

# The tiles' triangles in one list, every tile's regular ones first and then
# every tile's singular ones, as the single call lists them: expanded
# natively from the indexed shares, straight into the result.
join_tiles <- function(parts) TarnwickGeometry::join_tiles(parts)
