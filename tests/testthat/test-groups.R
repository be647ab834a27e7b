# alpha_hull(..., by = ): each group's hull is the single call on that
# group's rows, identical() to it, and the set is named and ordered as
# split() orders the groups.

# Small objects: a ball, a cube, a box and a flat patch, with a few points
# in no group.
group_cloud <- function() {
  set.seed(31)
  cube <- as.matrix(expand.grid(x = 0:2, y = 0:2, z = 0:2)) / 2
  box <- cbind(x = runif(60, 4, 6), y = runif(60, 0, 1), z = runif(60, 0, 3))
  flat <- cbind(x = runif(20, 8, 9), y = runif(20, 8, 9), z = 1)
  ball <- ball_cloud(120, seed = 5) + 10
  loose <- cbind(x = runif(5, -5, 15), y = -3, z = runif(5))
  lone <- c(20, 20, 20)
  p <- rbind(ball, cube, box, flat, loose, lone)
  colnames(p) <- c("x", "y", "z")
  df <- as.data.frame(p)
  df$tree <- c(rep(3L, 120), rep(1L, 27), rep(10L, 60), rep(2L, 20), rep(NA, 5), 7L)
  df
}

# The single call on the rows of each group, for `args` as given to the
# grouped call (labels, when given, cut to the rows).
expect_single_calls <- function(h, points, group, args, info) {
  want <- names(split(seq_along(group), group, drop = TRUE))
  expect_s3_class(h, "alpha_hull_groups")
  expect_identical(names(h), want, info = info)
  for (g in want) {
    rows <- which(as.character(group) == g)
    one_args <- args
    one_args$labels <- if (is.null(args$labels)) as.double(rows) else args$labels[rows]
    one <- suppressMessages(suppressWarnings(
      do.call(alpha_hull, c(list(points[rows, , drop = FALSE]), one_args))))
    expect_identical(h[[g]], one, info = sprintf("%s, group %s", info, g))
  }
}

test_that("each group is the single call on its rows, whatever `by` is", {
  df <- group_cloud()
  n <- nrow(df)
  xyz <- as.matrix(df[, 1:3])
  set.seed(2)
  own_labels <- sample(n) + 0.25
  factor_unused <- factor(df$tree, levels = c(10, 99, 3, 1, 2, 7, 50))
  cases <- list(
    column_name = list(points = df, by = "tree", group = df$tree, args = list(radius = 0.8)),
    vector = list(points = xyz, by = df$tree, group = df$tree,
                  args = list(radius = 0.8, volume = TRUE)),
    character = list(points = xyz, by = ifelse(is.na(df$tree), NA, paste0("t", df$tree)),
                     group = ifelse(is.na(df$tree), NA, paste0("t", df$tree)),
                     args = list(alpha = 0.5)),
    numeric = list(points = df, by = df$tree / 4, group = df$tree / 4,
                   args = list(radius = 1, volume = TRUE)),
    factor_unused_levels = list(points = xyz, by = factor_unused, group = factor_unused,
                                args = list(radius = 0.8)),
    matrix_column = list(points = cbind(xyz, tree = df$tree), by = "tree", group = df$tree,
                         args = list(radius = 0.8)),
    labels_given = list(points = df, by = "tree", group = df$tree,
                        args = list(radius = 0.8, labels = own_labels, volume = TRUE)),
    auto = list(points = df[df$tree %in% c(1, 3, 10), ], by = "tree",
                group = df$tree[df$tree %in% c(1, 3, 10)], args = list(radius = "auto"))
  )
  for (nm in names(cases)) {
    cs <- cases[[nm]]
    h <- suppressMessages(suppressWarnings(
      do.call(alpha_hull, c(list(cs$points), cs$args, list(by = cs$by)))))
    pts <- cs$points[, 1:3]
    expect_single_calls(h, pts, cs$group, cs$args, nm)
  }
})

