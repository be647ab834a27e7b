# LAS and LAZ files as one more kind of point source: one path, several
# paths (a catalog of tiles), or a lidR LAScatalog, which is translated
# into its files, its chunk options and its filter and nothing more. The
# files are read through rlas (LASlib, which also decompresses LAZ), one
# file at a time, by whoever computes: the session for a single call, each
# worker for its own tile or batch of groups. No store is written.
#
# Every header is checked by hand before rlas sees the file (LASlib trusts
# the counts it reads), and every file read is checked against its header
# (count and bounds), so a file that lies is an error rather than points
# read past its end or tiles that miss points.
#
# The points of a catalog are numbered by a running index over its files
# in order: point r of file f is number first[f] + r, first[f] being the
# points of the files before f, as their headers count them. The filter
# is applied after reading, in R, so that those numbers stay the points'
# places in the files whatever the filter keeps (las_rows() maps them back).

# The standard point attributes rlas reads, by the letter of its `select`.
las_fields <- c(Intensity = "i", gpstime = "t", ReturnNumber = "r", NumberOfReturns = "n",
                ScanDirectionFlag = "d", EdgeOfFlightline = "e", Classification = "c",
                Synthetic_flag = "s", Keypoint_flag = "k", Withheld_flag = "w",
                Overlap_flag = "o", ScanAngleRank = "a", ScanAngle = "a", UserData = "u",
                PointSourceID = "p", R = "R", G = "G", B = "B", NIR = "N",
                ScannerChannel = "C")

# The least record length of each point data format (LAS 1.4, table 7 on).
las_record_min <- c(20, 28, 26, 34, 57, 63, 30, 36, 38, 59, 67)

is_las_paths <- function(points) {
  is.character(points) && is.null(dim(points)) && !is.object(points) && length(points) >= 1L &&
    !anyNA(points) && all(grepl("[.]la[sz]$", points, ignore.case = TRUE))
}

is_las_catalog <- function(points) isS4(points) && inherits(points, "LAScatalog")

is_las_source <- function(source) is.list(source) && identical(source$kind, "las")

las_package <- function() {
  if (!requireNamespace("rlas", quietly = TRUE)) {
    stop_arg(paste(
      "LAS and LAZ files are read with the rlas package, which is not installed:",
      "install.packages(\"rlas\") (on Debian it needs libgdal-dev first)."),
      class = "tarnwick_error_unsupported")
  }
}

# LAS or LAZ paths as a source: the files, their headers checked, their
# running index, the filter, and (for a catalog) the chunk options.
las_source <- function(paths, filter = NULL, chunks = NULL) {
  las_package()
  files <- vapply(paths, check_point_path, "", USE.NAMES = FALSE)
  if (anyDuplicated(files)) {
    stop_arg(sprintf("`points` names the file \"%s\" twice; give each file once.",
                     files[anyDuplicated(files)]), class = "tarnwick_error_file")
  }
  heads <- lapply(files, las_header)
  counts <- vapply(heads, `[[`, 0, "count")
  bounds <- vapply(heads, `[[`, numeric(6), "bounds")
  list(kind = "las", files = files, counts = counts,
       first = cumsum(c(0, counts))[seq_along(files)], bounds = bounds,
       extra = lapply(heads, `[[`, "extra"), filter = las_filter(filter), chunks = chunks)
}

