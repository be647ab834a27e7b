# alpha_hull(..., by = ): one surface per group of points (a tree, a cell,
# a part), each the single call on that group's points and labels.
#
# A call per group costs, in R, about as much as the geometry of a group of
# a few hundred points. So the groups go to the companion in batches, one
# native call per batch of contiguous groups, which returns every group's
# hull ready made; what remains in R is a class per group. The batches run
# where the user's future::plan() puts them; a group large enough to be
# tiled takes the public path with `tiles =` instead.

# Points per batch, at most: batches of this size keep the progress moving
# and a batch's memory small, while what a batch costs besides its groups
# (its future: some 15 to 60 ms measured, mostly sending its points) stays
# small against their geometry (about 1.5 s per 2.5e5 points).
group_batch_points <- 2.5e5

alpha_hull_by <- function(points, by, alpha, radius, labels, volume, tiles, no_alpha, no_radius,
                          no_labels, call) {
  pts <- point_matrix(points)
  n <- ncol(pts)
  group <- group_of(by, points, n)
  auto <- !no_radius && is_auto(radius)
  if (!auto || !no_alpha) {
    alpha <- resolve_alpha(alpha, radius, no_alpha, no_radius)
    if (length(alpha) > 1L) {
      stop_arg(sprintf(
        "`by` takes one %s for all groups (or radius = \"auto\" for each group's own), not %d; for a sweep, call alpha_hull() once per group or once per value.",
        if (no_radius) "alpha" else "radius", length(alpha)))
    }
  }
  labels <- if (no_labels) as.double(seq_len(n)) else check_labels(labels, n)
  check_flag(volume, "volume")
  check_tiles(tiles)

  # The groups in split()'s order, without the levels no point has; `o`
  # lists each group's points in input order, group after group.
  grouping <- group_codes(group)
  sizes <- grouping$sizes
  if (!length(sizes)) {
    stop_arg(sprintf("`by` puts no point in a group: %s.",
                     if (n) "every value is NA" else "there are no points"))
  }
  names <- grouping$names
  o <- NULL
  k <- length(sizes)
  first <- cumsum(c(1L, sizes))[seq_len(k)]
  # A batch's groups are a run of consecutive groups unless tiled ones fall
  # between them: then their points are one run of `o`, the groups' points
  # in order (made when first needed: the groups on threads are grouped
  # natively).
  cols <- function(g) {
    if (is.null(o)) o <<- order(grouping$codes, na.last = NA, method = "radix")
    if (length(g) > 1L && g[length(g)] - g[1] == length(g) - 1L) {
      o[seq.int(first[g[1]], length.out = sum(sizes[g]))]
    } else {
      o[sequence(sizes[g], first[g])]
    }
  }

  tiled <- if (is.null(tiles)) {
    logical(k)
  } else if (identical(tiles, "auto")) {
    sizes >= auto_min_points
  } else {
    rep(TRUE, k)
  }
  if (any(tiled)) tile_packages()
  alphas <- if (auto) NULL else rep(alpha, k)
  progress <- if (requireNamespace("progressr", quietly = TRUE)) {
    progressr::progressor(steps = k)
  }

  hulls <- vector("list", k)
  empty <- logical(k)
  # Corners that carry another point's label, of all corners: one warning
  # for all groups, as a single call gives one for its group.
  foreign <- c(0, 0)
  batched <- which(!tiled)
  if (length(batched) && use_threads()) {
    res <- threaded_groups(pts, labels, grouping, batched, if (auto) NULL else alpha, volume,
                           progress, cols)
    hulls[batched] <- lapply(res, `class<-`, "alpha_hull")
    empty[batched[attr(res, "empty")]] <- TRUE
    foreign <- foreign + c(attr(res, "foreign"), attr(res, "corners"))
  } else if (length(batched)) {
    here <- in_session()
    batches <- group_batches(sizes[batched], worker_count())
    make_job <- function(b) {
      g <- batched[batches[[b]]]
      i <- cols(g)
      # In this session a batch reads its columns from the cloud in place.
      # A worker gets a copy of them only, in the groups' order, so that it
      # needs no index (as fast to gather as in the cloud's order, and
      # smaller to send), and no labels: its corners carry their rows in the
      # batch, which pick the labels here. It sends back each vertex once;
      # the hulls are written here from the cloud itself.
      if (here) {
        list(groups = g, names = names[g], points = pts, labels = labels, index = i,
             sizes = sizes[g], alphas = alphas[g], send = FALSE)
      } else {
        list(groups = g, names = names[g], points = pts[, i, drop = FALSE], labels = NULL,
             index = NULL, sizes = sizes[g], alphas = alphas[g], send = TRUE)
      }
    }
    finish <- function(job, d) {
      res <- if (job$send) {
        i <- cols(job$groups)
        part <- d$result
        part$labels <- labels[i][part$labels]
        TarnwickGeometry::join_groups(part, pts, i)
      } else {
        d$result
      }
      hulls[job$groups] <<- lapply(res, `class<-`, "alpha_hull")
      empty[job$groups[attr(res, "empty")]] <<- TRUE
      foreign <<- foreign + c(attr(res, "foreign"), attr(res, "corners"))
    }
    run_group_batches(length(batches), make_job, finish, volume, progress, here)
  }
  for (g in which(tiled)) {
    i <- cols(g)
    a <- if (auto) group_auto_alpha(pts[, i, drop = FALSE]) else alpha
    tile <- tiled_group(pts[, i, drop = FALSE], a, labels[i], volume, tiles)
    hulls[[g]] <- tile$hull
    empty[g] <- tile$empty
    foreign <- foreign + tile$foreign
    if (!is.null(progress)) progress()
  }

  names(hulls) <- names
  if (auto) auto_message(vapply(hulls, `[[`, 0, "alpha"))
  if (foreign[1] > 0) with_user_call(warn_foreign_labels(foreign[1], foreign[2]), call)
  if (any(empty)) {
    one <- sum(empty) == 1L
    warning(simpleWarning(sprintf(
      "%d of %d groups %s no boundary triangles (fewer than four points, flat points, or too small a radius), and %s empty: %s.",
      sum(empty), k, if (one) "has" else "have", if (one) "its hull is" else "their hulls are",
      name_list(names[empty])), call))
  }
  structure(hulls, class = "alpha_hull_groups", ungrouped = n - sum(sizes))
}