test_that("a column of an sf or LAS object names the groups", {
  df <- group_cloud()
  keep <- df$tree %in% c(1, 3)
  setClass("TarnwickGroupsLAS", representation(data = "data.frame"), where = environment())
  las <- new("TarnwickGroupsLAS", data = df[keep, c(4, 1:3)])
  h <- alpha_hull(las, radius = 0.8, by = "tree")
  expect_single_calls(h, df[keep, 1:3], df$tree[keep], list(radius = 0.8), "LAS")
  expect_identical(alpha_hull(list(data = df[keep, ]), radius = 0.8, by = "tree"), h)
  skip_if_not_installed("sf")
  s <- sf::st_as_sf(df[keep, ], coords = c("x", "y", "z"))
  expect_identical(alpha_hull(s, radius = 0.8, by = "tree"), h)
})

test_that("groups without a boundary are empty, with one warning that names them", {
  df <- group_cloud()
  got <- with_warnings(h <- alpha_hull(df, radius = 0.8, by = "tree"))
  expect_length(got$warnings, 1L)
  expect_match(got$warnings, "^2 of 5 groups have no boundary triangles.*: `2`, `7`\\.$")
  expect_identical(vapply(h, function(g) ncol(g$vertices), 0L) == 0L,
                   c(`1` = FALSE, `2` = TRUE, `3` = FALSE, `7` = TRUE, `10` = FALSE))
  expect_identical(h[["7"]]$n_points, 1L)
  expect_identical(attr(h, "ungrouped"), 5L)
  # The call, as typed, is the warning's.
  w <- tryCatch(alpha_hull(df, radius = 0.8, by = "tree"), warning = identity)
  expect_identical(deparse(conditionCall(w)), "alpha_hull(df, radius = 0.8, by = \"tree\")")
  # "auto": a group that spans no volume has no closed alpha; its empty
  # hull is the one at alpha 0.
  expect_message(
    expect_warning(a <- alpha_hull(df, radius = "auto", by = "tree"), "2 of 5 groups"),
    "each group's own radius, .* from .* to .*; 2 groups span no volume \\(alpha 0\\)")
  expect_identical(vapply(a, `[[`, 0, "alpha") == 0,
                   c(`1` = FALSE, `2` = TRUE, `3` = FALSE, `7` = TRUE, `10` = FALSE))
  rows <- which(df$tree == 2)
  expect_identical(a[["2"]], suppressWarnings(alpha_hull(df[rows, 1:3], alpha = 0,
                                                          labels = as.double(rows))))
  expect_identical(ncol(a[["2"]]$vertices), 0L)
  # One message for all groups, not one per group.
  msgs <- character()
  withCallingHandlers(suppressWarnings(alpha_hull(df, radius = "auto", by = "tree")),
                      message = function(m) {
                        msgs <<- c(msgs, conditionMessage(m))
                        invokeRestart("muffleMessage")
                      })
  expect_length(msgs, 1L)
})

test_that("corners labelled by another point warn once, with the single calls' counts summed", {
  cube <- as.matrix(expand.grid(x = 0:1, y = 0:1, z = 0:1))
  # Points 1e-10 from others share their labels (the map's tolerance is 1e-9).
  one <- rbind(cube, cube[1:3, ] + 1e-10)
  two <- rbind(cube, cube[5:6, ] + 1e-10) + 5
  p <- rbind(one, two)
  group <- rep(1:2, c(nrow(one), nrow(two)))
  count <- function(w) as.numeric(gsub(",", "", regmatches(w, gregexpr("[0-9,]+", w))[[1]][1:2]))
  singles <- lapply(1:2, function(g) {
    rows <- which(group == g)
    with_warnings(alpha_hull(p[rows, ], alpha = 1, labels = as.double(rows)))
  })
  got <- with_warnings(h <- alpha_hull(p, alpha = 1, by = group))
  expect_length(got$warnings, 1L)
  expect_identical(count(got$warnings), count(singles[[1]]$warnings) + count(singles[[2]]$warnings))
  expect_identical(list(h[["1"]], h[["2"]]), lapply(singles, `[[`, "value"))
  w <- tryCatch(alpha_hull(p, alpha = 1, by = group), warning = identity)
  expect_s3_class(w, "tarnwick_warning_labels")
})