# A file's public header, read and checked here: the signature, the sizes
# and offsets against the file's own size, the point count (the 64-bit one
# of LAS 1.4 when the legacy one is 0) and, for an uncompressed file,
# that its points fit in it. Returns the count, the bounds (lower x, y, z,
# upper x, y, z) and the names of its extra bytes.
las_header <- function(file) {
  size <- file.size(file)
  bad <- function(what) stop_file(file, what)
  if (is.na(size) || size < 227) {
    bad(sprintf("it has %s bytes, fewer than a LAS header (227 at least)", format(size)))
  }
  con <- file(file, "rb")
  on.exit(close(con))
  raw <- readBin(con, "raw", n = min(size, 375))
  if (!identical(rawToChar(raw[1:4]), "LASF")) bad("it is not a LAS or LAZ file (no \"LASF\" signature)")
  u <- function(at, bytes) {
    v <- as.double(as.integer(raw[at + seq_len(bytes)]))
    sum(v * 256^(seq_len(bytes) - 1L))
  }
  f64 <- function(at) readBin(raw[at + 1:8], "double", size = 8, endian = "little")
  minor <- u(25, 1)
  header_size <- u(94, 2)
  offset <- u(96, 4)
  format_id <- u(104, 1)
  record <- u(105, 2)
  count <- u(107, 4)
  if (header_size < 227 || header_size > size) {
    bad(sprintf("its header size (%s bytes) is not between 227 and the file's size (%s)",
                format(header_size), format(size)))
  }
  if (offset < header_size || offset > size) {
    bad(sprintf("its points start at byte %s, outside the file (%s bytes) or inside its header",
                format(offset), format(size)))
  }
  if (minor >= 4 && header_size >= 375 && length(raw) >= 375) {
    long <- u(247, 8)
    if (count == 0 || long > 0) count <- long
  }
  compressed <- format_id >= 128
  point_format <- format_id %% 128
  if (point_format > 10 || record < las_record_min[point_format + 1]) {
    bad(sprintf("its point data format %d with records of %d bytes is not a LAS format",
                point_format, record))
  }
  if (!compressed && offset + count * record > size) {
    bad(sprintf(paste(
      "its header says %s points of %d bytes from byte %s, but the file has %s bytes:",
      "it is truncated, or its point count is wrong"),
      format(count, big.mark = ",", scientific = FALSE), record,
      format(offset, scientific = FALSE), format(size, big.mark = ",", scientific = FALSE)))
  }
  # Whole records past the points, where no waveform or extended records
  # start, are points the header does not count.
  end <- offset + count * record
  after <- c(if (minor >= 3 && length(raw) >= 235) u(227, 8), if (minor >= 4 && length(raw) >= 243) u(235, 8))
  if (!compressed && size - end >= record && !any(after >= end & after <= size)) {
    bad(sprintf(paste(
      "its header says %s points of %d bytes, but the file has room for %s more:",
      "its point count is wrong"), format(count, big.mark = ",", scientific = FALSE), record,
      format(floor((size - end) / record), big.mark = ",", scientific = FALSE)))
  }
  box <- c(f64(187), f64(203), f64(219), f64(179), f64(195), f64(211))
  if (count > 0 && (!all(is.finite(box)) || any(box[1:3] > box[4:6]))) {
    bad("its header's bounds (Min X .. Max Z) are not finite or not ordered")
  }
  head <- las_call(file, rlas::read.lasheader(file))
  eb <- head[["Variable Length Records"]][["Extra_Bytes"]][["Extra Bytes Description"]]
  # The bounds widened by one step of the coordinates' scale (and the
  # doubles' own rounding), which writers may round them by: the same box
  # for checking the points and for picking a tile's files.
  step <- abs(c(f64(131), f64(139), f64(147)))
  step[!is.finite(step)] <- 0
  step <- pmax(step, 8 * .Machine$double.eps * pmax(abs(box[1:3]), abs(box[4:6])))
  list(count = count, bounds = box + c(-step, step), extra = names(eb))
}

# rlas's errors as file errors, and so are LASlib's own reports of a
# corrupt file ("ERROR: ..." on the console, after which it returns what it
# read); its progress line and other chatter silenced.
las_call <- function(file, expr) {
  value <- NULL
  said <- tryCatch(
    utils::capture.output(invisible(utils::capture.output(value <- expr)), type = "message"),
    error = function(e) stop_file(file, paste("rlas cannot read it:", conditionMessage(e))))
  wrong <- grep("^ERROR", said, value = TRUE)
  if (length(wrong)) {
    stop_file(file, paste("LASlib finds it corrupt:", sub("^ERROR:? *", "", wrong[1])))
  }
  value
}

