# PLY files read back: what write_ply() wrote, bit for bit, and files of
# other writers in every encoding, checked against a hand-made cube; and
# read_ply() and alpha_hull()'s point intake giving every file the same
# verdict.

ply_file <- function(header, body = raw()) {
  f <- tempfile("tarnwick-", fileext = ".ply")
  con <- file(f, "wb")
  writeBin(charToRaw(paste0(paste(header, collapse = "\n"), "\n")), con)
  writeBin(if (is.character(body)) charToRaw(paste0(paste(body, collapse = "\n"), "\n"))
           else body, con)
  close(con)
  f
}

test_that("read_ply(write_ply(h)) gives back the coordinates, labels and triangles bit for bit", {
  p <- ball_cloud(300, seed = 12)
  lab <- sqrt(seq_len(300)) * pi # labels with all their bits in use
  lab[c(5, 77)] <- NA
  h <- alpha_hull(p, radius = 0.5, labels = lab)
  m <- read_ply(write_ply(h, tempfile(fileext = ".ply")))
  ref <- as.mesh3d(h)
  expect_s3_class(m, "mesh3d")
  expect_identical(m$vb, ref$vb)
  expect_identical(m$it, ref$it)
  expect_identical(m$labels, ref$labels)
  expect_identical(names(m$vertex_properties), "label")
  # Independent of the mesh code: every vertex is an input point, bit for
  # bit, and carries that point's label.
  rows <- corner_columns(m$vb[1:3, ], t(p))
  expect_false(anyNA(rows))
  expect_identical(m$labels, lab[rows])
  expect_setequal(oriented_keys(m$vb[1:3, as.vector(m$it)]), oriented_keys(h$vertices))

  bare <- read_ply(write_ply(h, tempfile(fileext = ".ply"), labels = FALSE))
  expect_null(bare$labels)
  expect_identical(dim(bare$vertex_properties), c(ncol(ref$vb), 0L))
  expect_identical(bare$vb, ref$vb)

  flat <- suppressWarnings(alpha_hull(cbind(1:4, c(0, 1, 0, 1), 0), alpha = 1))
  empty <- read_ply(write_ply(flat, tempfile(fileext = ".ply")))
  expect_identical(dim(empty$vb), c(4L, 0L))
  expect_identical(dim(empty$it), c(3L, 0L))
})

# The unit cube: 8 vertices, faces as quads wound outwards, the front one
# given as two triangles, so that list lengths vary; with properties of
# every integer type at their extremes, a face property after the corner
# list and an element of another kind after the faces.
cube_ply <- function(format, split_front = TRUE) {
  xyz <- rbind(c(0, 0, 0), c(1, 0, 0), c(1, 1, 0), c(0, 1, 0),
               c(0, 0, 1), c(1, 0, 1), c(1, 1, 1), c(0, 1, 1))
  props <- data.frame(red = c(0, 255, 1:6), flag = c(-2147483648, 2147483647, -1, 0, 1:4),
                      big = c(4294967295, 0, 2147483648, 1:5), small = c(-128, 127, -1, 0:4),
                      w = c(65535, 0:6), s = c(-32768, 32767, -1, 0:4))
  front <- if (split_front) list(c(0, 1, 5), c(0, 5, 4)) else list(c(0, 1, 5, 4))
  faces <- c(list(c(0, 3, 2, 1), c(4, 5, 6, 7)), front,
             list(c(2, 3, 7, 6), c(0, 4, 7, 3), c(1, 2, 6, 5)))
  header <- c("ply", sprintf("format %s 1.0", format), "comment made by hand",
              "obj_info for the tests", "element vertex 8",
              "property float x", "property float32 y", "property double z",
              "property uchar red", "property int flag", "property uint big",
              "property char small", "property ushort w", "property int16 s",
              sprintf("element face %d", length(faces)),
              "property list uchar int vertex_indices", "property uchar tag",
              "element edge 2", "property int vertex1", "property int vertex2", "end_header")
  vtypes <- c(4, 4, 8, 1, 4, 4, 1, 2, 2)
  if (format == "ascii") {
    body <- c(apply(cbind(xyz, as.matrix(props)), 1, function(r) paste(format(r, scientific = FALSE, trim = TRUE), collapse = " ")),
              vapply(faces, function(f) paste(length(f), paste(f, collapse = " "), 9), ""),
              "0 1", "2 3")
  } else {
    endian <- if (format == "binary_big_endian") "big" else "little"
    num <- function(v, size, what = "integer") {
      if (what == "double") return(writeBin(as.double(v), raw(), size = size, endian = endian))
      # Unsigned and extreme values through their two's-complement bits.
      v <- ifelse(v >= 2^(8 * size - 1), v - 2^(8 * size), v)
      if (size == 4) {
        v[v == -2147483648] <- NA
        return(writeBin(as.integer(v), raw(), size = 4, endian = endian))
      }
      writeBin(as.integer(v), raw(), size = size, endian = endian)
    }
    rec <- function(i) {
      c(num(xyz[i, 1], 4, "double"), num(xyz[i, 2], 4, "double"), num(xyz[i, 3], 8, "double"),
        num(props$red[i], 1), num(props$flag[i], 4), num(props$big[i], 4), num(props$small[i], 1),
        num(props$w[i], 2), num(props$s[i], 2))
    }
    body <- c(unlist(lapply(1:8, rec)),
              unlist(lapply(faces, function(f) c(num(length(f), 1), num(f, 4), num(9, 1)))),
              num(c(0, 1, 2, 3), 4))
  }
  list(file = ply_file(header, body), xyz = xyz, props = props)
}