# The group of every point: `by` itself, or the column of `points` it names
# (NA for no group), checked.
group_of <- function(by, points, n) {
  if (is.character(by) && length(by) == 1L && !is.na(by) && !is.object(by)) {
    table <- column_table(points)
    nms <- if (is.matrix(table)) colnames(table) else names(table)
    if (by %in% nms) {
      by <- if (is.matrix(table)) table[, by] else table[[by]]
    } else if (n != 1L) {
      stop_arg(if (length(nms)) {
        sprintf("`by` = \"%s\" is not a column of `points`, whose columns are %s. Give the name of one of them, or one group per point.",
                by, name_list(nms))
      } else {
        sprintf("`by` = \"%s\" names a column, but `points` has no named columns; give one group per point (%d values).",
                by, n)
      }, class = "tarnwick_error_by")
    }
  }
  if (!is.factor(by) && !(is.atomic(by) && is.null(dim(by)))) {
    stop_arg(sprintf(
      "`by` must be a vector with the group of each point (a factor, character, integer or numeric vector), or the name of a column of `points`, not %s.%s",
      describe(by),
      if (is.data.frame(by)) " For a column of a data frame use df$id, or by = \"id\"." else ""),
      class = "tarnwick_error_by")
  }
  if (length(by) != n) {
    stop_arg(sprintf("`by` must have one value per point (%d), not %d.", n, length(by)),
             class = "tarnwick_error_by")
  }
  by
}