# The filter: NULL (every point); a list with any of `classes` (classes
# kept), `drop_classes`, `returns` ("first", "last", or return numbers),
# `z` (c(lowest, highest), closed); or a string of LAStools filter options
# among those translated below. The string is parsed here and never given
# to LASlib: it can only select points.
las_filter <- function(filter) {
  if (is.null(filter)) return(NULL)
  if (is.character(filter) && length(filter) == 1L && !is.na(filter)) {
    return(las_filter(las_filter_string(filter)))
  }
  if (!is.list(filter) || is.object(filter) || is.null(names(filter)) ||
      !all(names(filter) %in% c("classes", "drop_classes", "returns", "z", "z_below"))) {
    stop_arg(sprintf(paste(
      "`filter` must be NULL, a list with any of `classes`, `drop_classes`, `returns` and `z`",
      "(e.g. list(classes = 5, returns = \"first\", z = c(2, Inf))), or LAStools options such as",
      "\"-keep_class 5 -keep_first\"; not %s."), describe(filter)), class = "tarnwick_error_filter")
  }
  whole <- function(v, name, max) {
    if (!is.numeric(v) || !length(v) || anyNA(v) || any(v != round(v)) || any(v < 0 | v > max)) {
      stop_arg(sprintf("`filter$%s` must be whole numbers from 0 to %d, not %s.", name, max,
                       describe_value(v)), class = "tarnwick_error_filter")
    }
    as.integer(v)
  }
  out <- list()
  if (!is.null(filter$classes)) out$classes <- whole(filter$classes, "classes", 255)
  if (!is.null(filter$drop_classes)) out$drop_classes <- whole(filter$drop_classes, "drop_classes", 255)
  r <- filter$returns
  if (!is.null(r)) {
    if (is.character(r)) {
      if (!length(r) || anyNA(r) || !all(r %in% c("first", "last"))) {
        stop_arg(sprintf("`filter$returns` must be \"first\", \"last\" or return numbers, not %s.",
                         describe_value(r)), class = "tarnwick_error_filter")
      }
      out$returns <- unique(r)
    } else {
      out$returns <- whole(r, "returns", 15)
    }
  }
  z <- filter[["z"]]
  if (!is.null(z)) {
    if (!is.numeric(z) || length(z) != 2L || anyNA(z) || z[1] > z[2]) {
      stop_arg(sprintf("`filter$z` must be c(lowest, highest) with lowest <= highest (-Inf and Inf for no limit), not %s.",
                       describe_value(z)), class = "tarnwick_error_filter")
    }
    out$z <- as.double(z)
  }
  # LAStools' -keep_z keeps its upper limit open.
  out$z_below <- isTRUE(filter$z_below)
  if (!length(setdiff(names(out), "z_below"))) return(NULL)
  out
}

# LAStools filter options, those that select points by class, return or
# height; anything else (an option that writes, reprojects or reads other
# files) is refused.
las_filter_string <- function(text) {
  words <- strsplit(trimws(text), "[[:space:]]+")[[1]]
  words <- words[nzchar(words)]
  out <- list()
  numbers <- function(at, name) {
    v <- suppressWarnings(as.numeric(words[at]))
    if (!length(at) || anyNA(v)) {
      stop_arg(sprintf("`filter`: the option %s needs numbers after it.", name),
               class = "tarnwick_error_filter")
    }
    v
  }
  i <- 1L
  while (i <= length(words)) {
    w <- words[i]
    args <- integer()
    j <- i + 1L
    while (j <= length(words) && !startsWith(words[j], "-")) {
      args <- c(args, j)
      j <- j + 1L
    }
    switch(w,
      "-keep_class" = out$classes <- c(out$classes, numbers(args, w)),
      "-drop_class" = out$drop_classes <- c(out$drop_classes, numbers(args, w)),
      "-keep_first" = out$returns <- c(out$returns, "first"),
      "-keep_last" = out$returns <- c(out$returns, "last"),
      "-keep_return" = out$returns <- c(out$returns, numbers(args, w)),
      "-drop_z_below" = out$z <- c(numbers(args, w)[1], out[["z"]][2] %||% Inf),
      "-drop_z_above" = out$z <- c(out[["z"]][1] %||% -Inf, numbers(args, w)[1]),
      "-keep_z" = {
        v <- numbers(args, w)
        if (length(v) != 2L) stop_arg("`filter`: -keep_z takes two numbers, the lowest and highest z.",
                                      class = "tarnwick_error_filter")
        out$z <- v
        out$z_below <- TRUE
      },
      stop_arg(sprintf(paste(
        "`filter`: \"%s\" is not an option taken here. Points are selected with -keep_class,",
        "-drop_class, -keep_first, -keep_last, -keep_return, -keep_z, -drop_z_below and",
        "-drop_z_above, or with a list (see ?alpha_hull, \"LAS and LAZ files\")."), w),
        class = "tarnwick_error_filter"))
    if (w %in% c("-keep_first", "-keep_last") && length(args)) {
      stop_arg(sprintf("`filter`: %s takes no value.", w), class = "tarnwick_error_filter")
    }
    i <- j
  }
  if (is.character(out$returns) && any(!out$returns %in% c("first", "last"))) {
    stop_arg("`filter`: -keep_return with -keep_first or -keep_last is not taken; give one of them.",
             class = "tarnwick_error_filter")
  }
  out
}

