#' Read a PLY mesh file
#'
#' Reads a polygon file (PLY) in any of its three encodings (ASCII, binary
#' little-endian, binary big-endian), as written by [write_ply()] or by
#' other tools, and returns its vertices, its faces and every numeric
#' vertex property it carries, such as the `label` that [write_ply()]
#' stores.
#'
#' The result is a triangle mesh in the layout of rgl's `mesh3d` class, the
#' same as [as.mesh3d()] gives, so it goes straight to [mesh_check()],
#' [surface_area()], the writers, or `rgl::shade3d()`. For a file written
#' by [write_ply()] the vertices, their labels and the triangles come back
#' exactly as they were written: `read_ply(write_ply(h, f))` has the `vb`,
#' `it` and `labels` of `as.mesh3d(h)`, bit for bit.
#'
#' Faces with more than three corners (quads, polygons) are split into
#' triangles as a fan from their first corner, keeping their winding.
#' Elements other than `vertex` and `face` (edges, materials, ...) are
#' read past and left out, as are face properties other than the corner
#' list and vertex properties that are lists. A file without a `face`
#' element is read as a point cloud: a mesh without triangles.
#'
#' @param file Path of a PLY file, or an `"alpha_hull_file"` from
#'   `alpha_hull(..., filename = )`.
#' @return A list of class `c("mesh3d", "shape3d")` with
#'   \describe{
#'     \item{`vb`}{4 x n vertex coordinates (x, y, z and a row of ones), as
#'       doubles whatever their type in the file.}
#'     \item{`it`}{3 x m integer matrix of 1-based vertex indices, one column
#'       per triangle.}
#'     \item{`labels`}{The `label` vertex property when the file has one
#'       (as [as.mesh3d()] gives it), else `NULL`.}
#'     \item{`vertex_properties`}{A data frame with one row per vertex and
#'       one column per scalar vertex property other than x, y and z, named
#'       as in the file (possibly with no columns).}
#'   }
#'   and rgl's `material`, `normals`, `texcoords` and `meshColor`.
#'   A file that is not PLY, is cut short or refers to vertices it does not
#'   have is an error of class `tarnwick_error_file` that says what is wrong.
#' @seealso [write_ply()], [as.mesh3d()], [mesh_check()].
#' @examples
#' h <- alpha_hull(torus_points(500), radius = 0.3)
#' f <- write_ply(h, tempfile(fileext = ".ply"))
#' m <- read_ply(f)
#' dim(m$it)
#' head(m$labels) # the input row of each vertex
#' identical(m$labels, as.mesh3d(h)$labels)
#' mesh_check(m)$closed
#' @export
read_ply <- function(file) {
  if (inherits(file, "alpha_hull_file")) file <- file$path
  check_file(file)
  if (!file.exists(file) || dir.exists(file)) {
    stop_file(file, if (dir.exists(file)) "it is a folder, not a file" else "there is no such file")
  }
  size <- file.size(file)
  # The header is text at the start; the body is read only once its
  # encoding is known.
  hdr <- ply_header(readBin(file, "raw", min(size, 1048576)), file)
  if (hdr$format == "ascii") {
    src <- ply_ascii_tokens(file, hdr$lines)
    codec <- ply_ascii_codec(file)
    pos <- 0
  } else {
    src <- readBin(file, "raw", size)
    codec <- ply_binary_codec(if (hdr$format == "binary_big_endian") "big" else "little", file)
    pos <- hdr$body
  }
  got <- list()
  for (el in hdr$elements) {
    res <- ply_read_element(src, pos, el, codec, file)
    pos <- res$pos
    if (el$name %in% c("vertex", "face") && is.null(got[[el$name]])) got[[el$name]] <- res$values
  }
  ply_mesh(got, hdr, file)
}

# Errors about a file's contents: the file and what is wrong with it.
stop_file <- function(file, what) {
  stop_arg(sprintf("cannot read \"%s\": %s.", file, what), class = "tarnwick_error_file")
}

