# Process health over many calls and under Ctrl-C, in child R processes:
# resident memory must level off, and an interrupted call must leave R
# usable and release what it had built.

`%||%` <- function(a, b) if (is.null(a)) b else a

# AddressSanitizer keeps freed blocks in a quarantine, so resident memory
# says nothing about leaks there (make check-sanitize); the calls still run.
under_asan <- function() grepl("asan", Sys.getenv("LD_PRELOAD"), fixed = TRUE)

# make check-valgrind follows only the test runner, not these children, and
# the runner's own share (comparing large results) is slow there.
skip_under_valgrind <- function() {
  skip_if(nzchar(Sys.getenv("TARNWICK_UNDER_VALGRIND")), "child processes are not under valgrind")
}

test_that("1000 calls on 1000 points: memory levels off, error paths included", {
  skip_if_not_installed("callr")
  skip_under_valgrind()
  rss <- callr::r(function(lib) {
    .libPaths(lib)
    vm_rss <- function() {
      gc()
      line <- grep("^VmRSS:", readLines("/proc/self/status"), value = TRUE)
      as.numeric(gsub("[^0-9]", "", line))
    }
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
  }, args = list(lib = .libPaths()))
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
  vm_rss <- function() rs$run(function() {
    gc()
    line <- grep("^VmRSS:", readLines("/proc/self/status"), value = TRUE)
    as.numeric(gsub("[^0-9]", "", line))
  })
  reference <- rs$run(function() {
    set.seed(4)
    p <<- matrix(runif(3 * 2e5), 3)
    Tarnwick:::fas_cpp_with_labels(p, 1e-3, seq_len(ncol(p)), TRUE)
  })
  # The baseline is the size after one whole call: the allocator keeps much
  # of what a call freed, so an interrupted call may leave anything between
  # the size before a call and this one, depending on where it stopped.
  after_call <- vm_rss()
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
    rss <- c(rss, vm_rss())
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