test_that("ASCII, little- and big-endian files of other writers read the same", {
  # Fans of the quads from their first corner, in the file's winding.
  want_it <- 1L + matrix(c(0, 3, 2, 0, 2, 1, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                           2, 3, 7, 2, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5), nrow = 3)
  storage.mode(want_it) <- "integer"
  # All quads (one layout for every face) or quads and triangles mixed.
  variants <- expand.grid(format = c("ascii", "binary_little_endian", "binary_big_endian"),
                          split = c(TRUE, FALSE), stringsAsFactors = FALSE)
  for (v in seq_len(nrow(variants))) {
    format <- variants$format[v]
    cube <- cube_ply(format, variants$split[v])
    m <- read_ply(cube$file)
    expect_identical(m$vb, rbind(t(cube$xyz), 1, deparse.level = 0), label = format)
    expect_identical(m$it, want_it, label = format)
    expect_null(m$labels)
    expect_equal(m$vertex_properties, cube$props, ignore_attr = TRUE, label = format)
    expect_identical(names(m$vertex_properties), names(cube$props))
    chk <- mesh_check(m)
    expect_true(chk$closed && chk$oriented, label = format)
    expect_equal(surface_area(m), 6)
    # Outward: the divergence theorem gives the cube's volume with the sign
    # of outward normals.
    a <- m$vb[1:3, m$it[1, ]]; b <- m$vb[1:3, m$it[2, ]]; c <- m$vb[1:3, m$it[3, ]]
    vol <- sum(a[1, ] * (b[2, ] * c[3, ] - b[3, ] * c[2, ]) -
               a[2, ] * (b[1, ] * c[3, ] - b[3, ] * c[1, ]) +
               a[3, ] * (b[1, ] * c[2, ] - b[2, ] * c[1, ])) / 6
    expect_equal(vol, 1)
  }
})

test_that("a point cloud file has no triangles; a label property becomes the labels", {
  f <- ply_file(c("ply", "format ascii 1.0", "element vertex 3", "property double x",
                  "property double y", "property double z", "property double label",
                  "end_header"),
                c("0 0 0 7", "1 0 0 -1.5", "0 1 0 nan"))
  m <- read_ply(f)
  expect_identical(dim(m$it), c(3L, 0L))
  expect_identical(m$labels, c(7, -1.5, NaN))
  expect_identical(m$vb[1:3, 2], c(1, 0, 0))
})

