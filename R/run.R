# A checked request (R/request.R) planned and run: the plan counts a point
# file's points, checks what needs that count, chooses the executor and how
# it runs, with the one memory guard for every kind of call; the executor
# computes; the records are built by R/record.R. A new capability is one
# more executor in the table below.

# The executors: each takes a plan and returns what record.R builds the
# result from (a raw record, a list of them, or a file's summary).
executors <- list(
  single = function(plan) run_single(plan),
  sweep = function(plan) run_sweep(plan),
  tiles = function(plan) run_tiles_plan(plan),
  groups = function(plan) run_groups(plan)
  # wrap: alpha_wrap()'s executor goes here. Where tiles and groups run is
  # the plan's `where`: "future" (the user's plan()) today; the companion's
  # threaded routines (RcppParallel) become "threads" in the same executors.
)

hull_plan <- function(req) {
  src <- req$source
  output <- if (is.null(req$filename)) "memory" else "file"
  # A catalog is computed by its chunks unless the call says otherwise;
  # LAS files are read whole by a single call, and scanned for tiles.
  if (is.null(req$by) && is.null(req$tiles) && !is.null(src$las$chunks) &&
      req$values$kind == "one") {
    req$tiles <- length(src$files)
  }
  # What the workers see of the files the call would share with them, asked
  # before any work (R/workers.R).
  plan <- list(request = req, output = output, where = "future", sight = call_sight(req))
  if (!is.null(req$by)) return(plan_groups(plan))
  scan <- NULL
  cores <- NULL
  if (!is.null(src$las)) {
    if (!is.null(req$tiles)) {
      tile_packages()
      scan <- las_scan(src$las, file_label(req$labels), on_workers = isTRUE(plan$sight$files))
      cores <- las_chunk_cores(src$las, scan, req$values$alpha)
    }
    req <- request_counts(req, scan$n %||% sum(src$las$counts))
    plan$request <- req
  } else if (!is.null(src$file)) {
    if (!is.null(req$tiles)) tile_packages()
    scan <- TarnwickGeometry::scan_points(src$file, file_label(req$labels), plan_sample)
    req <- request_counts(req, scan$n)
    plan$request <- req
  }
  n <- req$source$n
  memory <- memory_available()
  kind <- req$values$kind
  if (kind == "sweep") {
    guard_memory(sweep_choice(n, length(req$values$alpha), memory), memory,
                 sprintf("A sweep of %d values on %s", length(req$values$alpha), points_text(n)),
                 output)
    return(in_memory(c(plan, executor = "sweep")))
  }
  if (is.null(req$tiles)) {
    one <- choose_tiles(n, NULL, 1L, memory, memory_model$triangles_per_point, output,
                        tiles = NULL)
    guard_memory(one, memory, paste("One call on", points_text(n)), output)
    plan <- resolve_auto(in_memory(c(plan, executor = "single")))
    return(plan)
  }
  # Points in memory on this machine's threads need no future.
  if (!is.null(src$file) || !is.null(src$las) || !use_threads()) tile_packages()
  if (kind == "auto") {
    # The radius of the whole cloud first, at the cost of one call.
    plan <- resolve_auto(in_memory(plan))
    req <- plan$request
  }
  source <- src$las %||% src$file %||% req$source$points
  # Points in memory: the rows, relabelled afterwards, unless the tiles
  # write their parts to a file, which then carry the labels themselves.
  labels <- if (!is.null(src$file)) {
    file_label(req$labels)
  } else if (output == "file" && req$labels$kind == "vector") {
    req$labels$values
  } else {
    as.double(seq_len(n))
  }
  choice <- plan_tiles(source, labels, req$values$alpha, req$tiles, output, scan, cores = cores)
  if (choice$tiles == 0L) return(resolve_auto(in_memory(c(plan, executor = "single"))))
  c(plan, list(executor = "tiles", choice = choice, source = source, labels = labels))
}

# The name of a point file's label property, or NULL for its numbers.
file_label <- function(labels) if (labels$kind == "property") labels$name

# The points of a plan in memory: the request's, or all of a point file's
# (a single call or a sweep needs them at once), with the labels that
# replace the rows afterwards (NULL: the rows are the labels).
in_memory <- function(plan) {
  req <- plan$request
  if (!is.null(plan$points)) return(plan)
  if (is.null(req$source$file)) {
    plan$points <- req$source$points
    plan$keep <- req$source$points
    plan$labels <- if (req$labels$kind == "vector") req$labels$values
  } else {
    got <- if (is.null(req$source$las)) {
      TarnwickGeometry::read_point_file(req$source$file, file_label(req$labels))
    } else {
      las_points(req$source$las, file_label(req$labels))
    }
    # What a filter keeps is known once the files are read.
    if (!is.null(req$source$las)) plan$request$source$n <- ncol(got$points)
    plan$points <- got$points
    plan$keep <- NULL
    # LAS files' points are numbered over the files, whatever the filter.
    plan$labels <- switch(req$labels$kind, vector = req$labels$values, property = got$labels,
                          rows = if (!is.null(req$source$las)) got$labels)
  }
  plan
}