# What holds the columns of `points` that `by` may name: a data frame (an
# sf object is one), a LAS object's `data` table, a list of vectors, or a
# matrix (by its column names).
column_table <- function(points) {
  data <- if (isS4(points)) {
    attr(points, "data", exact = TRUE)
  } else if (is.list(points) && !is.data.frame(points) && is.data.frame(points[["data"]])) {
    points[["data"]]
  }
  if (is.data.frame(data)) return(data)
  if (is.matrix(points) || is.list(points)) return(points)
  list()
}

# The groups' sizes, names and codes: positive whole numbers (tree IDs)
# go by their values directly, anything else through the factor split()
# makes of it; the same names and order either way, levels without points
# left out, NA in no group.
group_codes <- function(by) {
  fast <- is.integer(by) && !is.object(by)
  if (fast) {
    r <- suppressWarnings(c(min(by, na.rm = TRUE), max(by, na.rm = TRUE)))
    fast <- all(is.finite(r)) && r[1] >= 1L && r[2] <= 4 * length(by) + 1e4
  }
  if (!fast && !is.factor(by)) by <- as.factor(by)
  count <- tabulate(by, if (fast) r[2] else nlevels(by))
  used <- which(count > 0L)
  # `codes`: each point's code (NA for none), `used` the group's codes.
  list(sizes = count[used],
       names = if (fast) as.character(used) else levels(by)[used],
       codes = if (fast) by else as.integer(by), used = used, count = length(count))
}

# Whether future would run futures in this session (or there is no future).
in_session <- function() {
  !requireNamespace("future", quietly = TRUE) || inherits(future::plan(), "uniprocess")
}

worker_count <- function() {
  if (!requireNamespace("future", quietly = TRUE)) return(1L)
  w <- future::nbrOfWorkers()
  if (is.finite(w) && w >= 1) as.integer(min(w, 1e4)) else 1L
}

# Contiguous runs of groups of about equal numbers of points: whole rounds
# of one batch per worker, each batch at most `max_points` points unless a
# single group is larger. A group goes to the batch its middle point falls
# in.
group_batches <- function(sizes, workers, max_points = group_batch_points) {
  total <- sum(as.double(sizes))
  k <- workers * ceiling(total / (workers * max_points))
  k <- max(1, min(length(sizes), k))
  middle <- cumsum(as.double(sizes)) - sizes / 2
  unname(split(seq_along(sizes), pmin(k, floor(middle / total * k) + 1)))
}

# The batches one future each, under the user's plan, each finished here
# (its hulls written) as soon as its value is in, while later ones still
# run. With a plan that runs futures in this session (or without future),
# one after the other here, without the cost of a future per batch.
run_group_batches <- function(k, make_job, finish, volume, progress, here) {
  if (here) {
    for (b in seq_len(k)) {
      job <- make_job(b)
      finish(job, run_group_batch(job, volume, progress))
    }
    return(invisible())
  }
  jobs <- vector("list", k)
  futures <- vector("list", k)
  for (b in seq_len(k)) {
    jobs[[b]] <- make_job(b)
    # The worker finds the function in its own copy of the package: sending
    # the function itself costs some 45 ms a future (measured), twice what
    # sending a batch's points does.
    futures[[b]] <- future::future(
      utils::getFromNamespace("run_group_batch", "Tarnwick")(job, volume, progress),
      globals = list(job = jobs[[b]], volume = volume, progress = progress),
      packages = "Tarnwick", seed = NULL, label = sprintf("Tarnwick groups %d of %d", b, k))
  }
  for (b in seq_len(k)) {
    finish(jobs[[b]], future::value(futures[[b]]))
    jobs[b] <- list(NULL)
    futures[b] <- list(NULL)
  }
  invisible()
}