test_that("malformed files are refused with what is wrong, never a crash", {
  vhead <- c("element vertex 2", "property float x", "property float y", "property float z")
  fhead <- c("element face 1", "property list uchar int vertex_indices")
  le <- "format binary_little_endian 1.0"
  f32 <- function(v) writeBin(as.double(v), raw(), size = 4, endian = "little")
  i32 <- function(v) writeBin(as.integer(v), raw(), size = 4, endian = "little")
  verts <- f32(c(0, 0, 0, 1, 0, 0))
  cases <- list(
    not_ply = list(c("hello", "world"), raw(), "not a PLY file"),
    no_end = list(c("ply", le, vhead), NULL, "no \"end_header\" line"),
    no_format = list(c("ply", vhead, "end_header"), verts, "no \"format\" line"),
    bad_format = list(c("ply", "format binary_middle_endian 1.0", vhead, "end_header"), verts,
                      "names no known format"),
    bad_type = list(c("ply", le, "element vertex 2", "property quad x", "end_header"), verts,
                    "line 4 of its header \\(\"property quad x\"\\)"),
    float_count = list(c("ply", le, vhead, "element face 1",
                         "property list float int vertex_indices", "end_header"), verts,
                       "property list <integer type>"),
    early_property = list(c("ply", le, "property float x", vhead, "end_header"), verts,
                          "comes before any element"),
    bad_count = list(c("ply", le, "element vertex -2", "end_header"), raw(), "whole count"),
    stray_line = list(c("ply", le, vhead, "vertices follow", "end_header"), verts,
                      "is not a PLY header line"),
    short_vertices = list(c("ply", le, vhead, "end_header"), verts[1:10],
                          "ends inside element \"vertex\" \\(2 records"),
    huge_count = list(c("ply", le, "element vertex 2000000000", "property float x",
                        "property float y", "property float z", fhead, "end_header"), verts,
                      "ends inside element \"vertex\""),
    huge_faces = list(c("ply", le, vhead, "element face 2000000000",
                        "property list uchar int vertex_indices", "end_header"),
                      c(verts, as.raw(3), i32(c(0, 1, 1))), "ends inside element \"face\""),
    long_list = list(c("ply", le, vhead, fhead, "end_header"), c(verts, as.raw(200), i32(0:2)),
                     "ends inside element \"face\""),
    bad_index = list(c("ply", le, vhead, fhead, "end_header"), c(verts, as.raw(3), i32(c(0, 1, 2))),
                     "refers to vertex 2, but vertices are numbered from 0 to 1"),
    negative_index = list(c("ply", le, vhead, fhead, "end_header"),
                          c(verts, as.raw(3), i32(c(0, -1, 1))), "refers to vertex -1"),
    two_corners = list(c("ply", le, vhead, fhead, "end_header"), c(verts, as.raw(2), i32(c(0, 1))),
                       "face 1 has 2 corners; a face needs at least 3"),
    no_z = list(c("ply", le, "element vertex 2", "property float x", "property float y",
                  "end_header"), verts[1:16], "no property z"),
    no_vertex = list(c("ply", le, "element thing 0", "property float x", "end_header"), raw(),
                     "no \"vertex\" element"),
    ascii_word = list(c("ply", "format ascii 1.0", vhead, "end_header"), c("0 0 0", "1 zero 0"),
                      "line 9 has \"zero\" where a number is due"),
    ascii_half_count = list(c("ply", "format ascii 1.0", vhead, fhead, "end_header"),
                            c("0 0 0", "1 0 0", "2.5 0 1 1"), "whole number of type uint8"),
    ascii_short = list(c("ply", "format ascii 1.0", vhead, fhead, "end_header"),
                       c("0 0 0", "1 0 0", "3 0 1"),
                       "line 12 has 3 values, too few for a record of element \"face\"")
  )
  for (nm in names(cases)) {
    case <- cases[[nm]]
    f <- if (is.null(case[[2]])) ply_file(case[[1]][-length(case[[1]])], raw())
         else ply_file(case[[1]], case[[2]])
    if (nm == "no_end") f <- ply_file(case[[1]])
    err <- expect_error(read_ply(f), case[[3]], class = "tarnwick_error_file", label = nm)
    expect_match(conditionMessage(err), f, fixed = TRUE, label = nm)
    expect_null(conditionCall(err))
  }
  # Bytes that are no text where the header should be.
  garbage <- ply_file("ply", c(as.raw(c(0, 255, 10)), charToRaw("end_header\n")))
  expect_error(read_ply(garbage), "its header is not text", class = "tarnwick_error_file")
  accents <- ply_file(c("ply", "format ascii 1.0", paste0("comment caf\u00e9 ", rawToChar(as.raw(255))), "element vertex 1",
                        "property float x", "property float y", "property float z", "end_header"),
                      "1 2 3")
  expect_identical(read_ply(accents)$vb[, 1], c(1, 2, 3, 1))
  empty <- tempfile(); file.create(empty)
  expect_error(read_ply(empty), "not a PLY file", class = "tarnwick_error_file")
  expect_error(read_ply(tempfile("tarnwick-none-")), "there is no such file",
               class = "tarnwick_error_file")
  expect_error(read_ply(tempdir()), "it is a folder", class = "tarnwick_error_file")
  expect_error(read_ply(c("a", "b")), "single file path", class = "tarnwick_error_argument")
})