# The rlas `select` letters for the attributes a read needs.
las_select <- function(src, attributes) {
  f <- src$filter
  need <- c(if (!is.null(f$classes) || !is.null(f$drop_classes)) "Classification",
            if (!is.null(f$returns)) c("ReturnNumber", "NumberOfReturns"), attributes)
  extra <- setdiff(need, names(las_fields))
  paste0("xyz", paste(unique(las_fields[intersect(need, names(las_fields))]), collapse = ""),
         if (length(extra)) "0" else "")
}

# An attribute the call names (`labels`, `by`): a standard one of every
# point format, or extra bytes every file has.
check_las_attribute <- function(src, name, arg) {
  if (name %in% names(las_fields)) return(name)
  missing <- !vapply(src$extra, function(e) name %in% e, NA)
  if (any(missing)) {
    seen <- unique(unlist(src$extra))
    stop_arg(sprintf(paste(
      "`%s` = \"%s\" is not an attribute of \"%s\", whose attributes are the standard ones",
      "(%s)%s."), arg, name, src$files[which(missing)[1]],
      paste(setdiff(names(las_fields), "ScanAngle"), collapse = ", "),
      if (length(seen)) paste0(" and the extra bytes ", name_list(seen)) else ""),
      class = if (arg == "by") "tarnwick_error_by" else "tarnwick_error_argument")
  }
  name
}

# The points of file `f` that pass the filter (and lie in `box`, closed,
# when given), in the file's order: x, y, z, their numbers in the catalog
# and the attributes asked for. The file is checked against its header.
las_read_file <- function(src, f, attributes = character(), box = NULL) {
  file <- src$files[f]
  d <- las_call(file, rlas::read.las(file, select = las_select(src, attributes)))
  n <- nrow(d)
  if (n != src$counts[f]) {
    stop_file(file, sprintf(
      "it holds %s points, not the %s its header says: it is truncated or its header is wrong",
      format(n, big.mark = ","), format(src$counts[f], big.mark = ",", scientific = FALSE)))
  }
  # A point outside the header's bounds (beyond rounding of its scale)
  # would be missed by the tiles that pick files by their bounds.
  b <- src$bounds[, f]
  if (n && (min(d$X) < b[1] || max(d$X) > b[4] || min(d$Y) < b[2] ||
            max(d$Y) > b[5] || min(d$Z) < b[3] || max(d$Z) > b[6])) {
    stop_file(file, "it has points outside the bounds its header gives (Min X .. Max Z)")
  }
  keep <- las_keep(d, src$filter)
  if (!is.null(box)) {
    keep <- keep & d$X >= box[1] & d$X <= box[4] & d$Y >= box[2] & d$Y <= box[5] &
      d$Z >= box[3] & d$Z <= box[6]
  }
  rows <- which(keep)
  out <- list(points = rbind(d$X[rows], d$Y[rows], d$Z[rows], deparse.level = 0),
              index = src$first[f] + rows)
  for (a in attributes) {
    v <- d[[a]]
    if (is.null(v)) stop_file(file, sprintf("it has no attribute \"%s\"", a))
    out[[a]] <- v[rows]
  }
  out
}

# Which points of a file's table pass the filter.
las_keep <- function(d, filter) {
  keep <- rep(TRUE, nrow(d))
  if (is.null(filter)) return(keep)
  if (!is.null(filter$classes)) keep <- keep & d$Classification %in% filter$classes
  if (!is.null(filter$drop_classes)) keep <- keep & !d$Classification %in% filter$drop_classes
  r <- filter$returns
  if ("first" %in% r) keep <- keep & d$ReturnNumber == 1L
  if ("last" %in% r) keep <- keep & d$ReturnNumber == d$NumberOfReturns
  if (is.numeric(r)) keep <- keep & d$ReturnNumber %in% r
  z <- filter[["z"]]
  if (!is.null(z)) keep <- keep & d$Z >= z[1] & (if (filter$z_below) d$Z < z[2] else d$Z <= z[2])
  keep
}

# The points of several files (in the catalog's order), bound together.
las_bind <- function(reads, attributes = character()) {
  out <- list(points = do.call(cbind, c(list(matrix(0, 3, 0)), lapply(reads, `[[`, "points"))),
              index = unlist(lapply(reads, `[[`, "index"), use.names = FALSE) %||% numeric())
  for (a in attributes) out[[a]] <- unlist(lapply(reads, `[[`, a), use.names = FALSE)
  out
}

# The files whose header bounds meet a box (closed).
las_files_in <- function(src, box) {
  b <- src$bounds
  which(b[1, ] <= box[4] & b[4, ] >= box[1] & b[2, ] <= box[5] & b[5, ] >= box[2] &
          b[3, ] <= box[6] & b[6, ] >= box[3])
}

