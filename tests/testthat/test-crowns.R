# alpha_hull(by = , crown = ) and the groups' table for trees: each cut
# against the single call on the points kept, the volumes against the
# convex hull computed apart.

test_that("crown cuts each group before its hull, in memory and from files alike", {
  skip_if_not_installed("rlas")
  dir <- scratch_dir()
  plot <- las_plot(dir, k = 2, trees = 4)
  tab <- plot$table
  base <- tapply(tab$Z, tab$treeID, min) + 1.5
  cases <- list(
    height = list(crown = 6, keep = function(rows, id) tab$Z[rows] >= 6),
    named = list(crown = base[c("1", "3")], keep = function(rows, id) {
      if (id %in% c("1", "3")) tab$Z[rows] >= base[[id]] else rep(TRUE, length(rows))
    }),
    fun = list(crown = function(p) min(p[, "z"]) + 1.5,
               keep = function(rows, id) tab$Z[rows] >= base[[id]]),
    mask = list(crown = function(p) p[, "z"] > stats::median(p[, "z"]),
                keep = function(rows, id) tab$Z[rows] > stats::median(tab$Z[rows]))
  )
  for (name in names(cases)) {
    case <- cases[[name]]
    from_file <- alpha_hull(plot$files, radius = 1.2, volume = TRUE, by = "treeID", crown = case$crown)
    in_memory <- alpha_hull(tab, radius = 1.2, volume = TRUE, by = "treeID", crown = case$crown)
    for (id in names(from_file)) {
      rows <- which(tab$treeID == as.integer(id))
      rows <- rows[case$keep(rows, id)]
      one <- alpha_hull(plot$xyz[rows, ], radius = 1.2, volume = TRUE, labels = as.double(rows))
      expect_identical(from_file[[id]]$vertices, one$vertices, info = name)
      expect_identical(from_file[[id]]$vertex_labels, one$vertex_labels, info = name)
      expect_identical(in_memory[[id]]$vertices, one$vertices, info = name)
      expect_identical(in_memory[[id]]$n_points, length(rows), info = name)
    }
  }
  expect_error(alpha_hull(tab, radius = 1, by = "treeID", crown = function(p) stop("no base")),
               "no base", class = "tarnwick_error_group")
  expect_error(alpha_hull(tab, radius = 1, by = "treeID", crown = function(p) c(1, 2)),
               class = "tarnwick_error_group")
  expect_error(alpha_hull(tab, radius = 1, crown = 3), class = "tarnwick_error_unsupported")
  expect_error(alpha_hull(tab, radius = 1, by = "treeID", crown = "low"), class = "tarnwick_error_by")
  expect_error(alpha_hull(tab, radius = 1, by = "treeID", crown = c(1, 2)), class = "tarnwick_error_by")
})

test_that("the groups' table has the hull's volume and the trees' own IDs to merge on", {
  p <- forest_points(5)
  g <- alpha_hull(p, radius = 1.5, volume = TRUE, by = "treeID")
  s <- summary(g)
  expect_type(s$treeID, "integer")
  expect_identical(s$treeID, 1:5)
  expect_equal(s$volume + s$exterior, s$hull_volume)
  if (requireNamespace("geometry", quietly = TRUE)) {
    for (id in s$treeID) {
      xyz <- as.matrix(p[which(p$treeID == id), c("x", "y", "z")])
      expect_equal(s$hull_volume[s$treeID == id], geometry::convhulln(xyz, "FA")$vol,
                   tolerance = 1e-9)
    }
  }
  joined <- merge(attr(p, "trees"), s[c("treeID", "volume")], by = "treeID",
                  suffixes = c("", "_hull"))
  expect_identical(nrow(joined), 5L)
  # Other kinds of groups keep their type; a vector has the column `value`.
  for (by in list(letters[p$treeID], factor(p$treeID, levels = 5:1), p$treeID + 0.5)) {
    s <- summary(alpha_hull(p[c("x", "y", "z")], radius = 1.5, by = by))
    keys <- unique(by[!is.na(by)])
    expect_identical(class(s$value), class(by))
    expect_setequal(as.character(s$value), as.character(keys))
    expect_identical(as.character(s$value), s$group)
  }
  # The table of groups written to a file is the same table.
  f <- tempfile(fileext = ".ply")
  on.exit(unlink(f))
  gf <- alpha_hull(p, radius = 1.5, volume = TRUE, by = "treeID", filename = f)
  expect_equal(summary(gf), summary(g), ignore_attr = TRUE)
  expect_identical(summary(g[c("2", "4")])$treeID, c(2L, 4L))
  no_volume <- summary(alpha_hull(p, radius = 1.5, by = "treeID"))
  expect_true(all(is.na(no_volume$hull_volume)))
})