# The bytes of a PLY file: header lines ended by `eol`, then the body (raw,
# or text lines ended by `eol`).
ply_bytes <- function(header, body = raw(), eol = "\n") {
  text <- function(lines) charToRaw(paste0(paste(lines, collapse = eol), eol))
  c(text(header), if (is.character(body)) text(body) else body)
}
f64 <- function(v, endian = "little") writeBin(as.double(v), raw(), size = 8, endian = endian)
f32 <- function(v, endian = "little") writeBin(as.double(v), raw(), size = 4, endian = endian)
i32 <- function(v, endian = "little") writeBin(as.integer(v), raw(), size = 4, endian = endian)
u8 <- function(v) as.raw(v)

test_that("read_ply() and the point intake give every PLY file the same verdict", {
  # Four points (a tetrahedron), with coordinates exact in single precision.
  p <- rbind(c(0, 0, 0), c(1, 0, 0), c(0, 1, 0), c(0.5, 0.25, 1))
  xyz <- c("property double x", "property double y", "property double z")
  hdr <- function(format, ..., n = 4) {
    c("ply", paste("format", format, "1.0"), sprintf("element vertex %d", n), ...)
  }
  ascii_rows <- sprintf("%g %g %g", p[, 1], p[, 2], p[, 3])
  le_rows <- f64(t(p))
  one <- function(i, extra = raw()) c(f64(p[i, ]), extra)
  cases <- list(
    # name = list(header, body, eol, NA (accepted: the four points) or the refusal)
    ascii = list(c(hdr("ascii", xyz), "end_header"), ascii_rows, "\n", NA),
    blanks_after_ply = list(c("ply  ", hdr("ascii", xyz)[-1], "end_header"), ascii_rows, "\n", NA),
    blanks_after_every_line = list(paste0(c(hdr("ascii", xyz), "end_header"), " \t "),
                                   paste0(ascii_rows, "  "), "\n", NA),
    crlf_ascii = list(c(hdr("ascii", xyz), "end_header"), ascii_rows, "\r\n", NA),
    crlf_binary = list(c(hdr("binary_little_endian", xyz), "end_header"), le_rows, "\r\n", NA),
    comments = list(c("ply", "comment made by hand", "format ascii 1.0", "obj_info a scanner",
                      "element vertex 4", "comment between", xyz, "end_header"),
                    ascii_rows, "\n", NA),
    extra_properties = list(c(hdr("ascii", "property uchar red", xyz[c(2, 1, 3)],
                                  "property float nx"), "end_header"),
                            sprintf("%d %g %g %g 0.5", 1:4, p[, 2], p[, 1], p[, 3]), "\n", NA),
    list_in_vertex_binary = list(
      c(hdr("binary_little_endian", xyz, "property list uchar int near"), "end_header"),
      c(one(1, u8(0)), one(2, c(u8(2), i32(c(2, 3)))), one(3, c(u8(1), i32(0))), one(4, u8(0))),
      "\n", NA),
    list_in_vertex_ascii = list(c(hdr("ascii", "property list uchar int near", xyz), "end_header"),
                                paste(c("0", "2 2 3", "1 0", "0"), ascii_rows), "\n", NA),
    element_before = list(c("ply", "format binary_little_endian 1.0", "element camera 2",
                            "property list uchar float view", "property uchar id",
                            "element vertex 4", xyz, "end_header"),
                          c(u8(2), f32(1:2), u8(1), u8(0), u8(2), le_rows), "\n", NA),
    element_after = list(c(hdr("ascii", xyz), "element edge 1", "property int a",
                           "property int b", "end_header"), c(ascii_rows, "0 1"), "\n", NA),
    big_endian_float = list(c(hdr("binary_big_endian", sub("double", "float", xyz)), "end_header"),
                            f32(t(p), "big"), "\n", NA),
    fewer_announced = list(c(hdr("ascii", xyz), "end_header"), c(ascii_rows, "9 9 9"), "\n", NA),
    # Refused, alike by both.
    empty = list(character(), raw(), "", "not a PLY file"),
    not_ply = list(c("plyx", "format ascii 1.0", "end_header"), raw(), "\n", "not a PLY file"),
    only_ply = list("ply", raw(), "\n", "no \"end_header\" line"),
    no_format = list(c("ply", "element vertex 4", xyz, "end_header"), ascii_rows, "\n",
                     "no \"format\" line"),
    unknown_format = list(c(hdr("binary_middle_endian", xyz), "end_header"), le_rows, "\n",
                          "line 2 of its header .* names no known format"),
    property_first = list(c("ply", "format ascii 1.0", xyz[1], "element vertex 4", xyz,
                            "end_header"), ascii_rows, "\n", "line 3 .* comes before any element"),
    unknown_type = list(c(hdr("ascii", "property quad x", xyz[-1]), "end_header"), ascii_rows, "\n",
                        "line 4 of its header \\(\"property quad x\"\\)"),
    float_list_count = list(c(hdr("ascii", xyz, "property list float int near"), "end_header"),
                            paste(ascii_rows, "0"), "\n", "property list <integer type>"),
    named_twice = list(c(hdr("ascii", xyz, xyz[1]), "end_header"), ascii_rows, "\n",
                       "names a property of its element a second time"),
    fractional_count = list(c("ply", "format ascii 1.0", "element vertex 2.5", xyz, "end_header"),
                            ascii_rows, "\n", "with a whole count"),
    stray_line = list(c(hdr("ascii", xyz), "points follow", "end_header"), ascii_rows, "\n",
                      "\\(\"points follow\"\\) is not a PLY header line"),
    no_vertex = list(c("ply", "format ascii 1.0", "element point 4", xyz, "end_header"),
                     ascii_rows, "\n", "no \"vertex\" element"),
    no_z = list(c(hdr("ascii", xyz[1:2]), "end_header"), sprintf("%g %g", p[, 1], p[, 2]), "\n",
                "no property z \\(they have: x, y\\)"),
    list_x = list(c(hdr("ascii", "property list uchar float x", xyz[2:3]), "end_header"),
                  paste("1", ascii_rows), "\n", "no property x"),
    truncated_binary = list(c(hdr("binary_little_endian", xyz), "end_header"), le_rows[1:90],
                            "\n", "ends inside element \"vertex\" \\(4 records announced\\)"),
    more_announced = list(c(hdr("ascii", xyz, n = 5), "end_header"), ascii_rows, "\n",
                          "ends inside element \"vertex\" \\(5 records announced\\)"),
    count_that_lies = list(c(hdr("binary_little_endian", xyz, n = 2e9), "end_header"), le_rows,
                           "\n", "ends inside element \"vertex\" \\(2000000000 records"),
    list_past_the_end = list(c(hdr("binary_little_endian", xyz, "property list uint int near"),
                               "end_header"), c(one(1, i32(1e9)), raw(40)), "\n",
                             "ends inside element \"vertex\""),
    negative_list = list(c(hdr("binary_little_endian", xyz, "property list char int near"),
                           "end_header"), c(one(1, as.raw(255)), one(2, u8(0)), one(3, u8(0)), one(4, u8(0))),
                         "\n",
                         "record 1 of element \"vertex\" has a list of -1 items"),
    too_few_values = list(c(hdr("ascii", xyz), "end_header"), c("1 2", ascii_rows[2:4]), "\n",
                          "line 8 has 2 values, too few for a record of element \"vertex\""),
    too_many_values = list(c(hdr("ascii", xyz), "end_header"), c(ascii_rows[1:3], "1 2 3 4"),
                           "\n", "line 11 has 4 values where a record of element \"vertex\" has 3"),
    half_a_uchar = list(c(hdr("ascii", xyz, "property uchar red"), "end_header"),
                        paste(ascii_rows, c(1, 2, 2.5, 3)), "\n",
                        "line 11 has 2.5 where a whole number of type uint8 is due"),
    uchar_too_big = list(c(hdr("ascii", xyz, "property uchar red"), "end_header"),
                         paste(ascii_rows, c(1, 2, 256, 3)), "\n", "whole number of type uint8")
  )
  # NUL bytes: in the header, not text; in an ASCII body, not a number.
  with_nul <- function(bytes, before) {
    at <- grepRaw(before, bytes, fixed = TRUE)
    c(bytes[seq_len(at - 1)], as.raw(0), bytes[-seq_len(at - 1)])
  }
  cases$nul_in_header <- list(with_nul(ply_bytes(c(hdr("ascii", xyz), "end_header"), ascii_rows),
                                       "end_header"), NULL, "", "its header is not text")
  cases$nul_in_body <- list(with_nul(ply_bytes(c(hdr("ascii", xyz), "end_header"), ascii_rows),
                                     " 0.25"), NULL, "", "line 11 has \"0.5\\?\" where a number is due")
  dir <- scratch_dir()
  for (nm in names(cases)) {
    cs <- cases[[nm]]
    f <- file.path(dir, paste0(nm, ".ply"))
    bytes <- if (is.null(cs[[2]])) cs[[1]] else if (!length(cs[[1]])) raw() else
      ply_bytes(cs[[1]], cs[[2]], cs[[3]])
    writeBin(bytes, f)
    mesh <- tryCatch(read_ply(f), error = function(e) e)
    points <- tryCatch(TarnwickGeometry::read_point_file(f), error = function(e) e)
    if (is.na(cs[[4]])) {
      expect_false(inherits(mesh, "error"), label = paste(nm, "by read_ply()"))
      expect_false(inherits(points, "error"), label = paste(nm, "by the point intake"))
      if (inherits(mesh, "error") || inherits(points, "error")) next
      expect_identical(mesh$vb[1:3, ], t(p), label = nm)
      expect_identical(points$points, t(p), label = nm)
      expect_identical(points$labels, as.double(1:4), label = nm)
      expect_identical(alpha_hull(f, alpha = 100)$n_points, 4, label = nm)
    } else {
      for (res in list(mesh, points)) {
        expect_s3_class(res, "tarnwick_error_file")
        expect_match(conditionMessage(res), cs[[4]], label = nm)
        expect_match(conditionMessage(res), sprintf("cannot read \"%s\": ", f), fixed = TRUE,
                     label = nm)
      }
      expect_identical(conditionMessage(mesh), conditionMessage(points), label = nm)
      expect_error(alpha_hull(f, alpha = 1), conditionMessage(mesh), fixed = TRUE,
                   class = "tarnwick_error_file", label = nm)
    }
  }
})