test_that("a group too large for one call is tiled as alpha_hull() tiles it", {
  skip_if_not_installed("future")
  skip_if_not_installed("future.apply")
  old <- future::plan(future::sequential)
  on.exit(future::plan(old))
  df <- group_cloud()
  big <- data.frame(torus_points(3000, seed = 2) * 4 + 20, tree = 5L)
  both <- rbind(df[df$tree %in% c(3, 10), ], big)
  h <- alpha_hull(both, radius = 0.5, volume = TRUE, by = "tree", tiles = 3)
  expect_single_calls(h, both[, 1:3], both$tree, list(radius = 0.5, volume = TRUE, tiles = 3),
                      "tiles")
  # The tiles give the single call's triangles, in another order.
  rows <- which(both$tree == 5)
  one <- alpha_hull(both[rows, 1:3], radius = 0.5, labels = as.double(rows))
  expect_false(identical(h[["5"]]$vertices, one$vertices))
  expect_true(same_surface(h[["5"]], one))
  # "auto" tiles only groups of 200,000 points or more: these go in batches.
  expect_identical(alpha_hull(both, radius = 0.5, volume = TRUE, by = "tree", tiles = "auto"),
                   alpha_hull(both, radius = 0.5, volume = TRUE, by = "tree"))
})

test_that("batches on two workers give what one session gives", {
  skip_if_not_installed("future")
  skip_if_not_installed("future.apply")
  skip_on_cran()
  df <- group_cloud()
  many <- do.call(rbind, lapply(1:12, function(k) {
    d <- df[df$tree %in% c(1, 3, 10), ]
    d$x <- d$x + 20 * k
    d$tree <- d$tree + 100L * k
    d
  }))
  old <- future::plan(future::sequential)
  on.exit(future::plan(old))
  # The plan's workers, not this process's threads.
  old_opt <- options(tarnwick.local_threads = FALSE)
  on.exit(options(old_opt), add = TRUE)
  # One batch in this session; two workers get a batch each.
  one <- alpha_hull(many, radius = 0.8, volume = TRUE, by = "tree")
  expect_length(one, 36L)
  future::plan(future::multisession, workers = 2)
  expect_identical(alpha_hull(many, radius = 0.8, volume = TRUE, by = "tree"), one)
  auto <- suppressMessages(alpha_hull(many, radius = "auto", by = "tree"))
  future::plan(future::sequential)
  expect_identical(auto, suppressMessages(alpha_hull(many, radius = "auto", by = "tree")))
})

test_that("progress comes through progressr, adding up to the groups", {
  skip_if_not_installed("progressr")
  skip_if_not_installed("future")
  df <- group_cloud()
  old <- options(progressr.enable = TRUE, tarnwick.local_threads = NULL)
  on.exit(options(old))
  progress_of <- function() {
    got <- list()
    withCallingHandlers(
      suppressWarnings(alpha_hull(df, radius = 0.8, by = "tree")),
      progression = function(p) got[[length(got) + 1L]] <<- p)
    type <- vapply(got, `[[`, "", "type")
    list(steps = got[[which(type == "initiate")]]$steps,
         done = sum(vapply(got[type == "update"], `[[`, 0, "amount")))
  }
  plan <- future::plan(future::sequential)
  on.exit(future::plan(plan), add = TRUE)
  # On this process's threads, and in batches of the plan.
  expect_identical(progress_of(), list(steps = 5L, done = 5))
  options(tarnwick.local_threads = FALSE)
  expect_identical(progress_of(), list(steps = 5L, done = 5))
  skip_on_cran()
  future::plan(future::multisession, workers = 2)
  expect_identical(progress_of(), list(steps = 5L, done = 5))
})

test_that("batches split the groups into runs of about equal points", {
  b <- Tarnwick:::group_batches(rep(400L, 4000), workers = 15)
  expect_length(b, 15L)
  expect_identical(unlist(b), 1:4000)
  expect_lte(diff(range(lengths(b))), 1L)
  # One worker: batches of at most 250,000 points, about equal.
  b <- Tarnwick:::group_batches(rep(400L, 4000), workers = 1)
  expect_length(b, 7L)
  expect_true(all(lengths(b) * 400 <= 2.5e5))
  # A group larger than a batch is a batch of its own; no batch is empty.
  b <- Tarnwick:::group_batches(c(10L, 1e6L, 10L, 10L), workers = 4)
  expect_identical(unlist(b), 1:4)
  expect_true(all(lengths(b) > 0L))
  expect_identical(Tarnwick:::group_batches(5L, workers = 15), list(1L))
})

