# The wrap against independent facts: closed, manifold and facing out over
# a table of inputs (checked by the mesh bookkeeping, a walk around every
# vertex and the signed volume of each piece), every input point inside
# it, its volume between exact solids, each vertex's label and distance by
# brute force; its methods, inputs and refusals; Ctrl-C between stages.

# n points spread evenly over the unit sphere (a Fibonacci lattice).
sphere_points <- function(n, centre = c(0, 0, 0)) {
  i <- seq_len(n) - 0.5
  z <- 1 - 2 * i / n
  r <- sqrt(1 - z^2)
  phi <- pi * (1 + sqrt(5)) * i
  sweep(cbind(x = r * cos(phi), y = r * sin(phi), z = z), 2, centre, `+`)
}

# The signed volume each piece of a wrap encloses (triangles joined through
# edges), measured from the piece's first vertex.
piece_volumes_of <- function(w) {
  xyz <- w$vb[1:3, ]
  comp <- mesh_check(w)$component
  vapply(sort(unique(comp)), function(k) {
    it <- w$it[, comp == k, drop = FALSE]
    o <- xyz[, it[1, 1]]
    a <- xyz[, it[1, ]] - o; b <- xyz[, it[2, ]] - o; c <- xyz[, it[3, ]] - o
    sum(a[1, ] * (b[2, ] * c[3, ] - b[3, ] * c[2, ]) - a[2, ] * (b[1, ] * c[3, ] - b[3, ] * c[1, ]) +
          a[3, ] * (b[1, ] * c[2, ] - b[2, ] * c[1, ])) / 6
  }, 0)
}

wrap_cases <- function() {
  holed <- sphere_points(2000)
  list(
    sphere = list(points = sphere_points(1500), pieces = 1L),
    torus = list(points = torus_points(2000), pieces = 1L),
    # A hole of radius 0.24 at the top, narrower than the ball: closed over.
    scan_with_hole = list(points = holed[holed[, 3] < 0.97, ], radius = 0.35, pieces = 1L,
                          inside = rbind(c(0, 0, 0), c(0, 0, 0.9))),
    two_objects = list(points = rbind(sphere_points(600), sphere_points(600, c(5, 0, 0))),
                       pieces = 2L, inside = rbind(c(0, 0, 0), c(5, 0, 0)),
                       outside = rbind(c(2.5, 0, 0))),
    flat = list(points = as.matrix(expand.grid(x = 0:19 / 19, y = 0:19 / 19, z = 0)),
                radius = 0.2, pieces = 1L),
    # A ball larger than the faces' circles does not get in between.
    four_points = list(points = t(unit_tet()), radius = 1, pieces = 1L),
    one_point = list(points = rbind(c(1, 2, 3)), radius = 1, offset = 0.1, pieces = 1L))
}

test_that("closed, manifold and facing out, holding every input point, over a table of inputs", {
  for (name in names(wrap_cases())) {
    case <- wrap_cases()[[name]]
    args <- c(list(case$points), case[intersect(names(case), c("radius", "offset"))])
    got <- with_warnings(do.call(alpha_wrap, args))
    expect_length(got$warnings, 0L)
    w <- got$value
    s <- summary(w)
    expect_true(s$closed && s$oriented && s$manifold, label = name)
    expect_identical(s$components, case$pieces, label = name)
    expect_true(all(piece_volumes_of(w) > 0), label = name)
    expect_equal(s$volume, sum(piece_volumes_of(w)), label = name)
    expect_true(all(inside(w, case$points)), label = name)
    if (!is.null(case$inside)) expect_true(all(inside(w, case$inside)), label = name)
    if (!is.null(case$outside)) expect_false(any(inside(w, case$outside)), label = name)
    # Vertices are new points, on the offset surface (CGAL: to 1%).
    expect_lt(max(abs(w$distance / w$offset - 1)), 0.01, label = name)
    expect_false(any(duplicated(rbind(t(w$vb[1:3, ]), case$points))[-seq_len(ncol(w$vb))]),
                 label = name)
  }
})

test_that("a ball that gets in between the points leaves a shell, and the wrap says so", {
  b <- blob_points(3000)
  w <- alpha_wrap(b)
  expect_gt(summary(w)$volume, 0.9 * attr(b, "volume"))
  expect_warning(small <- alpha_wrap(b, radius = w$radius / 4), "thin shell.*larger radius",
                 class = "tarnwick_warning_wrap")
  s <- summary(small)
  expect_true(s$closed && s$manifold)
  expect_lt(s$volume, 0.1 * attr(b, "volume"))
  expect_false(inside(small, attr(b, "probes")["centre", ]))
})