# radius = "auto": the smallest alpha that closes the surface around a
# solid; "outer": the smallest whose outer boundary closes around all the
# points (R/outer_surface.R); either said aloud.
resolve_auto <- function(plan) {
  if (plan$request$values$kind != "auto") return(plan)
  if (plan$request$values$criterion == "outer") {
    alpha <- outer_alpha(plan$points)
  } else {
    alpha <- critical_alpha_of(plan$points, "closed")
    message(sprintf("radius = \"auto\": radius %s (alpha %s), the smallest that closes the surface without cavities.",
                    format(attr(alpha, "radius"), digits = 6), format(alpha, digits = 6)))
  }
  plan$request$values <- list(kind = "one", alpha = as.double(alpha), name = "radius")
  plan
}

# Groups: a point file sorted by group into a store first; each group's
# alpha (given, named by group, or NULL for a function of its points);
# which groups are tiled; the memory guard.
plan_groups <- function(plan) {
  req <- plan$request
  src <- req$source
  if (!is.null(src$las)) {
    req <- las_group_request(req, on_workers = isTRUE(plan$sight$files))
    plan$batches <- las_group_batches(req$by, worker_count())
  } else if (!is.null(src$file)) {
    if (!is.null(req$by$property)) {
      found <- TarnwickGeometry::group_values(src$file, req$by$property)
      if (!length(found$sizes)) {
        stop_arg(sprintf("`by` = \"%s\" puts no point of \"%s\" in a group: every value is NaN.",
                         req$by$property, src$file), class = "tarnwick_error_by")
      }
      property <- req$by$property
      req <- request_counts(req, found$n)
      req$by <- list(sizes = found$sizes, names = as.character(found$values),
                     values = found$values, coded = FALSE, property = property,
                     keys = whole_keys(found$values), key_name = property)
    } else {
      req <- request_counts(req, TarnwickGeometry::scan_points(src$file, NULL, 1)$n)
    }
  }
  grp <- req$by
  k <- length(grp$sizes)
  values <- req$values
  plan$alphas <- switch(values$kind,
                        one = rep(values$alpha, k),
                        group = group_values_of(values, grp$names),
                        NULL)
  plan$value <- if (values$kind == "function") values$fun
  plan$crown <- plan_crown(req$crown, grp$names)
  if (!is.null(plan$crown) && is.null(src$file)) {
    # Points in memory are cut here, once: the groups are then the points
    # kept, for every path below.
    cut <- cut_crowns(list(points = src$points, index = grp$order, sizes = grp$sizes,
                           names = grp$names, crown = plan$crown, labels = numeric()))
    grp$order <- cut$index
    grp$sizes <- cut$sizes
    # (The points' codes no longer say which points a group keeps.)
    grp$codes <- NULL
    req$by <- grp
    plan$crown <- NULL
  }
  plan$tiled <- if (is.null(req$tiles)) {
    logical(k)
  } else if (identical(req$tiles, "auto")) {
    grp$sizes >= auto_min_points
  } else {
    rep(TRUE, k)
  }
  plan$request <- req
  memory <- memory_available()
  # Groups on threads run as many at once as there are threads, in this
  # process.
  info <- if (threaded_groups_fit(plan)) thread_info() else plan_info()
  guard_memory(groups_choice(grp$sizes, plan$tiled, memory, plan$output, info), memory,
               sprintf("%s groups of %s in all", format(k, big.mark = ","),
                       points_text(sum(as.double(grp$sizes)))), plan$output)
  plan$executor <- "groups"
  plan
}

# A file's group values (doubles) as integers when they are whole
# numbers, tree IDs, as they were before being written.
whole_keys <- function(v) {
  if (all(v == round(v)) && all(abs(v) <= .Machine$integer.max)) as.integer(v) else v
}

# One value per group from a vector named by group: every group needs one.
group_values_of <- function(values, names) {
  a <- values$alpha[names]
  if (anyNA(a)) {
    missing <- names[is.na(a)]
    stop_arg(sprintf(
      "`%s` has no value for %s of the %d groups: %s. Name one value per group, as names(split(points, by)) names them.",
      values$name, format(length(missing), big.mark = ","), length(names), name_list(missing)),
      class = "tarnwick_error_by")
  }
  unname(a)
}