# The points of a catalog, with their labels: all of them, or those in a
# box. `labels`: NULL for the running index, or an attribute's name.
las_points <- function(src, labels = NULL, box = NULL) {
  files <- if (is.null(box)) seq_along(src$files) else las_files_in(src, box)
  got <- las_bind(lapply(files, function(f) las_read_file(src, f, labels, box)), labels)
  list(points = got$points, labels = las_label_values(got, labels), index = got$index)
}

las_label_values <- function(got, labels) {
  v <- if (is.null(labels)) got$index else got[[labels]]
  v <- as.double(v)
  v
}

# A pass over every file, each read by one future where the user's plan
# puts them (or here, in turn, where the workers cannot see the files),
# `fun(src, f)` giving what is kept of it.
las_map <- function(src, fun, on_workers = TRUE) {
  files <- seq_along(src$files)
  if (!on_workers || in_session() || !requireNamespace("future.apply", quietly = TRUE)) {
    return(lapply(files, function(f) fun(src, f)))
  }
  future.apply::future_lapply(files, function(f, src, fun) fun(src, f), src = src, fun = fun,
                              future.chunk.size = 1, future.seed = NULL,
                              future.packages = "Tarnwick")
}

# The scan the tiles' planner needs (as TarnwickGeometry::scan_points()
# gives it for a point file): the number of points the filter keeps, their
# extent, a sample of every k-th point of each file and the points that
# span the cloud, chosen among the sample in the catalog's order.
las_scan <- function(src, labels = NULL, sample_size = plan_sample, on_workers = TRUE) {
  every <- max(1, floor(sum(src$counts) / sample_size))
  parts <- las_map(src, on_workers = on_workers, function(src, f) {
    got <- las_read_file(src, f, labels)
    pick <- seq(1, ncol(got$points), by = every)
    if (!ncol(got$points)) pick <- integer()
    list(n = ncol(got$points),
         lower = if (ncol(got$points)) apply(got$points, 1, min) else rep(Inf, 3),
         upper = if (ncol(got$points)) apply(got$points, 1, max) else rep(-Inf, 3),
         sample = got$points[, pick, drop = FALSE], index = got$index[pick],
         labels = las_label_values(got, labels)[pick])
  })
  sample <- do.call(cbind, c(list(matrix(0, 3, 0)), lapply(parts, `[[`, "sample")))
  index <- unlist(lapply(parts, `[[`, "index")) %||% numeric()
  sample_labels <- unlist(lapply(parts, `[[`, "labels")) %||% numeric()
  n <- sum(vapply(parts, `[[`, 0, "n"))
  if (!n) {
    stop_arg(sprintf("no point of %s passes the filter.", name_list(src$files)),
             class = "tarnwick_error_file")
  }
  span <- TarnwickGeometry::scan_points(sample, sample_labels, 1)$span
  span[4, ] <- index[span[4, ]]
  list(n = n, lower = do.call(pmin, lapply(parts, `[[`, "lower")),
       upper = do.call(pmax, lapply(parts, `[[`, "upper")), sample = sample, span = span)
}

# A tile's points from the files: those in its core grown by the margin
# (closed) with the points that span the cloud, in the catalog's order,
# each once, as a tile of a point file reads them from its store.
las_tile_points <- function(job) {
  las <- job$las
  got <- las_points(las$source, las$labels, c(job$core[1:3] - job$margin, job$core[4:6] + job$margin))
  span <- job$span
  index <- c(got$index, span[4, ])
  o <- order(index, method = "radix")
  o <- o[!duplicated(index[o])]
  points <- cbind(got$points, span[1:3, , drop = FALSE])[, o, drop = FALSE]
  list(points = points, labels = c(got$labels, span[5, ])[o], index = index[o])
}

# A tile of a catalog on a worker that writes a part: its points (read
# from the files, or sent), computed as a tile of a point file is (from a
# scratch store beside its part, which that computation reads).
las_tile <- function(job, alpha, volume) {
  own <- job[c("points", "labels", "index")]
  path <- paste0(job$part, ".points")
  on.exit(unlink(path), add = TRUE)
  one <- TarnwickGeometry::tile_tree(own$points[, 1L, drop = FALSE], job$margin, 1, job$margin)
  lower <- apply(own$points, 1, min)
  upper <- apply(own$points, 1, max)
  store <- TarnwickGeometry::write_tile_store(own$points, own$labels, one, lower, upper,
                                              job$margin, path, with_labels = TRUE)
  runs <- TarnwickGeometry::tile_runs(store, one, 1, job$margin)
  # The spanning points by their places in this tile, so that the store's
  # reader keeps them as the one of a point file does.
  at <- match(job$span[4, ], own$index)
  span <- rbind(own$points[, at, drop = FALSE], at, own$labels[at], deparse.level = 0)
  TarnwickGeometry::alpha_tile_store(store, runs, job$core, job$margin, span, alpha, volume,
                                     job$part)
}