test_that("a wrap's volume lies between exact solids: a sphere's and a cube's and their offset bodies", {
  o <- 0.01
  p <- sphere_points(4000)
  v <- summary(alpha_wrap(p, radius = 0.25, offset = o))$volume
  # Its vertices are within 1 + o of the centre, and it holds the points'
  # convex hull (the ball does not fit between them).
  expect_lt(v, 4 / 3 * pi * (1 + o)^3)
  if (requireNamespace("geometry", quietly = TRUE)) {
    expect_gt(v, geometry::convhulln(p, "FA")$vol)
  } else {
    expect_gt(v, 0.99 * 4 / 3 * pi)
  }
  # Points on the faces of the unit cube: between the cube and the body of
  # points within o of it (Steiner's formula).
  g <- seq(0, 1, by = 0.05)
  faces <- unique(rbind(as.matrix(expand.grid(g, g, c(0, 1))), as.matrix(expand.grid(g, c(0, 1), g)),
                        as.matrix(expand.grid(c(0, 1), g, g))))
  v <- summary(alpha_wrap(faces, radius = 0.2, offset = o))$volume
  expect_gt(v, 1)
  expect_lt(v, 1 + 6 * o + 3 * pi * o^2 + 4 / 3 * pi * o^3)
})

test_that("each vertex carries the label of its nearest input point, and the distance to it", {
  set.seed(9)
  p <- matrix(rnorm(3 * 400), ncol = 3)
  lab <- 1000 + seq_len(nrow(p)) * 0.5
  w <- alpha_wrap(p, radius = 1, labels = lab)
  xyz <- t(w$vb[1:3, ])
  d2 <- apply(xyz, 1, function(v) colSums((t(p) - v)^2))
  expect_identical(w$labels, lab[apply(d2, 2, which.min)])
  expect_equal(w$distance, sqrt(apply(d2, 2, min)), tolerance = 1e-12)
  # Labels may be NA; the default is the row.
  expect_identical(alpha_wrap(p, radius = 1)$labels, (w$labels - 1000) * 2)
})

test_that("the same wrap wherever the cloud sits and whatever its units", {
  # On a grid of 2^-20: moved by whole numbers and scaled by a power of two
  # the cloud is exactly the same shape, and so is the wrap.
  p <- round(torus_points(1500) * 2^20) / 2^20
  far <- sweep(p * 2^10, 2, c(2^30, -2^31, 2^12), `+`)
  w <- alpha_wrap(p, radius = 0.2)
  wf <- alpha_wrap(far, radius = 0.2 * 2^10)
  expect_identical(wf$it, w$it)
  expect_identical(wf$labels, w$labels)
  expect_identical(wf$distance, w$distance * 2^10)
  expect_equal(wf$vb[1:3, ], (w$vb[1:3, ] * 2^10) + c(2^30, -2^31, 2^12), tolerance = 1e-14)
  expect_equal(summary(wf)$volume, summary(w)$volume * 2^30, tolerance = 1e-9)
  # The default radius scales alike.
  expect_identical(alpha_wrap(far)$radius, alpha_wrap(p)$radius * 2^10)
})

test_that("print, summary, as.mesh3d, the writers, plot and inside take a wrap", {
  w <- alpha_wrap(torus_points(1500), radius = 0.2)
  expect_output(print(w), "<alpha_wrap> [0-9,]+ triangles, [0-9,]+ vertices around 1,500 points; radius 0.2")
  expect_output(print(summary(w)), "manifold +yes")
  m <- as.mesh3d(w)
  expect_identical(class(m), c("mesh3d", "shape3d"))
  expect_identical(m$it, w$it)
  expect_identical(m$labels, w$labels)
  dir <- tempfile()
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  back <- read_ply(write_ply(w, file.path(dir, "w.ply")))
  expect_equal(back$vb, w$vb, ignore_attr = TRUE)
  expect_identical(back$it, w$it)
  expect_identical(back$labels, w$labels)
  expect_identical(file.size(write_stl(w, file.path(dir, "w.stl"))), 84 + 50 * ncol(w$it))
  obj <- readLines(write_obj(w, file.path(dir, "w.obj")))
  expect_identical(c(sum(startsWith(obj, "v ")), sum(startsWith(obj, "f "))), c(ncol(w$vb), ncol(w$it)))
  expect_equal(surface_area(w), summary(w)$area)
  grDevices::png(file.path(dir, "w.png"))
  expect_identical(plot(w, theta = 20, phi = 30, main = "wrap"), w)
  grDevices::dev.off()
  expect_true(file.size(file.path(dir, "w.png")) > 0)
  expect_identical(inside(w, c(1, 0, 0)), TRUE)
  expect_identical(inside(w, rbind(c(0, 0, 0), c(NA, 0, 0), c(3, 0, 0))), c(FALSE, NA, FALSE))
  expect_error(inside(w), "`query` is missing", class = "tarnwick_error_argument")
})