test_that("the summary is one line per group, as each group's own summary says", {
  df <- group_cloud()
  h <- suppressWarnings(alpha_hull(df, radius = 0.8, volume = TRUE, by = "tree"))
  s <- summary(h)
  expect_s3_class(s, "summary.alpha_hull_groups")
  expect_identical(names(s), c("group", "points", "triangles", "area", "volume", "exterior",
                               "hull_volume", "closed", "pieces", "alpha", "radius", "tree"))
  expect_identical(s$group, names(h))
  for (g in seq_along(h)) {
    one <- summary(h[[g]])
    expect_identical(s$points[g], h[[g]]$n_points)
    expect_identical(s$triangles[g], one$triangles)
    expect_identical(s$area[g], one$area)
    expect_identical(s$volume[g], if (is.null(one$volume)) NA_real_ else one$volume[["interior"]])
    expect_identical(s$closed[g], one$closed && one$oriented)
    expect_identical(s$pieces[g], one$components)
  }
  # The cube of 27 lattice points at this radius is the unit cube's surface:
  # area 6 (of a 1 x 1 x 1 cube), volume 1.
  expect_equal(s$area[s$group == "1"], 6)
  expect_equal(s$volume[s$group == "1"], 1)
  expect_identical(s$alpha, rep(0.8^2, 5))
  expect_true(is.na(s$volume[s$group == "2"]))
  expect_true(all(is.na(summary(suppressWarnings(alpha_hull(df, radius = 0.8, by = "tree")))$volume)))
  out <- capture.output(print(s))
  expect_match(out[1], "group points triangles")
  expect_output(print(h), "<alpha_hull_groups> 5 groups of 228 points \\(5 more in no group\\): .* triangles, 2 groups empty")
  # `[` keeps the class: a smaller set of groups.
  sub <- h[c("3", "10")]
  expect_s3_class(sub, "alpha_hull_groups")
  expect_identical(summary(sub)$group, c("3", "10"))
  expect_error(h["nope"], class = "tarnwick_error_argument")
})

test_that("meshes, one PLY file with the group of each vertex, and a plot in colours", {
  df <- group_cloud()
  h <- suppressWarnings(alpha_hull(df, radius = 0.8, by = "tree"))
  meshes <- as.mesh3d(h)
  expect_identical(names(meshes), names(h))
  expect_identical(meshes[["3"]], as.mesh3d(h[["3"]]))
  f <- write_ply(h, tempfile(fileext = ".ply"))
  back <- read_ply(f)
  # The group property holds each group's own value (the tree numbers).
  group <- back$vertex_properties$group
  expect_setequal(unique(group), as.numeric(names(h))[vapply(meshes, function(m) ncol(m$vb), 0L) > 0])
  expect_identical(back$labels, unlist(lapply(meshes, `[[`, "labels"), use.names = FALSE))
  expect_identical(tabulate(match(group, as.numeric(names(h))), length(h)),
                   unname(vapply(meshes, function(m) ncol(m$vb), 0L)))
  # Each triangle's corners are vertices of one group, the group's own.
  expect_true(all(group[back$it[1, ]] == group[back$it[2, ]] &
                    group[back$it[1, ]] == group[back$it[3, ]]))
  expect_identical(ncol(back$it), sum(vapply(meshes, function(m) ncol(m$it), 0L)))
  header <- readLines(f, n = 12, warn = FALSE)
  expect_true(all(sprintf("comment group %s %s", names(h), names(h)) %in% header))
  # Groups that are not numbers are stored by position, their names beside.
  named <- suppressWarnings(alpha_hull(df, radius = 0.8, by = paste0("t", df$tree)))
  back <- read_ply(write_ply(named, tempfile(fileext = ".ply")))
  expect_true(all(back$vertex_properties$group %in% seq_along(named)))
  expect_true(all(sprintf("comment group %d %s", seq_along(named), names(named)) %in%
                    readLines(f <- write_ply(named, tempfile(fileext = ".ply")), n = 12, warn = FALSE)))
  # Each group in its colour: pure red and pure blue, shaded, both drawn.
  pdf_file <- tempfile(fileext = ".pdf")
  grDevices::pdf(pdf_file, compress = FALSE)
  plot(h[c("1", "3")], col = c("red", "blue"))
  grDevices::dev.off()
  fills <- grep(" scn$", readLines(pdf_file, warn = FALSE), value = TRUE)
  rgb <- do.call(rbind, lapply(strsplit(fills, " "), function(v) as.numeric(v[1:3])))
  expect_true(any(rgb[, 1] > 0 & rgb[, 2] == 0 & rgb[, 3] == 0))
  expect_true(any(rgb[, 1] == 0 & rgb[, 2] == 0 & rgb[, 3] > 0))
})

