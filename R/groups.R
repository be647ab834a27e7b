# alpha_hull(..., by = ): one surface per group of points (a tree, a cell,
# a part), each the single call on that group's points and labels.
#
# A call per group costs, in R, about as much as the geometry of a group of
# a few hundred points. So the groups go to the companion in batches, one
# native call per batch of contiguous groups, which returns every group's
# hull ready made. The batches run where the user's future::plan() puts
# them; a group large enough to be tiled takes the public path with
# `tiles =` instead. A point file is first sorted by group into a store
# (TarnwickGeometry::write_group_store()), from which each batch reads its
# run of records; with `filename`, each batch writes its hulls to a part
# file and the parts are joined into one PLY file by streaming. Either
# way the calling session holds one batch at a time, never the cloud.

# Points per batch, at most: batches of this size keep the progress moving
# and a batch's memory small, while what a batch costs besides its groups
# (its future: some 15 to 60 ms measured, mostly sending its points) stays
# small against their geometry (about 1.5 s per 2.5e5 points).
group_batch_points <- 2.5e5

# The groups executor: the raw records of the groups (in memory) or the
# summaries of the part files written (with `filename`), and what the
# record of the whole needs: which groups are empty, the corners that carry
# another point's label, and each group's alpha.
run_groups <- function(plan) {
  req <- plan$request
  grp <- req$by
  sizes <- grp$sizes
  k <- length(sizes)
  pts <- req$source$points
  store <- plan$store
  to_file <- !is.null(req$filename)
  labels <- if (req$labels$kind == "vector") req$labels$values else as.double(seq_len(req$source$n))
  first <- cumsum(c(1L, sizes))[seq_len(k)]
  o <- grp$order
  # A batch's groups are a run of consecutive groups unless tiled ones fall
  # between them: then their points are one run of `o`.
  cols <- function(g) {
    if (length(g) > 1L && g[length(g)] - g[1] == length(g) - 1L) {
      o[seq.int(first[g[1]], length.out = sum(sizes[g]))]
    } else {
      o[sequence(sizes[g], first[g])]
    }
  }
  tiled <- plan$tiled
  if (any(tiled)) tile_packages()
  alphas <- plan$alphas
  progress <- progress_steps(k)
  hulls <- vector("list", k)
  got_alpha <- if (is.null(alphas)) numeric(k) else alphas
  empty <- logical(k)
  # Corners that carry another point's label, of all corners: one warning
  # for all groups, as a single call gives one for its group.
  foreign <- c(0, 0)
  batched <- which(!tiled)
  if (length(batched) && threaded_groups_fit(plan)) {
    res <- threaded_groups(pts, labels, grp, batched, alphas, plan, cols, progress)
    hulls[batched] <- res
    got_alpha[batched] <- attr(res, "alphas")
    empty[batched[attr(res, "empty")]] <- TRUE
    foreign <- foreign + c(attr(res, "foreign"), attr(res, "corners"))
  } else if (length(batched)) {
    here <- in_session()
    # What the workers see (R/workers.R): the store, and LAS files.
    sight <- plan$sight
    batches <- plan$batches %||% group_batches(sizes[batched], worker_count())
    make_job <- function(b) {
      g <- batched[batches[[b]]]
      job <- list(groups = g, names = grp$names[g], sizes = sizes[g],
                  alphas = alphas[g], value = plan$value, value_name = req$values$name,
                  part = if (to_file) file.path(plan$dir, sprintf("groups-%06d.part", b)),
                  values = grp$values[g], send = FALSE, store = NULL, index = NULL,
                  labels = NULL, crown = crown_of(plan$crown, g))
      if (!is.null(req$source$las)) {
        # From LAS files: the batch reads its groups from the files that
        # hold them (or is sent them, where workers cannot see the files).
        job$las <- las_group_job(req, g)
        job$from_file <- TRUE
        if (!isTRUE(sight$files)) job[c("points", "labels")] <- las_group_points(job$las)
        return(job)
      }
      if (!is.null(store)) {
        # From a point file: the batch is one run of the store's records,
        # read by whoever computes it (or sent, where workers cannot see
        # the store).
        run <- c(store$offset[g[1]], sum(as.double(sizes[g])))
        job$from_file <- TRUE
        if (isTRUE(sight$folder)) {
          job$store <- list(path = store$path, first = run[1], count = run[2])
        } else {
          own <- TarnwickGeometry::read_group_store(store, run[1], run[2])
          job$points <- own$points
          job$labels <- own$labels
        }
        return(job)
      }
      i <- cols(g)
      # In this session a batch reads its columns from the cloud in place.
      # A worker gets a copy of them only, in the groups' order, so that it
      # needs no index (as fast to gather as in the cloud's order, and
      # smaller to send), and no labels unless it writes a part: its corners
      # carry their rows in the batch, which pick the labels here. It sends
      # back each vertex once; the hulls are written here from the cloud.
      if (here) {
        job$points <- pts
        job$labels <- labels
        job$index <- i
      } else {
        job$points <- pts[, i, drop = FALSE]
        job$labels <- if (to_file) labels[i]
        job$send <- !to_file
      }
      job
    }
    finish <- function(job, d) {
      res <- d$result
      if (job$send) {
        i <- cols(job$groups)
        res$labels <- labels[i][res$labels]
        res <- TarnwickGeometry::join_groups(res, pts, i)
      }
      if (to_file) {
        hulls[job$groups] <<- split_rows(res$groups)
      } else {
        hulls[job$groups] <<- res
      }
      got_alpha[job$groups] <<- d$alphas
      empty[job$groups[attr(res, "empty")]] <<- TRUE
      foreign <<- foreign + c(attr(res, "foreign"), attr(res, "corners"))
    }
    run_group_batches(length(batches), make_job, finish, req$volume, progress, here)
  }
  for (g in which(tiled)) {
    i <- cols(g)
    a <- if (is.null(alphas)) group_alpha(pts[, i, drop = FALSE], plan$value, req$values$name,
                                          grp$names[g]) else alphas[g]
    tile <- tiled_group(pts[, i, drop = FALSE], a, labels[i], req$volume, req$tiles)
    hulls[[g]] <- tile$hull
    got_alpha[g] <- a
    empty[g] <- tile$empty
    foreign <- foreign + tile$foreign
    if (!is.null(progress)) progress()
  }
  list(hulls = hulls, empty = empty, foreign = foreign, alphas = got_alpha)
}