test_that("points from a file, with their labels", {
  p <- torus_points(800)
  f <- tempfile(fileext = ".csv")
  on.exit(unlink(f))
  writeLines(c("x,y,z,id", sprintf("%.17g,%.17g,%.17g,%d", p[, 1], p[, 2], p[, 3],
                                   7L * seq_len(nrow(p)))), f)
  w <- alpha_wrap(p, radius = 0.25)
  from_file <- alpha_wrap(f, radius = 0.25)
  expect_identical(from_file$it, w$it)
  expect_identical(from_file$vb, w$vb)
  expect_identical(from_file$labels, w$labels)
  expect_identical(alpha_wrap(f, radius = 0.25, labels = "id")$labels, 7 * w$labels)
  expect_error(alpha_wrap(tempfile(fileext = ".xyz")), class = "tarnwick_error_file")
})

test_that("bad arguments are refused as alpha_hull() refuses them", {
  p <- torus_points(600)
  expect_error(alpha_wrap(p, alpha = 0.04, radius = 0.2), "only one of", class = "tarnwick_error_argument")
  for (bad in list(0, -1, NA, Inf, "auto", c(0.1, 0.2))) {
    expect_error(alpha_wrap(p, radius = bad), class = "tarnwick_error_argument")
    expect_error(alpha_wrap(p, alpha = bad), class = "tarnwick_error_argument")
    expect_error(alpha_wrap(p, radius = 0.2, offset = bad), class = "tarnwick_error_argument")
  }
  expect_error(alpha_wrap(p, labels = 1:3), class = "tarnwick_error_argument")
  expect_error(alpha_wrap(p[0, ]), class = "tarnwick_error_argument")
  expect_error(alpha_wrap(rbind(p, NA)), class = "tarnwick_error_non_finite")
  expect_error(alpha_wrap(rbind(c(1, 2, 3))), "give `radius`", class = "tarnwick_error_argument")
  expect_error(alpha_wrap("a b c"), class = "tarnwick_error_file")
  # alpha is a squared radius, as in alpha_hull().
  expect_identical(alpha_wrap(p, alpha = 0.0625)$radius, 0.25)
  old <- options(tarnwick.memory = 1e8, tarnwick.check_memory = TRUE)
  on.exit(options(old))
  expect_error(alpha_wrap(p, radius = 0.3), class = "tarnwick_error_memory")
  options(tarnwick.check_memory = FALSE)
  w <- alpha_wrap(p, radius = 0.3)
  expect_s3_class(w, "alpha_wrap")
  w$labels <- w$labels[-1]
  expect_error(summary(w), "changed by hand", class = "tarnwick_error_argument")
})

# A Ctrl-C is honoured at each check between the wrap's stages: the
# companion's hook sends the process SIGINT just before a chosen check, so
# every stage is hit whatever the machine's speed.
test_that("Ctrl-C at each stage of a wrap leaves R usable and the wrap the same afterwards", {
  skip_if_not_installed("callr")
  skip_on_os("windows")
  rs <- callr::r_session$new(options = callr::r_session_options(libpath = .libPaths()))
  on.exit(rs$close())
  hook <- function(phase) {
    p <- t(Tarnwick::blob_points(3000))
    TarnwickGeometry:::interrupted_wrap(p, 0.3, 0.01, phase)
  }
  reference <- rs$run(hook, args = list(phase = 0L))
  for (phase in 1:6) {
    out <- rs$run_with_output(hook, args = list(phase = phase))
    expect_s3_class(out$error, "error")
    expect_match(conditionMessage(out$error$parent %||% out$error), "interrupt")
    expect_identical(rs$get_state(), "idle")
  }
  expect_identical(rs$run(function() 1 + 1), 2)
  expect_identical(rs$run(hook, args = list(phase = 0L)), reference)
})

test_that("the bunny: closed and manifold, its ears apart where the shrink-wrap webs them", {
  path <- file.path(Sys.getenv("TARNWICK_DATA", "../../../shared/data"), "bunny_5000.xyz")
  skip_if_not(file.exists(path), "the bunny scan is not here")
  w <- alpha_wrap(path)
  s <- summary(w)
  expect_true(s$closed && s$manifold)
  expect_identical(s$components, 1L)
  # Half way between the tips of the ears, a little below them.
  bunny <- t(TarnwickGeometry::read_point_file(path)$points)
  top <- bunny[bunny[, 2] > 0.168, ]
  tip <- function(side) side[which.max(side[, 2]), ]
  between <- (tip(top[top[, 1] < -0.05, ]) + tip(top[top[, 1] > -0.04, ])) / 2
  between[2] <- 0.17
  expect_false(inside(w, between))
  expect_true(inside(suppressMessages(alpha_hull(bunny, radius = "auto")), between))
})