#' Where the points of LAS and LAZ files came from
#'
#' `alpha_hull()` numbers the points of one or more LAS or LAZ files by a
#' running index over the files in the order given: point `r` (1-based) of
#' the `f`-th file is `r` plus the points of the files before it, as their
#' headers count them, whatever the filter keeps. `las_rows()` turns such
#' numbers (the default labels of the corners) back into files and rows.
#'
#' @param labels Numbers from `alpha_hull()` on `files`, e.g. its
#'   `vertex_labels`.
#' @param files The same paths in the same order (or the same LAScatalog).
#' @return A data frame with one row per label: `file` (the normalised
#'   path) and `row` (the point's row in that file, as `rlas::read.las()`
#'   reads it); `NA` for labels that are no point of the files.
#' @examples
#' if (requireNamespace("rlas", quietly = TRUE)) {
#'   p <- forest_points(2)
#'   f <- c(tempfile(fileext = ".laz"), tempfile(fileext = ".laz"))
#'   write_las(p[p$x < 8, ], f[1])
#'   write_las(p[p$x >= 8, ], f[2])
#'   h <- alpha_hull(f, radius = 1.5)
#'   head(las_rows(h$vertex_labels, f))
#' }
#' @export
las_rows <- function(labels, files) {
  if (!is.numeric(labels) || is.object(labels)) {
    stop_arg(sprintf("`labels` must be numbers, such as a hull's `vertex_labels`, not %s.",
                     describe(labels)))
  }
  # (A matrix of labels is taken as its values, as a vector.)
  labels <- as.double(labels)
  if (is_las_catalog(files)) files <- las_catalog_files(files)
  if (!is_las_paths(files)) {
    stop_arg(sprintf("`files` must be the paths of LAS or LAZ files (or a LAScatalog), not %s.",
                     describe(files)))
  }
  src <- las_source(files)
  f <- findInterval(labels, src$first + 1)
  ok <- !is.na(labels) & f >= 1 & labels == round(labels)
  f[!ok] <- NA
  row <- labels - src$first[f]
  ok <- ok & row <= src$counts[f]
  data.frame(file = ifelse(ok, src$files[f], NA_character_),
             row = ifelse(ok, row, NA_real_), stringsAsFactors = FALSE)
}

