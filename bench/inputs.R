# Bench inputs: generators, the scans in ../shared/data, the binary point
# file read by every contender, and the two alphas of each input.
#
# An alpha is a squared radius. Each input has a typical point spacing h;
# its "closed" alpha, (closed_k * h)^2, gives a closed boundary surface (checked
# in the run, see surface_facts()); its "small" alpha,
# (small_k * h)^2, leaves a ragged, partly singular boundary.

bench_inputs <- function(sizes, data_dir) {
  out <- list()
  for (n in sizes) {
    h <- n^(-1 / 3)  # unit cube
    out[[length(out) + 1]] <- list(name = "cube", n = n, h = h, closed_k = 10, small_k = 0.9,
                                   make = local({ n <- n; function() gen_cube(n) }))
    h <- sqrt(4 * pi / n)  # unit sphere surface
    out[[length(out) + 1]] <- list(name = "shell", n = n, h = h, closed_k = 10, small_k = 1.2,
                                   make = local({ n <- n; function() gen_shell(n) }))
  }
  scans <- list(
    list(name = "bunny", file = "bunny_5000.xyz", skip = 1, h = 0.0017, closed_k = 20, small_k = 2),
    list(name = "kitten", file = "kitten.xyz", skip = 0, h = 0.0172, closed_k = 15, small_k = 1.2))
  for (s in scans) {
    path <- file.path(data_dir, s$file)
    if (!file.exists(path)) {
      message("skipping ", s$name, ": ", s$file, " not found in ", data_dir)
      next
    }
    s$make <- local({ path <- path; skip <- s$skip; function() read_scan(path, skip) })
    s$n <- NA
    out[[length(out) + 1]] <- s
  }
  out
}

# 3 x n matrices, one point per column.
gen_cube <- function(n) {
  set.seed(1)
  matrix(runif(3 * n), nrow = 3)
}

gen_shell <- function(n) {
  set.seed(2)
  xyz <- matrix(rnorm(3 * n), nrow = 3)
  r <- sqrt(colSums(xyz^2))
  h <- sqrt(4 * pi / n)
  # Scan-like: a thin, noisy layer (radial noise a fifth of the spacing).
  rad <- 1 + rnorm(n, sd = 0.2 * h)
  sweep(xyz, 2, rad / r, `*`)
}

read_scan <- function(path, skip) {
  tab <- utils::read.table(path, skip = skip)
  t(as.matrix(tab[, 1:3]))
}

write_points <- function(pts, path) {
  con <- file(path, "wb")
  on.exit(close(con))
  writeBin(as.double(pts), con, size = 8, endian = "little")
}

read_points <- function(path) {
  n <- file.size(path) / 24
  matrix(readBin(path, "double", n = 3 * n, size = 8, endian = "little"), nrow = 3)
}

# Boundary facts of a package result: closed (no border, no dangling
# triangle) when every edge is on an even number of triangles; two where a
# surface is manifold, four or more where parts of the solid touch.
surface_facts <- function(res) {
  v <- res$vertices
  m <- ncol(v) / 3
  if (m == 0) return(list(triangles = 0, closed = FALSE))
  key <- paste(v[1, ], v[2, ], v[3, ])
  id <- match(key, unique(key))
  tri <- matrix(id, nrow = 3)
  e <- rbind(cbind(tri[1, ], tri[2, ]), cbind(tri[2, ], tri[3, ]), cbind(tri[3, ], tri[1, ]))
  e <- cbind(pmin(e[, 1], e[, 2]), pmax(e[, 1], e[, 2]))
  counts <- table(paste(e[, 1], e[, 2]))
  list(triangles = m, closed = all(counts %% 2 == 0))
}

# Elapsed seconds of evaluating `expr`, after a garbage collection.
time_of <- function(expr) {
  gc()
  t0 <- proc.time()[["elapsed"]]
  force(expr)
  proc.time()[["elapsed"]] - t0
}

# One measured process under GNU time: the "key=value" pairs of its line
# starting "n=", its seconds, and its peak resident memory in MB.
gnu_time <- "/usr/bin/time"
timed_process <- function(cmd, cmd_args) {
  if (!file.exists(gnu_time)) stop("GNU time is needed at /usr/bin/time (Debian package 'time')")
  tf <- tempfile(fileext = ".time")
  out <- suppressWarnings(system2(gnu_time, c("-v", "-o", tf, cmd, cmd_args), stdout = TRUE))
  tv <- readLines(tf)
  unlink(tf)
  rss <- as.numeric(sub(".*: ", "", grep("Maximum resident set size", tv, value = TRUE)))
  line <- grep("^n=", out, value = TRUE)
  if (length(line) != 1 || length(rss) != 1) stop("a run failed: ", cmd, " ", paste(cmd_args, collapse = " "))
  parts <- strsplit(strsplit(line, " +")[[1]], "=", fixed = TRUE)
  kv <- stats::setNames(vapply(parts, `[`, "", 2), vapply(parts, `[`, "", 1))
  list(kv = kv, seconds = as.numeric(kv[["seconds"]]), rss_mb = rss / 1024)
}