# The groups `batched` (of all `grouping`'s) in one call on threads of this
# process: grouped natively, every record made there. "auto" (alpha NULL):
# each group's own alpha first, here. Errors name the group.
threaded_groups <- function(pts, labels, grouping, batched, alpha, volume, progress, cols) {
  codes <- grouping$codes
  if (length(batched) < length(grouping$used)) {
    codes[codes %in% grouping$used[-batched]] <- NA_integer_
  }
  if (is.null(alpha)) {
    alpha <- numeric(grouping$count)
    alpha[grouping$used[batched]] <- vapply(batched, function(g) {
      group_auto_alpha(pts[, cols(g), drop = FALSE])
    }, 0)
  }
  tryCatch(
    TarnwickGeometry::alpha_hull_groups_threaded(
      pts, labels, codes, alpha, volume, TarnwickGeometry::thread_count(),
      if (!is.null(progress)) function(amount) progress(amount = amount)),
    error = function(e) group_failure(e, grouping$names[batched]))
}

# A native error that names a group by its number ("group 3: ..."), as the
# error of that group of `names`; any other as it is.
group_failure <- function(e, names) {
  msg <- conditionMessage(e)
  hit <- regmatches(msg, regexec("^group ([0-9]+): (.*)$", msg))[[1]]
  name <- if (length(hit) == 3L) names[as.integer(hit[2])]
  if (is.null(name) || is.na(name)) {
    stop(tarnwick_condition("tarnwick_error_group", msg, group = NA_character_))
  }
  stop(tarnwick_condition("tarnwick_error_group", sprintf("group \"%s\" failed: %s", name, hit[3]),
                          group = name))
}

# One batch, on a worker: every group's alpha ("auto": its own
# critical_alpha(, "closed"), 0 where its points span no volume) and the
# native call, whose errors name the group.
run_group_batch <- function(job, volume, progress = NULL) {
  alphas <- job$alphas
  if (is.null(alphas)) {
    first <- cumsum(c(1L, job$sizes))
    alphas <- vapply(seq_along(job$sizes), function(g) {
      i <- sequence(job$sizes[g], first[g])
      group_auto_alpha(job$points[, if (is.null(job$index)) i else job$index[i], drop = FALSE])
    }, 0)
  }
  run <- if (job$send) {
    TarnwickGeometry::alpha_hull_groups_indexed
  } else {
    TarnwickGeometry::alpha_hull_groups
  }
  res <- tryCatch(
    run(job$points, if (is.null(job$labels)) as.double(seq_len(ncol(job$points))) else job$labels,
        alphas, volume, job$sizes, job$index),
    error = function(e) group_failure(e, job$names))
  if (!is.null(progress)) progress(amount = length(job$sizes))
  list(groups = job$groups, result = res)
}

# A group's "auto" alpha: critical_alpha(, "closed") of its points (3 x n).
# Points that span no volume have none, and no boundary at any alpha: 0,
# which gives their (empty) hull; a cloud with volume has a closed alpha
# above 0.
group_auto_alpha <- function(p) {
  tryCatch(as.double(critical_alpha(t(p), "closed")), tarnwick_error_flat = function(e) 0)
}

# A group too large for one call: the public path with `tiles`, its
# warnings taken into the call's: "No facets", and the corners that carry
# another point's label, counted as label_corners() counts them (the hull
# is computed with its rows as labels, which the labels then replace). Its
# points are 3 x n.
tiled_group <- function(p, alpha, labels, volume, tiles) {
  empty <- FALSE
  hull <- withCallingHandlers(
    alpha_hull(t(p), alpha = alpha, volume = volume, tiles = tiles),
    warning = function(w) {
      if (startsWith(conditionMessage(w), "No facets found in alpha shape")) {
        empty <<- TRUE
        invokeRestart("muffleWarning")
      }
    },
    tarnwick_warning_labels = function(w) invokeRestart("muffleWarning"))
  rows <- hull$vertex_labels
  wrong <- TarnwickGeometry::foreign_corners(p, hull$vertices, rows)
  hull$vertex_labels <- labels[rows]
  list(hull = hull, empty = empty, foreign = c(wrong, length(rows)))
}

auto_message <- function(alphas) {
  r <- sqrt(alphas[alphas > 0])
  flat <- sum(alphas == 0)
  message(sprintf(
    "radius = \"auto\": each group's own radius, the smallest that closes its surface without cavities: %s%s. summary() lists them.",
    if (length(r)) {
      sprintf("from %s to %s (median %s)", format(min(r), digits = 4), format(max(r), digits = 4),
              format(stats::median(r), digits = 4))
    } else "none",
    if (flat) sprintf("; %d group%s span%s no volume (alpha 0)", flat,
                      if (flat == 1L) "" else "s", if (flat == 1L) "s" else "") else ""))
}