#' Write points to a LAS or LAZ file
#'
#' Writes a cloud, one point per row, with rlas, keeping its coordinates to
#' a millimetre (scale 0.001, offsets at the cloud's lower corner, so that
#' UTM coordinates keep their precision) and its other numeric columns:
#' `Classification`, `ReturnNumber`, `NumberOfReturns`, `Intensity`,
#' `PointSourceID` and `UserData` as the LAS attributes of those names, any
#' other as extra bytes (such as `treeID`: integers as 32-bit integers with
#' `NA` stored as their no-data value, other numbers as doubles). A `.laz`
#' file is compressed. The file is written whole or not at all, as the
#' package's other writers write theirs.
#'
#' @param x A data frame (or matrix) with columns `x`, `y`, `z` in any case
#'   and any others to keep, such as [forest_points()] gives.
#' @param file The path of the `.las` or `.laz` file to write.
#' @param scale The coordinates' resolution (LAS stores them as integers
#'   times a scale, plus an offset).
#' @return `file`, invisibly.
#' @examples
#' if (requireNamespace("rlas", quietly = TRUE)) {
#'   f <- write_las(forest_points(3), tempfile(fileext = ".laz"))
#'   rlas::read.lasheader(f)[["Number of point records"]]
#' }
#' @export
write_las <- function(x, file, scale = 0.001) {
  las_package()
  file <- TarnwickGeometry::check_output_file(file, arg = "file")
  if (!grepl("[.]la[sz]$", file, ignore.case = TRUE)) {
    stop_arg(sprintf("`file` must end in .las or .laz, not \"%s\".", basename(file)),
             class = "tarnwick_error_file")
  }
  check_positive_number(scale, "scale")
  df <- if (is.matrix(x)) as.data.frame(x) else x
  if (!is.data.frame(df)) {
    stop_arg(sprintf("`x` must be a data frame or matrix of points, one per row, not %s.", describe(x)))
  }
  pts <- point_matrix(df)
  cols <- xyz_columns(df, "x")
  other <- setdiff(names(df)[vapply(df, is.numeric, NA)], names(df)[cols])
  if (!ncol(pts)) stop_arg("`x` has no points to write.")
  offset <- floor(apply(pts, 1, min))
  # LAS stores each coordinate as a 32-bit integer count of `scale`s.
  reach <- max(apply(pts, 1, max) - offset) / scale
  if (!is.finite(reach) || reach > 2^31 - 2) {
    stop_arg(sprintf(
      "the points span %.4g in some coordinate, more than LAS can store at scale %g (2^31 steps); give a coarser `scale`.",
      reach * scale, scale))
  }
  q <- function(v, o) round((v - o) / scale) * scale + o
  d <- data.table::data.table(X = q(pts[1, ], offset[1]), Y = q(pts[2, ], offset[2]),
                              Z = q(pts[3, ], offset[3]))
  standard <- c("Classification", "ReturnNumber", "NumberOfReturns", "Intensity",
                "PointSourceID", "UserData")
  for (a in intersect(other, standard)) d[[a]] <- as.integer(df[[a]])
  if (is.null(d$ReturnNumber)) d$ReturnNumber <- 1L
  if (is.null(d$NumberOfReturns)) d$NumberOfReturns <- 1L
  h <- rlas::header_create(d)
  h[["X scale factor"]] <- h[["Y scale factor"]] <- h[["Z scale factor"]] <- scale
  h[["X offset"]] <- offset[1]
  h[["Y offset"]] <- offset[2]
  h[["Z offset"]] <- offset[3]
  for (a in setdiff(other, standard)) {
    d[[a]] <- if (is.integer(df[[a]])) df[[a]] else as.double(df[[a]])
    h <- rlas::header_add_extrabytes(h, d[[a]], a, a)
  }
  # Written beside the target and renamed onto it when whole.
  tmp <- tempfile(paste0(".", sub("[.]la[sz]$", "", basename(file)), ".tmp-"), dirname(file),
                  fileext = sub("^.*([.]la[sz])$", "\\1", file))
  on.exit(unlink(tmp), add = TRUE)
  cannot <- function(why) {
    stop_arg(sprintf("cannot write \"%s\": %s.", file, why), class = "tarnwick_error_file")
  }
  tryCatch(utils::capture.output(rlas::write.las(tmp, h, d)),
           error = function(e) cannot(paste("rlas failed:", conditionMessage(e))))
  if (!file.rename(tmp, file)) cannot("the finished file cannot be renamed onto it")
  invisible(file)
}

# A lidR LAScatalog as a source: its files, its chunk options (size,
# buffer, alignment) and its filter, read through lidR's own accessors.
catalog_source <- function(ctg, filter = NULL) {
  if (!requireNamespace("lidR", quietly = TRUE)) {
    stop_arg("`points` is a LAScatalog; reading its options needs the lidR package: install it, or give the catalog's files, e.g. points = ctg$filename.",
             class = "tarnwick_error_unsupported")
  }
  own <- lidR::opt_filter(ctg)
  if (is.character(own) && length(own) == 1L && nzchar(trimws(own))) {
    if (!is.null(filter)) {
      stop_arg(sprintf("the catalog has its own filter (\"%s\"); give `filter` or opt_filter(), not both.", own),
               class = "tarnwick_error_filter")
    }
    filter <- own
  }
  chunks <- list(size = as.double(lidR::opt_chunk_size(ctg)),
                 buffer = as.double(lidR::opt_chunk_buffer(ctg)),
                 alignment = as.double(lidR::opt_chunk_alignment(ctg)))
  las_source(las_catalog_files(ctg), filter, chunks)
}

las_catalog_files <- function(ctg) {
  data <- attr(ctg, "data", exact = TRUE)
  files <- if (is.data.frame(data)) data[["filename"]]
  if (!is.character(files) || !length(files)) {
    stop_arg("the LAScatalog has no files (its `filename` column is empty).", class = "tarnwick_error_file")
  }
  files
}