test_that("what only a mesh needs is checked by read_ply() alone: the faces and finite points", {
  dir <- scratch_dir()
  vhead <- c("ply", "format ascii 1.0", "element vertex 4", "property float x",
             "property float y", "property float z")
  rows <- c("0 0 0", "1 0 0", "0 1 0", "0 0 1")
  cut_faces <- file.path(dir, "cut.ply")
  writeBin(ply_bytes(c(vhead, "element face 2", "property list uchar int vertex_indices",
                       "end_header"), c(rows, "3 0 1 2")), cut_faces)
  expect_error(read_ply(cut_faces), "ends inside element \"face\" \\(2 records announced\\)",
               class = "tarnwick_error_file")
  # The points are all there: the intake, which reads no faces, takes them.
  expect_identical(ncol(TarnwickGeometry::read_point_file(cut_faces)$points), 4L)
  # Faces before the vertices: read after them, from the start of the body
  # again, and a fault among them named by its line in the file.
  faces_first <- file.path(dir, "faces_first.ply")
  writeBin(ply_bytes(c("ply", "format ascii 1.0", "element face 2",
                       "property list uchar int vertex_indices", vhead[-(1:2)], "end_header"),
                     c("3 0 1 2", "3 0 x 3", rows)), faces_first)
  expect_error(read_ply(faces_first), "line 11 has \"x\" where a number is due",
               class = "tarnwick_error_file")
  writeBin(ply_bytes(c("ply", "format ascii 1.0", "element face 2",
                       "property list uchar int vertex_indices", vhead[-(1:2)], "end_header"),
                     c("3 0 1 2", "4 0 2 3 1", rows)), faces_first)
  expect_identical(read_ply(faces_first)$it, matrix(c(1L, 2L, 3L, 1L, 3L, 4L, 1L, 4L, 2L), 3))
  # A point that is not finite makes a mesh vertex, but no point of a cloud.
  nan_point <- file.path(dir, "nan.ply")
  writeBin(ply_bytes(c(vhead, "end_header"), c(rows[1:3], "0 nan 1")), nan_point)
  expect_identical(read_ply(nan_point)$vb[2, 4], NaN)
  expect_error(alpha_hull(nan_point, alpha = 1), "point 4 \\(vertex 4 of .*\\) has a non-finite y",
               class = "tarnwick_error_file")
})

test_that("a path that is not a regular file is refused before it is opened", {
  dir <- scratch_dir()
  expect_error(read_ply(dir), "it is a folder, not a file", class = "tarnwick_error_file")
  expect_error(read_ply(a_device()), "it is a device, not a regular file",
               class = "tarnwick_error_file")
  # A FIFO with no writer: opening it would wait for ever.
  fifo <- make_fifo(file.path(dir, "pipe.ply"))
  expect_error(read_ply(fifo), sprintf("cannot read \"%s\": it is a FIFO", fifo), fixed = TRUE,
               class = "tarnwick_error_file")
})