#' @export
print.alpha_hull_groups <- function(x, ...) {
  m <- vapply(x, function(h) ncol(h$vertices) %/% 3L, 0L)
  n <- vapply(x, `[[`, 0L, "n_points")
  empty <- sum(m == 0L)
  ungrouped <- attr(x, "ungrouped")
  cat(sprintf("<alpha_hull_groups> %s group%s of %s points%s: %s triangles%s.\n",
              big_count(length(x)), if (length(x) == 1L) "" else "s", big_count(sum(n)),
              if (isTRUE(ungrouped > 0)) sprintf(" (%s more in no group)", big_count(ungrouped))
              else "",
              big_count(sum(m)), if (empty) sprintf(", %s group%s empty", big_count(empty),
                                                     if (empty == 1L) "" else "s") else ""))
  cat("summary() for a table with one line per group; x[[\"name\"]] is that group's hull.\n")
  invisible(x)
}

#' Summary table of a grouped alpha shape
#'
#' One line per group of `alpha_hull(points, ..., by = )`.
#'
#' @param object An `"alpha_hull_groups"` object.
#' @param ... Unused.
#' @return A data frame of class `"summary.alpha_hull_groups"` with columns
#'   `group` (the group's name), `points`, `triangles`, `area`, `volume`
#'   (the interior volume; `NA` unless the call had `volume = TRUE`),
#'   `closed` (closed and consistently oriented), `pieces` (connected
#'   components of the boundary), `alpha` and `radius`.
#' @examples
#' cube <- expand.grid(x = 0:1, y = 0:1, z = 0:1)
#' pts <- rbind(cube, cube + 3, cube * 2 + 6)
#' h <- alpha_hull(pts, radius = 2, volume = TRUE, by = rep(c("a", "b", "c"), each = 8))
#' summary(h)
#' @export
summary.alpha_hull_groups <- function(object, ...) {
  s <- lapply(object, summary.alpha_hull)
  num <- function(f) vapply(s, f, 0)
  int <- function(f) vapply(s, f, 0L)
  alpha <- num(function(x) x$alpha)
  out <- data.frame(
    group = if (is.null(names(object))) character(length(object)) else names(object),
    points = int(function(x) as.integer(x$n_points)),
    triangles = int(function(x) x$triangles),
    area = num(function(x) x$area),
    volume = num(function(x) if (is.null(x$volume)) NA_real_ else x$volume[["interior"]]),
    closed = vapply(s, function(x) x$closed && x$oriented, NA),
    pieces = int(function(x) x$components),
    alpha = alpha,
    radius = sqrt(alpha),
    stringsAsFactors = FALSE
  )
  structure(out, class = c("summary.alpha_hull_groups", "data.frame"))
}

#' @export
print.summary.alpha_hull_groups <- function(x, ...) {
  print(structure(x, class = "data.frame"), row.names = FALSE, digits = 6)
  invisible(x)
}

#' @export
`[.alpha_hull_groups` <- function(x, i) {
  out <- unclass(x)[i]
  if (anyNA(names(out))) {
    stop_arg("some of the groups asked for are not in the result; see names(x).")
  }
  structure(out, class = "alpha_hull_groups", ungrouped = attr(x, "ungrouped"))
}

#' @rdname as.mesh3d
#' @export
as.mesh3d.alpha_hull_groups <- function(x, ...) lapply(x, as.mesh3d.alpha_hull)

