#' Threads of this process
#'
#' The routines that run on threads ([alpha_tiles()],
#' [alpha_hull_groups_threaded()]) take their number as an argument,
#' `threads`, whose default is `thread_count()`: the option
#' `tarnwick.threads` when it is set, else the cores this process may use
#' ([parallelly::availableCores()], which follows the limits of
#' `R CMD check`, of cgroups and of job schedulers). The threads are TBB's,
#' through 'RcppParallel', in an arena of that size made for each call
#' (`RcppParallel::setThreadOptions()` is not used; TBB's limit on its
#' threads is raised for the call's duration only, when it is below the
#' number asked for). The calling R thread takes no part in the work: it
#' watches for Ctrl-C, and an interrupt cancels the work and waits for the
#' running parts to end their current step (a tile's triangulation, a
#' group) before R gets control back, so that no thread is left working.
#'
#' @return A whole number >= 1.
#' @examples
#' thread_count()
#' old <- options(tarnwick.threads = 2)
#' thread_count()
#' options(old)
#' @export
thread_count <- function() {
  opt <- getOption("tarnwick.threads")
  if (!is.null(opt)) return(check_threads(opt, "options(tarnwick.threads)"))
  max(1L, as.integer(parallelly::availableCores()))
}

check_threads <- function(x, name = "threads") check_whole(x, name, 1, 1024)

check_progress <- function(x) {
  if (!is.null(x) && !is.function(x)) {
    stop_arg(sprintf("`progress` must be NULL or a function of one argument (the number of parts just finished), not %s.",
                     describe(x)))
  }
  x
}

# For the tests: c(run, jobs) makes a threaded routine raise SIGINT on R's
# thread once `jobs` jobs of its `run`-th run (from 1) are done, as a
# user's Ctrl-C at that moment would (internal option).
thread_hook <- function() {
  h <- getOption("TarnwickGeometry.interrupt_hook")
  if (is.null(h)) return(c(0L, 0L))
  as.integer(h)
}

# Job bodies running on threads of this process now: 0 between calls (for
# the tests).
threads_running <- function() .Call(`_TarnwickGeometry_threads_running`)
