# Process health over many calls and under Ctrl-C, in child R processes:
# resident memory must level off, and an interrupted call must leave R
# usable and release what it had built.

`%||%` <- function(a, b) if (is.null(a)) b else a

# AddressSanitizer keeps freed blocks in a quarantine, so resident memory
# says nothing about leaks there (make check-sanitize); the calls still run.
under_asan <- function() grepl("asan", Sys.getenv("LD_PRELOAD"), fixed = TRUE)

# Resident memory in kB after a collection, for child processes: made in
# the base environment, so that it travels to them alone.
vm_rss <- local(function() {
  gc()
  line <- grep("^VmRSS:", readLines("/proc/self/status"), value = TRUE)
  as.numeric(gsub("[^0-9]", "", line))
}, baseenv())

# make check-valgrind follows only the test runner, not these children, and
# the runner's own share (comparing large results) is slow there.
skip_under_valgrind <- function() {
  skip_if(nzchar(Sys.getenv("TARNWICK_UNDER_VALGRIND")), "child processes are not under valgrind")
}

test_that("1000 calls on 1000 points: memory levels off, error paths included", {
  skip_if_not_installed("callr")
  skip_under_valgrind()
  rss <- callr::r(function(lib, vm_rss) {
    .libPaths(lib)
    set.seed(3)
    p <- matrix(runif(3000), 3)
    bad <- p
    bad[3, 1000] <- NaN
    after <- numeric()
    for (i in 1:1000) {
      # Every way out of the routine: a result, warnings, an error thrown
      # after the intake, and a warning turned into an R error (a jump out
      # of the middle of the native code).
      switch(i %% 4 + 1,
             Tarnwick:::fas_cpp_with_labels(p, 0.01, seq_len(1000), TRUE),
             suppressWarnings(Tarnwick:::fas_cpp_with_labels(p, 0.01, seq_len(990), TRUE)),
             try(Tarnwick:::fas_cpp_with_labels(bad, 0.01, seq_len(1000), TRUE), silent = TRUE),
             try(local({
               op <- options(warn = 2)
               on.exit(options(op))
               Tarnwick:::fas_cpp_with_labels(p, 0.01, seq_len(990), TRUE)
             }), silent = TRUE))
      # R's own heap grows and shrinks with its collector's timing; regular
      # collections keep it steady, so what is left to grow is native memory.
      if (i %% 25 == 0) gc()
      if (i %in% c(100, 1000)) after <- c(after, vm_rss())
    }
    after
  }, args = list(lib = .libPaths(), vm_rss = vm_rss))
  skip_if(anyNA(rss), "no /proc/self/status here")
  skip_if(under_asan(), "resident memory under AddressSanitizer")
  expect_lte(rss[2], 1.05 * rss[1])
})

# A Ctrl-C is honoured at the call's checks between its phases. The
# companion's test hook runs the routine's own computation and sends the
# process SIGINT just before a chosen check, as a user's Ctrl-C would, so
# every phase is hit whatever the machine's speed or load.
test_that("Ctrl-C at each phase of a call leaves R usable and frees the call's memory", {
  skip_if_not_installed("callr")
  skip_on_os("windows")
  skip_under_valgrind()
  rs <- callr::r_session$new(options = callr::r_session_options(libpath = .libPaths()))
  on.exit(rs$close())
  session_rss <- function() rs$run(vm_rss)
  reference <- rs$run(function() {
    set.seed(4)
    p <<- matrix(runif(3 * 2e5), 3)
    Tarnwick:::fas_cpp_with_labels(p, 1e-3, seq_len(ncol(p)), TRUE)
  })
  # The baseline is the size after one whole call: the allocator keeps much
  # of what a call freed, so an interrupted call may leave anything between
  # the size before a call and this one, depending on where it stopped.
  after_call <- session_rss()
  hook <- function(phase) {
    TarnwickGeometry:::interrupted_hull(p, 1e-3, as.double(seq_len(ncol(p))), TRUE, phase)
  }
  rss <- numeric()
  # After the intake, the triangulation, the ranked cells, the boundary,
  # and just before the result is written.
  for (phase in 1:5) {
    out <- rs$run_with_output(hook, args = list(phase = phase))
    expect_s3_class(out$error, "error")
    expect_match(conditionMessage(out$error$parent %||% out$error), "interrupt")
    expect_identical(rs$get_state(), "idle")
    rss <- c(rss, session_rss())
  }
  # R still works, and so do the routine and the hook without an interrupt,
  # with the same answer.
  expect_identical(rs$run(function() 1 + 1), 2)
  expect_identical(rs$run(hook, args = list(phase = 0L)), reference)
  expect_identical(rs$run(function() Tarnwick:::fas_cpp_with_labels(p, 1e-3, seq_len(ncol(p)), TRUE)),
                   reference)
  # An interrupted call that kept its triangulation would add about as much
  # as the first call took.
  skip_if(under_asan(), "resident memory under AddressSanitizer")
  expect_lte(max(rss), 1.1 * after_call)
})

test_that("a share refused under options(warn = 2) leaves no memory behind", {
  skip_if_not_installed("callr")
  skip_under_valgrind()
  # Shares of 1e6 points whose corners were converted with a warning:
  # under warn = 2 that warning jumped out of join_tiles() and left every
  # share preserved, 23 MB a call. The routine itself is called, past the
  # R function's checks.
  rss <- callr::r(function(lib, vm_rss) {
    .libPaths(lib)
    join <- TarnwickGeometry:::`_TarnwickGeometry_join_tiles`
    set.seed(1)
    p <- matrix(runif(3e6), 3)
    good <- list(points = p, labels = as.double(seq_len(1e6)), corners = 0:5, regular = 1L)
    bad <- list(points = p, labels = good$labels, corners = c(0, 1, 1e10), regular = 1L)
    options(warn = 2)
    run <- function(k) {
      for (i in seq_len(k)) {
        bad$points <- p + i
        try(.Call(join, list(good, bad)), silent = TRUE)
      }
    }
    run(5)
    before <- vm_rss()
    run(20)
    c(before, vm_rss())
  }, args = list(lib = .libPaths(), vm_rss = vm_rss))
  skip_if(anyNA(rss), "no /proc/self/status here")
  skip_if(under_asan(), "resident memory under AddressSanitizer")
  # 20 leaked shares would be 460 MB
  expect_lt(rss[2] - rss[1], 100 * 1024)
})

test_that("Ctrl-C in the companion's long loops leaves R usable", {
  skip_if_not_installed("callr")
  skip_on_os("windows")
  skip_under_valgrind()
  rs <- callr::r_session$new(options = callr::r_session_options(libpath = .libPaths()))
  on.exit(rs$close())
  # 2000 triangles that each cover a 10,000 x 10,000 grid: minutes of work.
  rs$run(function() {
    big <- cbind(c(-1, -1, 0), c(3, -1, 0), c(-1, 3, 0))
    tris <- big[, rep(1:3, 2000)]
    tris[3, ] <- rep(seq_len(2000), each = 3)
    assign("tris", tris, envir = globalenv())
  })
  rs$call(function() TarnwickGeometry::pixel_owners(tris, c(0, 1, 0, 1), c(1e4, 1e4)))
  Sys.sleep(1)
  rs$interrupt()
  rs$poll_process(60000)
  out <- rs$read()
  expect_match(conditionMessage(out$error), "interrupt")
  expect_identical(rs$get_state(), "idle")
  expect_identical(rs$run(function() {
    TarnwickGeometry::pixel_owners(tris[, 1:6], c(0, 1, 0, 1), c(10, 10))
  }), 2L)
})