test_that("`by` arguments are checked, with messages that say what to do", {
  df <- group_cloud()
  xyz <- as.matrix(df[, 1:3])
  cases <- list(
    list(list(df, radius = 1, by = df$tree[-1]), "one value per point \\(233\\), not 232"),
    list(list(df, radius = 1, by = "treeID"),
         "\"treeID\" is not a column of `points`, whose columns are `x`, `y`, `z`, `tree`"),
    list(list(unname(xyz), radius = 1, by = "tree"), "`points` has no named columns"),
    list(list(df, radius = c(0.5, 1), by = "tree"), "one radius for all groups .*not 2"),
    list(list(df, alpha = c(0.5, 1), by = "tree"), "one alpha for all groups"),
    list(list(df, alpha = 1, radius = "auto", by = "tree"), "only one of `alpha` and `radius`"),
    list(list(df, radius = 1, by = df["tree"]), "df\\$id, or by = \"id\""),
    list(list(df, radius = 1, by = list(df$tree)), "`by` must be a vector"),
    list(list(df, radius = 1, by = rep(NA, 233)), "puts no point in a group: every value is NA"),
    list(list(df, radius = 1, by = "tree", labels = 1:3), "one value per point \\(233\\)"),
    list(list(df, radius = 1, by = "tree", tiles = 0), "`tiles` must be NULL")
  )
  for (case in cases) {
    err <- expect_error(do.call(alpha_hull, case[[1]]), case[[2]],
                        class = "tarnwick_error_argument")
    expect_null(conditionCall(err))
  }
})

# The groups' labelled triangles as keys, per group: from hulls in memory,
# or from a PLY file of groups (its `group` property, its `label`s).
group_keys <- function(h) {
  lapply(unclass(h), function(g) sort(triangle_keys(rbind(g$vertices, g$vertex_labels))))
}
file_group_keys <- function(path) {
  m <- read_ply(path)
  group <- m$vertex_properties$group
  tri_group <- group[m$it[1, ]]
  keys <- lapply(split(seq_len(ncol(m$it)), tri_group), function(t) {
    corner <- as.vector(m$it[, t, drop = FALSE])
    sort(triangle_keys(rbind(m$vb[1:3, corner, drop = FALSE], m$labels[corner])))
  })
  list(keys = keys, group = group, mesh = m)
}