# All groups as one mesh: each group's vertices (a point on two groups is a
# vertex of each), the triangles renumbered, and the group of every vertex.
groups_mesh <- function(x) {
  meshes <- lapply(x, as.mesh3d.alpha_hull)
  nv <- vapply(meshes, function(m) ncol(m$vb), 0L)
  offset <- cumsum(c(0L, nv))[seq_along(meshes)]
  mesh <- mesh3d_list(
    vb = do.call(cbind, c(list(matrix(0, 4, 0)), lapply(meshes, `[[`, "vb"))),
    it = do.call(cbind, c(list(matrix(0L, 3, 0)), Map(function(m, o) m$it + o, meshes, offset))),
    labels = unlist(lapply(meshes, `[[`, "labels"), use.names = FALSE)
  )
  list(mesh = mesh, group = rep.int(seq_along(meshes), nv))
}

write_ply_groups <- function(x, file, labels) {
  check_file(file)
  check_flag(labels, "labels")
  gm <- groups_mesh(x)
  write_ply_mesh(gm$mesh, file, labels, group = gm$group,
                 comments = sprintf("group %d %s", seq_along(x), gsub("[\r\n]", " ", names(x))))
}

#' Draw the groups of a grouped alpha shape
#'
#' Draws the surfaces of all groups in one picture, each group in its own
#' colour, as [plot.alpha_hull()] draws one surface.
#'
#' @param x An `"alpha_hull_groups"` object.
#' @param col The colour of each group, recycled; by default a qualitative
#'   palette.
#' @param interactive Draw with rgl instead of base graphics.
#' @param ... Passed to [plot.alpha_hull()] (`theta`, `phi`, `axes`, `main`,
#'   ...), or with `interactive = TRUE` to `rgl::shade3d()`.
#' @return `x`, invisibly.
#' @examples
#' cube <- expand.grid(x = 0:1, y = 0:1, z = 0:1)
#' pts <- rbind(cube, cube + 1.5, cube * 2 + 3)
#' h <- alpha_hull(pts, radius = 2, by = rep(1:3, each = 8))
#' plot(h, theta = 40)
#' @export
plot.alpha_hull_groups <- function(x, col = NULL, interactive = FALSE, ...) {
  k <- length(x)
  if (is.null(col)) col <- if (k) grDevices::hcl.colors(k, "Dark 3") else character()
  col <- rep_len(col, k)
  if (isTRUE(interactive)) {
    if (!requireNamespace("rgl", quietly = TRUE)) {
      stop_arg("`interactive = TRUE` needs the rgl package; install it or use the default base-graphics view.")
    }
    rgl::open3d()
    for (g in seq_len(k)) {
      if (ncol(x[[g]]$vertices)) rgl::shade3d(as.mesh3d.alpha_hull(x[[g]]), col = col[g], ...)
    }
    rgl::aspect3d("iso")
    return(invisible(x))
  }
  # One surface to draw: every group's regular triangles first, then every
  # group's singular ones, the order plot.alpha_hull() relies on to leave
  # out regular triangles that face away.
  v <- lapply(x, `[[`, "vertices")
  m <- vapply(v, ncol, 0L) %/% 3L
  regular <- vapply(v, function(vg) if (ncol(vg)) TarnwickGeometry::closed_prefix(vg) else 0L, 0L)
  tri <- function(g, part) {
    t <- if (part == "regular") seq_len(regular[g]) else setdiff(seq_len(m[g]), seq_len(regular[g]))
    list(cols = corner_order(t), g = rep(g, length(t)))
  }
  parts <- c(lapply(seq_len(k), tri, part = "regular"), lapply(seq_len(k), tri, part = "singular"))
  which_g <- c(seq_len(k), seq_len(k))
  vertices <- do.call(cbind, c(list(matrix(0, 3, 0)), Map(function(p, g) {
    v[[g]][, p$cols, drop = FALSE]
  }, parts, which_g)))
  tri_col <- col[unlist(lapply(parts, `[[`, "g"), use.names = FALSE)]
  one <- structure(list(vertices = vertices, vertex_labels = numeric(ncol(vertices)),
                        volume = NULL, alpha = 0, n_points = 0L, points = matrix(0, 3, 0)),
                   class = "alpha_hull")
  plot.alpha_hull(one, col = if (length(tri_col)) tri_col else "grey", ...)
  invisible(x)
}