# A catalog's chunks as the tiles' cores (6 x k; outer ones reaching to
# infinity, so that they share out all of space), with a buffer of the
# catalog's own and at least the tiles' margin: a grid of the chunk size
# at the catalog's alignment, or, with chunks of a file each (size 0),
# the k-d split into as many tiles as there are files. NULL for files
# given by path (the planner's tiles).
las_chunk_cores <- function(src, scan, alpha) {
  ch <- src$chunks
  if (is.null(ch)) return(NULL)
  margin <- max(tile_margin(alpha, c(scan$lower, scan$upper)), ch$buffer)
  if (ch$size > 0) {
    edges <- function(d) {
      a <- ch$alignment[d]
      e <- a + ch$size * seq(floor((scan$lower[d] - a) / ch$size), ceiling((scan$upper[d] - a) / ch$size))
      if (length(e) < 2L) e <- c(e, e + ch$size)
      c(-Inf, e[-c(1L, length(e))], Inf)
    }
    x <- edges(1)
    y <- edges(2)
    cells <- expand.grid(i = seq_len(length(x) - 1L), j = seq_len(length(y) - 1L))
    cores <- rbind(x[cells$i], y[cells$j], -Inf, x[cells$i + 1L], y[cells$j + 1L], Inf,
                   deparse.level = 0)
  } else {
    cores <- TarnwickGeometry::tile_tree(scan$sample, margin, length(src$files), margin)$core
  }
  attr(cores, "buffer") <- margin
  cores
}

# The groups of LAS files by an attribute: one pass over the files (each
# by one future), counting each value's points in each file. The groups
# are named and ordered as split() orders numbers; NA is no group.
las_group_request <- function(req, on_workers = TRUE) {
  src <- req$source$las
  by <- req$by$property
  parts <- las_map(src, on_workers = on_workers, function(src, f) {
    got <- las_read_file(src, f, by)
    v <- got[[by]]
    v <- v[!is.na(v)]
    u <- sort(unique(v))
    list(n = ncol(got$points), values = u, counts = tabulate(match(v, u), length(u)))
  })
  values <- sort(unique(unlist(lapply(parts, `[[`, "values"))))
  if (!length(values)) {
    stop_arg(sprintf("`by` = \"%s\" puts no point of %s in a group: every value is NA.",
                     by, name_list(src$files)), class = "tarnwick_error_by")
  }
  counts <- vapply(parts, function(p) {
    out <- numeric(length(values))
    out[match(p$values, values)] <- p$counts
    out
  }, numeric(length(values)))
  counts <- matrix(counts, nrow = length(values))
  req <- request_counts(req, sum(vapply(parts, `[[`, 0, "n")))
  req$by <- list(sizes = as.integer(rowSums(counts)), names = as.character(values),
                 values = as.double(values), coded = FALSE, property = by, keys = values,
                 key_name = by, counts = counts)
  req
}

# Batches of the groups of LAS files: the groups whose points are mostly
# in one file go together (a tree in a file's tile is read with it), so
# that each file is read by few batches; a file's groups are shared
# among as many batches as there are workers per file.
las_group_batches <- function(grp, workers) {
  counts <- grp$counts
  home <- max.col(counts, ties.method = "first")
  per_file <- max(1L, ceiling(workers / ncol(counts)))
  batches <- list()
  for (f in sort(unique(home))) {
    g <- which(home == f)
    parts <- group_batches(grp$sizes[g], 1L, sum(as.double(grp$sizes[g])) / per_file)
    batches <- c(batches, lapply(parts, function(b) g[b]))
  }
  batches
}

# What a batch of groups reads: the files that hold its points, the
# groups' values (as the files store them) and sizes.
las_group_job <- function(req, g) {
  grp <- req$by
  list(source = req$source$las, by = grp$property, labels = file_label(req$labels),
       values = grp$keys[g], sizes = grp$sizes[g],
       files = which(colSums(grp$counts[g, , drop = FALSE]) > 0))
}

# A batch's points read from its files: group after group, each group's
# points in the catalog's order, with their labels.
las_group_points <- function(las) {
  attributes <- unique(c(las$by, las$labels))
  reads <- lapply(las$files, function(f) {
    got <- las_read_file(las$source, f, attributes)
    keep <- which(got[[las$by]] %in% las$values)
    got$points <- got$points[, keep, drop = FALSE]
    got$index <- got$index[keep]
    for (a in attributes) got[[a]] <- got[[a]][keep]
    got
  })
  got <- las_bind(reads, attributes)
  g <- match(got[[las$by]], las$values)
  if (!identical(tabulate(g, length(las$values)), as.integer(las$sizes))) {
    stop_file(las$source$files[las$files[1]],
              "its groups' points changed while they were being computed")
  }
  o <- order(g, method = "radix")
  list(points = got$points[, o, drop = FALSE], labels = las_label_values(got, las$labels)[o])
}