# The header: format, elements with their properties, where the body starts
# (0-based byte offset) and how many lines the header has.
ply_header <- function(bytes, file) {
  magic <- charToRaw("ply")
  if (length(bytes) < 4L || !identical(bytes[1:3], magic) ||
      !(bytes[4] %in% charToRaw("\r\n"))) {
    stop_file(file, "it is not a PLY file (it does not start with the line \"ply\")")
  }
  at <- grepRaw("end_header", bytes, fixed = TRUE)
  if (!length(at)) stop_file(file, "its header has no \"end_header\" line")
  end <- at + 9L # last byte of "end_header"
  nl <- charToRaw("\n")
  cr <- charToRaw("\r")
  if (end < length(bytes) && bytes[end + 1L] == cr) end <- end + 1L
  if (end < length(bytes) && bytes[end + 1L] == nl) {
    end <- end + 1L
  } else if (bytes[end] != cr) {
    stop_file(file, "its \"end_header\" line is not followed by a line break")
  }
  head <- bytes[seq_len(end)]
  if (any(head == as.raw(0L))) stop_file(file, "its header is not text")
  # Comments may be in any encoding; the keywords are ASCII.
  head[head > as.raw(127L)] <- charToRaw("?")
  text <- rawToChar(head)
  lines <- strsplit(text, "\r?\n|\r")[[1]]
  words <- strsplit(trimws(lines), "[ \t]+")
  format <- NULL
  elements <- list()
  for (i in seq_along(words)[-1]) {
    w <- words[[i]]
    bad <- function(why) {
      stop_file(file, sprintf("line %d of its header (\"%s\") %s", i, lines[i], why))
    }
    key <- if (length(w)) w[1] else ""
    switch(key,
      format = {
        if (length(w) < 2L ||
            !w[2] %in% c("ascii", "binary_little_endian", "binary_big_endian")) {
          bad("names no known format (ascii, binary_little_endian, binary_big_endian)")
        }
        format <- w[2]
      },
      element = {
        count <- suppressWarnings(as.numeric(w[3]))
        if (length(w) != 3L || !grepl("^[0-9]+$", w[3]) || count > .Machine$integer.max) {
          bad("must be \"element <name> <count>\" with a whole count")
        }
        elements[[length(elements) + 1L]] <- list(name = w[2], count = count, props = list())
      },
      property = {
        if (!length(elements)) bad("comes before any element")
        prop <- if (length(w) == 5L && w[2] == "list") {
          if (!ply_type_known(w[3]) || !ply_type_known(w[4]) || ply_type_float(w[3])) {
            bad("must be \"property list <integer type> <type> <name>\" with PLY types")
          }
          list(name = w[5], list = TRUE, ctype = ply_type(w[3]), type = ply_type(w[4]))
        } else if (length(w) == 3L && ply_type_known(w[2])) {
          list(name = w[3], list = FALSE, type = ply_type(w[2]))
        } else {
          bad("must be \"property <type> <name>\" with a PLY type (char, uchar, short, ushort, int, uint, float, double)")
        }
        k <- length(elements)
        elements[[k]]$props[[length(elements[[k]]$props) + 1L]] <- prop
      },
      comment = , obj_info = , end_header = , ply = NULL,
      if (nzchar(key)) bad("is not a PLY header line")
    )
  }
  if (is.null(format)) stop_file(file, "its header has no \"format\" line")
  list(format = format, elements = elements, body = end, lines = length(lines))
}

ply_types <- c(char = "int8", uchar = "uint8", short = "int16", ushort = "uint16",
               int = "int32", uint = "uint32", float = "float32", double = "float64",
               int8 = "int8", uint8 = "uint8", int16 = "int16", uint16 = "uint16",
               int32 = "int32", uint32 = "uint32", float32 = "float32", float64 = "float64")
ply_type_known <- function(t) t %in% names(ply_types)
ply_type <- function(t) ply_types[[t]]
ply_type_float <- function(t) ply_types[[t]] %in% c("float32", "float64")