test_that("by = from a point file and to a PLY file gives the groups in memory", {
  df <- group_cloud()
  dir <- scratch_dir()
  set.seed(4)
  ids <- sample(1e5, nrow(df))
  # No group is NaN in a file (as NA is in memory).
  f <- file.path(dir, "trees.csv")
  writeLines(c("x,y,z,tree,id", sprintf("%.17g,%.17g,%.17g,%s,%d", df$x, df$y, df$z,
                                         ifelse(is.na(df$tree), "NaN", df$tree), ids)), f)
  mem <- suppressWarnings(alpha_hull(df, radius = 0.8, volume = TRUE, by = "tree"))
  with_points <- function(h) {
    for (g in names(h)) h[[g]]$points <- mem[[g]]$points
    h
  }
  # From the file, in memory: the same hulls, without the points.
  from_file <- suppressWarnings(alpha_hull(f, radius = 0.8, volume = TRUE, by = "tree"))
  expect_s3_class(from_file, "alpha_hull_groups")
  expect_null(from_file[["3"]]$points)
  expect_identical(unclass(with_points(from_file)), unclass(mem))
  expect_identical(with_points(suppressWarnings(
    alpha_hull(f, radius = 0.8, volume = TRUE, by = df$tree)))[["10"]], mem[["10"]])
  # To a file, from the file and from memory: the labelled triangles of
  # each group, under its own value.
  for (case in list(list(f, "tree", "file to file"), list(df, "tree", "memory to file"))) {
    out <- file.path(dir, "groups.ply")
    res <- suppressWarnings(alpha_hull(case[[1]], radius = 0.8, volume = TRUE, by = case[[2]],
                                       filename = out))
    expect_s3_class(res, "alpha_hull_groups_file")
    back <- file_group_keys(out)
    full <- names(mem)[vapply(mem, function(g) ncol(g$vertices) > 0L, NA)]
    expect_identical(names(back$keys), full, label = case[[3]])
    expect_identical(back$keys, group_keys(mem)[full], label = case[[3]])
    s <- summary(res)
    expect_identical(s$group, names(mem))
    expect_equal(s[c("points", "triangles", "area", "volume", "closed", "pieces")],
                 summary(mem)[c("points", "triangles", "area", "volume", "closed", "pieces")],
                 ignore_attr = TRUE, tolerance = 1e-12)
    expect_identical(read_ply(out)$vertex_properties$group, read_ply(write_ply(mem, tempfile(fileext = ".ply")))$vertex_properties$group)
  }
  # Labels from a column of the file; one radius per group, by name or
  # from each group's points.
  expect_identical(group_keys(suppressWarnings(alpha_hull(f, radius = 0.8, labels = "id", by = "tree"))),
                   group_keys(suppressWarnings(alpha_hull(df, radius = 0.8, labels = ids, by = "tree"))))
  radii <- c(`1` = 0.6, `2` = 1, `3` = 0.9, `7` = 1, `10` = 1.2)
  named <- suppressWarnings(alpha_hull(f, radius = radii, by = "tree"))
  expect_identical(vapply(named, `[[`, 0, "alpha"), radii^2)
  rows <- which(df$tree == 10)
  expect_identical(group_keys(named)[["10"]],
                   group_keys(list(alpha_hull(df[rows, 1:3], radius = 1.2, labels = as.double(rows))))[[1]])
  by_size <- function(p) if (nrow(p) > 50) 1.2 else 0.6
  fun <- suppressWarnings(alpha_hull(f, radius = by_size, by = "tree"))
  expect_identical(vapply(fun, `[[`, 0, "alpha"),
                   c(`1` = 0.36, `2` = 0.36, `3` = 1.44, `7` = 0.36, `10` = 1.44))
  expect_identical(unclass(with_points(fun)),
                   unclass(suppressWarnings(alpha_hull(df, radius = by_size, by = "tree"))))
  err <- expect_error(alpha_hull(df, radius = function(p) stop("no radius"), by = "tree"),
                      class = "tarnwick_error_group")
  expect_match(conditionMessage(err), "group \"1\" failed: the function given as `radius` failed on its points: no radius")
  err <- expect_error(alpha_hull(df, radius = function(p) "big", by = "tree"),
                      class = "tarnwick_error_group")
  expect_match(conditionMessage(err), "gave no usable value: `radius` must be a single number")
})