# The request run: the executor's output made into the result, its
# warnings raised as the call's own.
run_request <- function(req) {
  plan <- hull_plan(req)
  if (plan$executor == "groups") {
    # The store and parts live in one folder, removed on the way out.
    if (!is.null(req$source$file) || plan$output == "file") {
      plan$dir <- work_dir(req$filename)
      on.exit(unlink(plan$dir, recursive = TRUE), add = TRUE)
      if (!is.null(req$source$file) && is.null(req$source$las)) plan$store <- group_store(plan)
    }
    return(groups_result(plan, executors$groups(plan)))
  }
  out <- with_user_call(executors[[plan$executor]](plan), req$call,
                        hint = function(res) no_facets_text(plan, res))
  hull_result(plan, out)
}

# A point file sorted by group into the plan's folder.
group_store <- function(plan) {
  req <- plan$request
  grp <- req$by
  by <- grp$property
  if (is.null(by)) {
    by <- rep(NA_integer_, req$source$n)
    by[grp$order] <- rep.int(seq_along(grp$sizes), grp$sizes)
  }
  labels <- switch(req$labels$kind, rows = NULL, property = req$labels$name,
                   vector = req$labels$values)
  TarnwickGeometry::write_group_store(req$source$file, labels, by, grp,
                                      file.path(plan$dir, "groups.store"))
}

# After "No facets found": what to try next, for points in memory (a
# point file's are not kept to compute it).
no_facets_text <- function(plan, res) {
  pts <- plan$keep %||% plan$request$source$points
  if (is.null(pts)) return("")
  if (plan$executor == "sweep") {
    empty <- vapply(res, function(h) ncol(h$vertices) == 0L, NA)
    return(no_facets_hint(pts, plan$request$values$alpha[empty]))
  }
  no_facets_hint(pts, plan$request$values$alpha)
}

# The single call: the routine on the points with their rows as labels,
# relabelled (R/labels.R).
run_single <- function(plan) {
  pts <- plan$points
  res <- single_call(pts, plan$request$values$alpha, plan$request$volume)
  label_corners(res, pts, plan$labels)
}

# The package's one routine, leaving R's random number generator as it
# was: its entry opens Rcpp's random-number scope, whose exit would write
# .Random.seed into a session that had none (inside a user's
# future_lapply(), future then warns of random numbers drawn).
single_call <- function(pts, alpha, volume) {
  genv <- globalenv()
  if (!exists(".Random.seed", envir = genv, inherits = FALSE)) {
    on.exit(if (exists(".Random.seed", envir = genv, inherits = FALSE)) {
      rm(".Random.seed", envir = genv)
    })
  }
  fas_cpp_with_labels(pts, alpha, as.double(seq_len(ncol(pts))), volume)
}

# Several alphas from one triangulation.
run_sweep <- function(plan) {
  pts <- plan$points
  res <- TarnwickGeometry::alpha_sweep(pts, plan$request$values$alpha,
                                       as.double(seq_len(ncol(pts))), plan$request$volume)
  lapply(res, label_corners, pts, plan$labels)
}

run_tiles_plan <- function(plan) {
  req <- plan$request
  tiled_alpha_hull(plan$source, plan$labels, req$values$alpha, req$volume, plan$choice,
                   req$filename, sight = plan$sight)
}

# The result of a single call, a sweep or tiles.
hull_result <- function(plan, out) {
  req <- plan$request
  n <- req$source$n
  points <- plan$keep %||% req$source$points
  alpha <- req$values$alpha
  if (plan$executor == "sweep") return(new_sweep(out, alpha, n, points))
  if (inherits(out, "alpha_hull_file")) return(out)
  if (plan$executor == "tiles" && is.null(req$source$file)) {
    out <- label_corners(out, points, if (req$labels$kind == "vector") req$labels$values)
  }
  hull <- new_hull(out, alpha, n, points)
  if (plan$output == "file") return(write_hull_file(hull, req$filename))
  hull
}

# The result of groups: the records in memory, or the file of their parts
# joined; the warnings and the "auto" message once for all groups.
groups_result <- function(plan, out) {
  req <- plan$request
  grp <- req$by
  ungrouped <- req$source$n - sum(as.double(grp$sizes))
  if (is.null(plan$alphas) && is.null(plan$value)) auto_message(out$alphas)
  warn_groups(out, grp$names, req$call)
  if (ungrouped <= .Machine$integer.max) ungrouped <- as.integer(ungrouped)
  if (plan$output == "memory") {
    return(new_groups(out$hulls, grp, ungrouped))
  }
  lines <- do.call(rbind, lapply(out$hulls, as.data.frame, stringsAsFactors = FALSE))
  TarnwickGeometry::join_group_parts(unique(lines$part), req$filename,
                                     group_comments(grp$values, grp$names))
  groups_file(req$filename, lines, grp, ungrouped, req$volume, out$alphas)
}