# How values of each type are stored in the body and decoded: in bytes for
# the binary formats, in whitespace-separated tokens for ASCII (one each).
ply_binary_codec <- function(endian, file) {
  sizes <- c(int8 = 1L, uint8 = 1L, int16 = 2L, uint16 = 2L, int32 = 4L, uint32 = 4L,
             float32 = 4L, float64 = 8L)
  list(
    size = function(type) sizes[[type]],
    # The integer starting at every byte from offset `pos` on (list lengths
    # of records whose starts are not known yet).
    every = function(src, pos, type) {
      s <- sizes[[type]]
      n <- length(src) - pos - s + 1
      if (n <= 0) return(numeric())
      if (type == "uint8") return(as.integer(src[(pos + 1):(pos + n)]))
      v <- 0
      for (t in if (endian == "little") rev(seq_len(s)) else seq_len(s)) {
        v <- v * 256 + as.integer(src[(pos + t):(pos + t + n - 1)])
      }
      if (type %in% c("int8", "int16", "int32")) v <- ifelse(v >= 2^(8 * s - 1), v - 2^(8 * s), v)
      v
    },
    decode = function(x, type, n) {
      s <- sizes[[type]]
      switch(type,
        float32 = , float64 = readBin(x, "double", n, size = s, endian = endian),
        int32 = , uint32 = {
          v <- readBin(x, "integer", n, size = 4L, endian = endian)
          # R's integers have no -2^31 (that pattern reads as NA), nor the
          # upper half of uint32.
          if (anyNA(v) || (type == "uint32" && any(v < 0L))) {
            v <- as.double(v)
            v[is.na(v)] <- -2147483648
            if (type == "uint32") v[v < 0] <- v[v < 0] + 4294967296
          }
          v
        },
        readBin(x, "integer", n, size = s, signed = type %in% c("int8", "int16"),
                endian = endian))
    }
  )
}

ply_ascii_codec <- function(file) {
  ranges <- list(int8 = c(-128, 127), uint8 = c(0, 255), int16 = c(-32768, 32767),
                 uint16 = c(0, 65535), int32 = c(-2147483648, 2147483647),
                 uint32 = c(0, 4294967295))
  list(
    size = function(type) 1L,
    every = function(src, pos, type) if (pos < length(src)) src[(pos + 1):length(src)] else numeric(),
    decode = function(x, type, n) {
      r <- ranges[[type]]
      if (!is.null(r)) {
        ok <- !is.na(x) & x == round(x) & x >= r[1] & x <= r[2]
        if (!all(ok)) {
          stop_file(file, sprintf("it has the value %s where a whole number of type %s is due",
                                  format(x[!ok][1]), type))
        }
      }
      x
    }
  )
}

ply_ascii_tokens <- function(file, header_lines) {
  tryCatch(
    scan(file, what = double(), skip = header_lines, quiet = TRUE, na.strings = character(),
         comment.char = ""),
    error = function(e) {
      stop_file(file, sprintf("its ASCII body has a value that is not a number (%s)",
                              sub("^scan\\(\\) ", "", conditionMessage(e))))
    })
}