# The rows of a data frame as a list of one-row lists.
split_rows <- function(df) lapply(seq_len(nrow(df)), function(r) as.list(df[r, , drop = FALSE]))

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
  check_by_type(by)
  check_by_length(by, n)
  by
}

# A vector of groups: factor, character, logical, integer or numeric.
check_by_type <- function(by) {
  if (!is.factor(by) && !((is.numeric(by) || is.character(by) || is.logical(by)) &&
                          !is.object(by) && is.null(dim(by)))) {
    stop_arg(sprintf(
      "`by` must be a vector with the group of each point (a factor, character, logical, integer or numeric vector), or the name of a column of `points`, not %s.%s",
      describe(by),
      if (is.data.frame(by)) " For a column of a data frame use df$id, or by = \"id\"." else ""),
      class = "tarnwick_error_by")
  }
}

check_by_length <- function(by, n) {
  if (length(by) != n) {
    stop_arg(sprintf("`by` must have one value per point (%s), not %s.",
                     format(n, big.mark = ",", scientific = FALSE),
                     format(length(by), big.mark = ",", scientific = FALSE)),
             class = "tarnwick_error_by")
  }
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

# The groups' sizes, names and points: positive whole numbers (tree IDs)
# go by their values directly, anything else through the factor split()
# makes of it; the same names and order either way, levels without points
# left out, NA in no group. `values`: what a file of the groups stores for
# each, its own value when the groups are numbers, else its position
# (`coded`, with the names beside).
group_codes <- function(by) {
  fast <- is.integer(by) && !is.object(by)
  if (fast) {
    r <- suppressWarnings(c(min(by, na.rm = TRUE), max(by, na.rm = TRUE)))
    fast <- all(is.finite(r)) && r[1] >= 1L && r[2] <= 4 * length(by) + 1e4
  }
  numbers <- is.numeric(by) && !is.object(by)
  original <- by
  if (!fast && !is.factor(by)) by <- as.factor(by)
  count <- tabulate(by, if (fast) r[2] else nlevels(by))
  used <- which(count > 0L)
  sizes <- count[used]
  if (!length(sizes)) {
    stop_arg(sprintf("`by` puts no point in a group: %s.",
                     if (length(by)) "every value is NA" else "there are no points"),
             class = "tarnwick_error_by")
  }
  o <- order(as.integer(by), na.last = NA, method = "radix")
  first <- cumsum(c(1L, sizes))[seq_along(sizes)]
  list(sizes = sizes,
       names = if (fast) as.character(used) else levels(by)[used],
       order = o,
       # Each point's code (NA for none), the codes that have points, and
       # how many codes there are: the threads group the points themselves.
       codes = if (fast) by else as.integer(by), used = used, count = length(count),
       values = if (fast) as.double(used) else if (numbers) as.double(original[o[first]]) else
         as.double(seq_along(sizes)),
       coded = !numbers,
       # Each group's value as the user gave it (integer tree IDs stay
       # integers, a factor keeps its levels), for summary() to join on.
       keys = if (fast) used else original[o[first]])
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

# One batch, on a worker: its points (from the store, when it reads them
# there), every group's alpha (given, or the value of a function of the
# group's points: "auto" is critical_alpha(, "closed")), and the native
# call, whose errors name the group. With a part file, the batch's hulls
# go there and a line per group comes back. An interrupt (a terminal's
# Ctrl-C reaches the workers too), wherever it falls in the batch, ends
# it with a value: a worker that drops it sends none, its future never
# resolves, and the next future waits for it for good.
run_group_batch <- function(job, volume, progress = NULL) {
  tryCatch(group_batch(job, volume, progress),
           interrupt = function(e) stop_group(NULL, "interrupted"))
}

group_batch <- function(job, volume, progress) {
  sigint_hook()
  if (!is.null(job$store)) {
    gone <- unseen_text(job$store$path)
    if (!is.null(gone)) stop_group(NULL, gone)
    own <- TarnwickGeometry::read_group_store(job$store, job$store$first, job$store$count)
    job$points <- own$points
    job$labels <- own$labels
  }
  if (!is.null(job$las) && is.null(job$points)) {
    gone <- unseen_text(job$las$source$files[job$las$files])
    if (!is.null(gone)) stop_group(NULL, gone)
    job[c("points", "labels")] <- las_group_points(job$las)
  }
  job <- cut_crowns(job)
  alphas <- job$alphas
  if (is.null(alphas)) {
    first <- cumsum(c(1L, job$sizes))
    alphas <- vapply(seq_along(job$sizes), function(g) {
      i <- sequence(job$sizes[g], first[g])
      group_alpha(job$points[, if (is.null(job$index)) i else job$index[i], drop = FALSE],
                  job$value, job$value_name, job$names[g])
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
  # From a point file a hull keeps no points, as the single call's does.
  if (isTRUE(job$from_file)) res[] <- lapply(res, function(h) {
    h["points"] <- list(NULL)
    h
  })
  if (!is.null(job$part)) res <- write_group_part(res, job, volume)
  if (!is.null(progress)) progress(amount = length(job$sizes))
  list(groups = job$groups, result = res, alphas = alphas)
}

# A native error that names a group by its number in `names` ("group 3:
# ..."), as that group's error; any other with the group unknown.
group_failure <- function(e, names) {
  msg <- conditionMessage(e)
  hit <- numbered_failure(msg, "group")
  name <- if (!is.null(hit)) names[hit$number]
  if (is.null(name) || is.na(name)) stop_group(NULL, msg)
  stop_group(name, hit$message)
}

# Groups in memory (as their codes give them: not cut to crowns), written
# to memory, on a plan that keeps the work on this machine: on threads of
# this process.
threaded_groups_fit <- function(plan) {
  req <- plan$request
  !is.null(req$source$points) && !is.null(req$by$codes) && is.null(plan$store) &&
    is.null(req$source$las) && is.null(req$filename) && is.null(plan$crown) && use_threads()
}

# The groups `batched` in one call on threads of this process, grouped
# natively from their codes, every record made there. Each group's alpha
# (given, "auto" or a function of its points) is found first, here.
threaded_groups <- function(pts, labels, grp, batched, alphas, plan, cols, progress) {
  req <- plan$request
  if (is.null(alphas)) {
    alphas <- numeric(length(grp$sizes))
    alphas[batched] <- vapply(batched, function(g) {
      group_alpha(pts[, cols(g), drop = FALSE], plan$value, req$values$name, grp$names[g])
    }, 0)
  }
  codes <- grp$codes
  if (length(batched) < length(grp$used)) codes[codes %in% grp$used[-batched]] <- NA_integer_
  by_code <- numeric(grp$count)
  by_code[grp$used[batched]] <- alphas[batched]
  res <- tryCatch(
    TarnwickGeometry::alpha_hull_groups_threaded(
      pts, labels, codes, by_code, req$volume, TarnwickGeometry::thread_count(),
      if (!is.null(progress)) function(amount) progress(amount = amount)),
    error = function(e) group_failure(e, grp$names[batched]))
  attr(res, "alphas") <- alphas[batched]
  res
}

stop_group <- function(name, message) {
  stop(tarnwick_condition(
    "tarnwick_error_group",
    if (is.null(name)) message else sprintf("group \"%s\" failed: %s", name, message),
    group = if (is.null(name)) NA_character_ else name))
}

# A group's own alpha, from its points (3 x n): the value of the user's
# function of them (n x 3, columns x, y, z; a radius or an alpha as the
# argument it was given as), checked as that argument is. "auto" is
# critical_alpha(, "closed"); points that span no volume have none, and no
# boundary at any alpha: 0, which gives their (empty) hull.
group_alpha <- function(p, value, name, group) {
  if (is.null(value)) {
    return(tryCatch(as.double(critical_alpha(t(p), "closed")), tarnwick_error_flat = function(e) 0))
  }
  xyz <- t(p)
  colnames(xyz) <- c("x", "y", "z")
  v <- tryCatch(value(xyz), error = function(e) stop_group(group, sprintf(
    "the function given as `%s` failed on its points: %s", name, conditionMessage(e))))
  tryCatch(check_scalar(v, name), tarnwick_error_argument = function(e) stop_group(group, sprintf(
    "the function given as `%s` gave no usable value: %s", name, conditionMessage(e))))
  a <- if (name == "radius") as.double(v)^2 else as.double(v)
  if (!is.finite(a)) stop_group(group, sprintf("its `radius` %g is too large: its square is not a finite number.", v))
  a
}

# A batch's hulls as a part of a PLY file of groups: their shared-vertex
# meshes, each vertex with its group's value (as write_ply() writes a set of
# groups), written whole by the companion, which joins the parts. Comes
# back as one line per group.
write_group_part <- function(res, job, volume) {
  hulls <- lapply(res, new_hull_of)
  b <- lapply(hulls, bookkeeping)
  gm <- groups_mesh(hulls)
  part <- list(vertices = rbind(gm$mesh$vb[1:3, , drop = FALSE], gm$mesh$labels,
                                job$values[gm$group], deparse.level = 0),
               faces = gm$mesh$it - 1L)
  TarnwickGeometry::write_group_part(job$part, part$vertices, part$faces)
  lines <- data.frame(
    part = job$part, group = job$names, points = vapply(hulls, `[[`, 0L, "n_points"),
    triangles = vapply(hulls, function(h) ncol(h$vertices) %/% 3L, 0L),
    vertices = tabulate(gm$group, length(hulls)),
    area = vapply(b, `[[`, 0, "area"),
    closed = vapply(b, function(x) x$closed && x$oriented, NA),
    pieces = vapply(b, `[[`, 0L, "components"),
    interior = vapply(hulls, function(h) if (is.null(h$volume)) NA_real_ else h$volume[["interior"]], 0),
    exterior = vapply(hulls, function(h) if (is.null(h$volume)) NA_real_ else h$volume[["exterior"]], 0),
    stringsAsFactors = FALSE)
  structure(list(groups = lines), empty = attr(res, "empty"), foreign = attr(res, "foreign"),
            corners = attr(res, "corners"))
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
  out <- relabel_corners(hull, p, labels)
  list(hull = out$hull, empty = empty, foreign = out$foreign)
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

# The warnings of a grouped call, once for all groups.
warn_groups <- function(out, names, call) {
  if (out$foreign[1] > 0) with_user_call(warn_foreign_labels(out$foreign[1], out$foreign[2]), call)
  empty <- out$empty
  if (any(empty)) {
    one <- sum(empty) == 1L
    warning(simpleWarning(sprintf(
      "%d of %d groups %s no boundary triangles (fewer than four points, flat points, or too small a radius), and %s empty: %s.",
      sum(empty), length(empty), if (one) "has" else "have", if (one) "its hull is" else "their hulls are",
      name_list(names[empty])), call))
  }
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
#'   (the interior volume), `exterior` (the exterior volume) and
#'   `hull_volume` (the convex hull's: their sum; all three `NA` unless the
#'   call had `volume = TRUE`), `closed` (closed and consistently
#'   oriented), `pieces` (connected components of the boundary), `alpha`
#'   and `radius`; then each group's value as the user's `by` holds it
#'   (integer tree IDs stay integers, a factor keeps its levels), in a
#'   column named as the column or attribute `by` named (`treeID`), else
#'   `value`, so that the table joins onto a table of the trees with
#'   `merge()`.
#' @examples
#' cube <- expand.grid(x = 0:1, y = 0:1, z = 0:1)
#' pts <- rbind(cube, cube + 3, cube * 2 + 6)
#' h <- alpha_hull(pts, radius = 2, volume = TRUE, by = rep(c("a", "b", "c"), each = 8))
#' summary(h)
#'
#' # Crowns joined onto their trees.
#' plot_points <- forest_points(6)
#' crowns <- alpha_hull(plot_points, radius = 1.5, volume = TRUE, by = "treeID")
#' merge(attr(plot_points, "trees")[c("treeID", "volume")],
#'       summary(crowns)[c("treeID", "volume", "hull_volume")], by = "treeID")
#' @export
summary.alpha_hull_groups <- function(object, ...) {
  s <- lapply(object, summary.alpha_hull)
  num <- function(f) vapply(s, f, 0)
  int <- function(f) vapply(s, f, 0L)
  alpha <- num(function(x) x$alpha)
  vol <- function(part) num(function(x) if (is.null(x$volume)) NA_real_ else x$volume[[part]])
  interior <- vol("interior")
  exterior <- vol("exterior")
  out <- group_table(
    group = if (is.null(names(object))) character(length(object)) else names(object),
    points = int(function(x) as.integer(x$n_points)),
    triangles = int(function(x) x$triangles),
    area = num(function(x) x$area),
    interior = interior, exterior = exterior,
    closed = vapply(s, function(x) x$closed && x$oriented, NA),
    pieces = int(function(x) x$components),
    alpha = alpha, keys = attr(object, "keys"), key_name = attr(object, "key_name"))
  out
}

# The table of groups summary() gives, for groups in memory and in a file
# alike: the volumes with the convex hull's, and the groups' own values
# under the name `by` gave (else `value`), as long as it clashes with none.
group_table <- function(group, points, triangles, area, interior, exterior, closed, pieces,
                        alpha, keys = NULL, key_name = NULL) {
  out <- data.frame(group = group, points = points, triangles = triangles, area = area,
                    volume = interior, exterior = exterior, hull_volume = interior + exterior,
                    closed = closed, pieces = pieces, alpha = alpha, radius = sqrt(alpha),
                    stringsAsFactors = FALSE)
  if (!is.null(keys) && length(keys) == nrow(out)) {
    name <- if (is.character(key_name) && length(key_name) == 1L && !key_name %in% names(out)) {
      key_name
    } else "value"
    out[[name]] <- keys
  }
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
  at <- match(names(out), names(x))
  keys <- attr(x, "keys")
  structure(out, class = "alpha_hull_groups", ungrouped = attr(x, "ungrouped"),
            values = attr(x, "values")[at], coded = attr(x, "coded"),
            keys = if (!is.null(keys)) keys[at], key_name = attr(x, "key_name"))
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
  check_output(file)
  check_flag(labels, "labels")
  gm <- groups_mesh(x)
  value <- group_file_values(x)
  write_ply_mesh(gm$mesh, file, labels, group = value[gm$group],
                 comments = group_comments(value, names(x)))
}

# What a PLY file stores as each group's `group`: its own value when the
# groups are numbers, else its position among them (the names are in the
# header's comments). Sets without values (made by hand) use positions.
group_file_values <- function(x) {
  v <- attr(x, "values")
  if (is.numeric(v) && length(v) == length(x) && !anyNA(v)) v else as.double(seq_along(x))
}

# The header comments of a PLY file of groups: "group <value> <name>".
group_comments <- function(values, names) {
  sprintf("group %s %s", format(values, digits = 17, trim = TRUE, scientific = FALSE),
          gsub("[\r\n]", " ", names))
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
  one <- new_hull(list(vertices = vertices, vertex_labels = numeric(ncol(vertices))), 0, 0L,
                  matrix(0, 3, 0))
  plot.alpha_hull(one, col = if (length(tri_col)) tri_col else "grey", ...)
  invisible(x)
}