test_that("by = from a point file to a PLY file on two workers writes what one session writes", {
  skip_if_not_installed("future")
  skip_on_cran()
  df <- group_cloud()
  dir <- scratch_dir()
  many <- do.call(rbind, lapply(1:6, function(k) {
    d <- df[df$tree %in% c(1, 3, 10), ]
    d$x <- d$x + 20 * k
    d$tree <- d$tree + 100L * k
    d
  }))
  f <- file.path(dir, "trees.xyz")
  writeLines(c("x y z tree", sprintf("%.17g %.17g %.17g %d", many$x, many$y, many$z, many$tree)), f)
  old <- future::plan(future::sequential)
  on.exit(future::plan(old), add = TRUE)
  one <- alpha_hull(f, radius = 0.8, by = "tree", filename = file.path(dir, "one.ply"))
  future::plan(future::multisession, workers = 2)
  two <- alpha_hull(f, radius = 0.8, by = "tree", filename = file.path(dir, "two.ply"))
  expect_identical(unname(tools::md5sum(two$path)), unname(tools::md5sum(one$path)))
  expect_identical(summary(two), summary(one))
  mem <- alpha_hull(f, radius = 0.8, by = "tree")
  # A cluster plan (two processes here) writes the same file.
  future::plan(future::cluster, workers = 2)
  three <- alpha_hull(f, radius = 0.8, by = "tree", filename = file.path(dir, "three.ply"))
  expect_identical(unname(tools::md5sum(three$path)), unname(tools::md5sum(one$path)))
  future::plan(future::sequential)
  expect_identical(mem, alpha_hull(f, radius = 0.8, by = "tree"))
  # Nothing is left beside the output: no store, no parts.
  expect_setequal(list.files(dir, all.files = TRUE, no.. = TRUE),
                  c("trees.xyz", "one.ply", "two.ply", "three.ply"))
})

test_that("groups on this process's threads are the plan's batches, identical()", {
  skip_if_not_installed("future")
  old <- future::plan(future::sequential)
  on.exit(future::plan(old))
  df <- group_cloud()
  many <- do.call(rbind, lapply(1:12, function(k) {
    d <- df
    d$x <- d$x + 25 * k
    d$tree <- d$tree + 100L * k
    d
  }))
  set.seed(9)
  labels <- sample(nrow(many)) + 0.5
  chr <- ifelse(is.na(many$tree), NA, paste0("t", many$tree))
  cases <- list(
    ids = list(by = "tree", radius = 0.8, volume = TRUE),
    labels = list(by = "tree", radius = 0.8, labels = labels),
    character = list(by = chr, alpha = 0.5, volume = TRUE),
    factor = list(by = factor(many$tree, levels = rev(sort(unique(many$tree)))), radius = 1),
    auto = list(by = "tree", radius = "auto", volume = TRUE)
  )
  run <- function(args, threads) {
    o <- options(tarnwick.local_threads = threads)
    on.exit(options(o))
    with_warnings(suppressMessages(do.call(alpha_hull, c(list(many), args))))
  }
  for (nm in names(cases)) {
    expect_identical(run(cases[[nm]], NULL), run(cases[[nm]], FALSE), label = nm)
  }
  # A group large enough to be tiled, among the others.
  big <- data.frame(torus_points(3000, seed = 2) * 4 + 20, tree = 5L)
  both <- rbind(df[df$tree %in% c(3, 10), ], big)
  args <- list(by = "tree", radius = 0.5, volume = TRUE, tiles = 3)
  o <- options(tarnwick.local_threads = NULL)
  a <- with_warnings(do.call(alpha_hull, c(list(both), args)))
  options(tarnwick.local_threads = FALSE)
  b <- with_warnings(do.call(alpha_hull, c(list(both), args)))
  options(o)
  expect_identical(a, b)
})

test_that("a group that fails is named as the batches name it", {
  err <- tryCatch(Tarnwick:::group_failure(simpleError("group 2: no memory."), c("a", "b", "c")),
                  error = identity)
  expect_s3_class(err, "tarnwick_error_group")
  expect_identical(conditionMessage(err), "group \"b\" failed: no memory.")
  expect_identical(err$group, "b")
  err <- tryCatch(Tarnwick:::group_failure(simpleError("no group here"), "a"), error = identity)
  expect_s3_class(err, "tarnwick_error_group")
  expect_identical(err$group, NA_character_)
})

test_that("Ctrl-C during groups on threads: R gets control back, the next call is the same", {
  df <- group_cloud()
  want <- suppressWarnings(alpha_hull(df, radius = 0.8, by = "tree"))
  o <- options(TarnwickGeometry.interrupt_hook = c(1L, 0L))
  got <- tryCatch(alpha_hull(df, radius = 0.8, by = "tree"), interrupt = function(i) "interrupted")
  options(o)
  expect_identical(got, "interrupted")
  expect_identical(TarnwickGeometry:::threads_running(), 0L)
  expect_identical(suppressWarnings(alpha_hull(df, radius = 0.8, by = "tree")), want)
})