# Reads `el$count` records starting after offset `pos` of `src`. Scalar
# properties come back as vectors; list properties as the count of every
# record and all items in one vector. Records of one layout are decoded
# together, as columns of a matrix: when list lengths vary, runs of records
# with the same lengths are.
ply_read_element <- function(src, pos, el, codec, file) {
  n <- el$count
  props <- el$props
  np <- length(props)
  nsrc <- length(src)
  truncated <- function() {
    stop_file(file, sprintf("it ends inside element \"%s\" (%s records announced)",
                            el$name, format(n, big.mark = ",")))
  }
  is_list <- vapply(props, function(p) p$list, NA)
  size <- vapply(props, function(p) codec$size(p$type), 1L)
  if (!np || n == 0) {
    empty <- lapply(props, function(p) if (p$list) list(count = integer(), items = numeric())
                                       else numeric())
    return(list(values = stats::setNames(empty, vapply(props, `[[`, "", "name")), pos = pos))
  }
  if (!any(is_list)) {
    rec <- sum(size)
    need <- rec * n
    if (need > nsrc - pos) truncated()
    block <- matrix(src[(pos + 1):(pos + need)], nrow = rec)
    off <- cumsum(c(0L, size))[seq_len(np)]
    types <- vapply(props, `[[`, "", "type")
    values <- if (all(types == types[1])) {
      # One type throughout (coordinates and labels as doubles): one decode.
      all <- matrix(codec$decode(as.vector(block), types[1], n * np), nrow = np)
      lapply(seq_len(np), function(j) all[j, ])
    } else {
      lapply(seq_len(np), function(j) {
        codec$decode(as.vector(block[off[j] + seq_len(size[j]), , drop = FALSE]), types[j], n)
      })
    }
    names(values) <- vapply(props, `[[`, "", "name")
    return(list(values = values, pos = pos + need))
  }
  # Lists: when every record has the lengths of the first (all faces
  # triangles), the records form one matrix as above.
  lay <- ply_record_layout(src, pos, props, size, codec, truncated)
  rec <- lay$size
  if (rec * n <= nsrc - pos) {
    block <- matrix(src[(pos + 1):(pos + rec * n)], nrow = rec)
    same <- TRUE
    for (j in which(is_list)) {
      cs <- codec$size(props[[j]]$ctype)
      cnt <- codec$decode(as.vector(block[lay$offset[j] + seq_len(cs), , drop = FALSE]),
                          props[[j]]$ctype, n)
      same <- same && !anyNA(cnt) && all(cnt == lay$count[j])
      if (!same) break
    }
    if (same) {
      values <- lapply(seq_len(np), function(j) {
        p <- props[[j]]
        if (!p$list) {
          return(codec$decode(as.vector(block[lay$offset[j] + seq_len(size[j]), , drop = FALSE]),
                              p$type, n))
        }
        c_j <- lay$count[j]
        rows <- lay$offset[j] + codec$size(p$ctype) + seq_len(c_j * size[j])
        list(count = rep.int(c_j, n),
             items = if (c_j > 0) codec$decode(as.vector(block[rows, , drop = FALSE]),
                                               p$type, n * c_j) else numeric())
      })
      names(values) <- vapply(props, `[[`, "", "name")
      return(list(values = values, pos = pos + rec * n))
    }
    rm(block)
  }
  ply_read_varying(src, pos, n, props, size, is_list, codec, truncated)
}

# Records whose lists vary in length (triangles mixed with quads): one pass
# finds where every record starts, then each property is decoded at once.
ply_read_varying <- function(src, pos, n, props, size, is_list, codec, truncated) {
  np <- length(props)
  nsrc <- length(src)
  lists <- which(is_list)
  nl <- length(lists)
  # Bytes (or tokens) before each list, and after the last one.
  gap <- numeric(nl)
  fixed <- 0
  li <- 0L
  for (j in seq_len(np)) {
    if (is_list[j]) {
      li <- li + 1L
      gap[li] <- fixed
      fixed <- 0
    } else {
      fixed <- fixed + size[j]
    }
  }
  tail_fixed <- fixed
  csize <- vapply(props[lists], function(p) codec$size(p$ctype), 1L)
  # Even with empty lists the records need this much: a corrupt count is
  # refused before anything of its size is allocated.
  if (n * (sum(size[!is_list]) + sum(csize)) > nsrc - pos) truncated()
  isize <- size[lists]
  count_at <- lapply(props[lists], function(p) codec$every(src, pos, p$ctype))
  starts <- numeric(n)
  counts <- matrix(0, nl, n)
  at <- pos
  for (i in seq_len(n)) {
    starts[i] <- at
    for (l in seq_len(nl)) {
      at <- at + gap[l]
      c_l <- count_at[[l]][at - pos + 1]
      if (is.na(c_l) || c_l < 0 || c_l != floor(c_l)) truncated()
      counts[l, i] <- c_l
      at <- at + csize[l] + c_l * isize[l]
    }
    at <- at + tail_fixed
    if (at > nsrc) truncated()
  }
  cur <- starts
  values <- vector("list", np)
  li <- 0L
  for (j in seq_len(np)) {
    p <- props[[j]]
    if (p$list) {
      li <- li + 1L
      cnt <- counts[li, ]
      nbytes <- cnt * size[j]
      from <- cur + csize[li] + 1
      at <- sequence(nbytes, from = from)
      values[[j]] <- list(count = cnt,
                          items = if (length(at)) codec$decode(src[at], p$type, sum(cnt))
                                  else numeric())
      cur <- cur + csize[li] + nbytes
    } else {
      at <- rep(cur, each = size[j]) + seq_len(size[j])
      values[[j]] <- codec$decode(src[at], p$type, n)
      cur <- cur + size[j]
    }
  }
  names(values) <- vapply(props, `[[`, "", "name")
  list(values = values, pos = cur[n])
}

# Offsets of the properties in the record at `pos`, the lengths of its
# lists and its size, read one property after the other.
ply_record_layout <- function(src, pos, props, size, codec, truncated) {
  np <- length(props)
  offset <- numeric(np)
  count <- numeric(np)
  off <- 0
  left <- length(src) - pos
  for (j in seq_len(np)) {
    offset[j] <- off
    p <- props[[j]]
    if (p$list) {
      cs <- codec$size(p$ctype)
      if (off + cs > left) truncated()
      c_j <- codec$decode(src[pos + off + seq_len(cs)], p$ctype, 1L)
      if (is.na(c_j) || c_j < 0) truncated()
      count[j] <- c_j
      off <- off + cs + c_j * size[j]
    } else {
      off <- off + size[j]
    }
    if (off > left) truncated()
  }
  list(offset = offset, count = count, size = off)
}

# The mesh3d from the vertex and face elements.
ply_mesh <- function(got, hdr, file) {
  v <- got$vertex
  if (is.null(v)) stop_file(file, "it has no \"vertex\" element")
  scalar <- !vapply(v, is.list, NA)
  missing_xyz <- setdiff(c("x", "y", "z"), names(v)[scalar])
  if (length(missing_xyz)) {
    stop_file(file, sprintf("its vertices have no propert%s %s",
                            if (length(missing_xyz) == 1L) "y" else "ies",
                            paste(missing_xyz, collapse = ", ")))
  }
  nv <- length(v$x)
  vb <- rbind(as.double(v$x), as.double(v$y), as.double(v$z), rep.int(1, nv))
  extra <- names(v)[scalar & !names(v) %in% c("x", "y", "z")]
  props <- structure(v[extra], names = extra, class = "data.frame",
                     row.names = .set_row_names(nv))
  it <- ply_triangles(got$face, nv, file)
  mesh <- mesh3d_list(vb, it, labels = if ("label" %in% extra) as.double(props$label))
  mesh$vertex_properties <- props
  mesh
}

ply_triangles <- function(face, nv, file) {
  if (is.null(face)) return(matrix(integer(), nrow = 3L))
  lists <- names(face)[vapply(face, is.list, NA)]
  name <- intersect(c("vertex_indices", "vertex_index"), lists)
  if (!length(name)) {
    if (length(lists) != 1L) {
      stop_file(file, "its faces have no list property \"vertex_indices\"")
    }
    name <- lists
  }
  corners <- face[[name[1]]]
  k <- corners$count
  idx <- corners$items
  if (length(idx) && (anyNA(idx) || any(idx != round(idx)) || min(idx) < 0 || max(idx) >= nv)) {
    bad <- which(is.na(idx) | idx != round(idx) | idx < 0 | idx >= nv)[1]
    stop_file(file, sprintf(
      "a face refers to vertex %s, but vertices are numbered from 0 to %s",
      format(idx[bad]), format(nv - 1)))
  }
  if (any(k < 3)) {
    f <- which(k < 3)[1]
    stop_file(file, sprintf("face %d has %d corner%s; a face needs at least 3", f, k[f],
                            if (k[f] == 1) "" else "s"))
  }
  if (all(k == 3)) return(matrix(as.integer(idx) + 1L, nrow = 3L))
  # A fan from each face's first corner.
  first <- cumsum(c(0, k[-length(k)]))
  face_of <- rep.int(seq_along(k), k - 2)
  j <- sequence(k - 2)
  base <- first[face_of]
  tri <- rbind(idx[base + 1], idx[base + j + 1], idx[base + j + 2])
  matrix(as.integer(tri) + 1L, nrow = 3L)
}
