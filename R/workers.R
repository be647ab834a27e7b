# What the plan's workers see of the files a call shares with them: the
# folder of its store and part files and, for LAS and LAZ files, the input
# files they read. A worker on this machine can still have a /tmp of its
# own (a per-job /tmp on Slurm, a container), and one on another machine
# can share the folder over a network file system, so this is asked of the
# workers themselves, by a probe before the work, never guessed from host
# names. Where some worker does not see the folder, every job is sent its
# points (future cannot choose the worker a job goes to); where a call
# needs the folder itself (the parts of `filename`, a folder the user
# named with options(tarnwick.tile_dir)), it stops before any work.

# The folder the store and the parts of a call go into: the one the user
# named for them, else beside the output file (a cluster's workers often
# see it on a shared file system), else the session's temporary folder.
work_base <- function(filename = NULL) {
  getOption("tarnwick.tile_dir") %||% if (!is.null(filename)) dirname(filename) else tempdir()
}

# What the workers of this call's plan see, as worker_sight() reports it,
# or everything where the call shares no file with them: its tiles or
# groups run in this process (on its threads), or their points are sent
# anyway. Refuses a folder the workers must see and do not, before any
# work where the call will surely use it; where it may not (tiles =
# "auto" can choose no tiles), the folder is refused when the tiles need
# it (need_folder()).
call_sight <- function(req) {
  src <- req$source
  shares <- if (!is.null(req$by)) {
    !is.null(src$file) || !is.null(req$filename)
  } else {
    !is.null(req$tiles) && (!is.null(src$file) || !use_threads())
  }
  if (!shares) return(list(folder = TRUE, files = TRUE))
  base <- work_base(req$filename)
  sight <- worker_sight(base, src$las$files)
  # The session's temporary folder is only a default: jobs that cannot
  # read it get their points instead.
  needed <- !is.null(req$filename) || !is.null(getOption("tarnwick.tile_dir"))
  if (needed && isFALSE(sight$folder)) {
    if (!identical(req$tiles, "auto") || !is.null(req$by)) stop_unseen(base, req$filename)
    sight$unseen <- base
  }
  sight
}

# Where tiles go to the workers: the refusal call_sight() left for then.
need_folder <- function(sight, filename = NULL) {
  if (!is.null(sight$unseen)) stop_unseen(sight$unseen, filename)
}

# Asks the plan's workers whether they see `folder` (a token of random
# name and content written there, read back on each worker) and `files`
# (each there with the size it has here). `folder` and `files` come back
# TRUE when every worker sees them, FALSE when some worker does not, NA
# when those asked see them but not every worker could be asked. Futures
# that run in this session, in processes forked from it or started by it
# (callr), see what it sees and are not asked.
#
# A cluster's workers (multisession, cluster) are a fixed set of
# processes: one probe per worker, all launched before any is collected,
# occupy one worker each, and the workers' identities check that they
# did. A plan that starts a process per future elsewhere (batchtools) is
# asked a few times; each answer is only where that future ran.
worker_sight <- function(folder, files = NULL) {
  all <- list(folder = TRUE, files = TRUE)
  if (!requireNamespace("future", quietly = TRUE) || in_session() ||
      inherits(future::plan(), c("multicore", "callr"))) {
    return(all)
  }
  files <- as.character(files)
  sizes <- unname(file.size(files))
  token <- tempfile(".tarnwick-probe-", tmpdir = folder)
  # R's own names for temporary files are random without the user's
  # random number generator.
  word <- basename(tempfile("probe-"))
  on.exit(unlink(token), add = TRUE)
  written <- tryCatch({
    writeLines(word, token)
    TRUE
  }, error = function(e) FALSE, warning = function(w) FALSE)
  # A folder this session cannot write to fails as such when the work
  # folder is made there.
  if (!written) return(all)
  workers <- worker_count()
  asked <- if (inherits(future::plan(), "cluster")) workers else min(workers, 4L)
  probes <- lapply(seq_len(asked), function(i) future::future({
    seen <- tryCatch(identical(readLines(token, warn = FALSE), word),
                     error = function(e) FALSE, warning = function(w) FALSE)
    list(worker = paste(Sys.info()[["nodename"]], Sys.getpid(), tempdir()), folder = seen,
         files = identical(unname(file.size(files)), sizes))
  }, globals = list(token = token, word = word, files = files, sizes = sizes),
  packages = character(), seed = NULL, label = sprintf("Tarnwick probe %d", i)))
  got <- tryCatch(lapply(probes, future::value), error = function(e) {
    stop(tarnwick_condition("tarnwick_error_workers", sprintf(
      "the plan's workers did not answer a first small future (%s): check the plan, e.g. with future::value(future::future(Sys.getpid())).",
      conditionMessage(e)), folder = folder))
  })
  every <- length(unique(vapply(got, `[[`, "", "worker"))) == asked
  answer <- function(field) {
    seen <- vapply(got, `[[`, NA, field)
    if (!all(seen)) FALSE else if (every) TRUE else NA
  }
  list(folder = answer("folder"), files = answer("files"))
}

# The refusal of a folder the workers must write to or read from and do
# not see: before any work, with the folder and what to do.
stop_unseen <- function(folder, filename = NULL) {
  why <- "(some have a file system of their own: another machine, a private /tmp)"
  msg <- if (!is.null(getOption("tarnwick.tile_dir"))) {
    sprintf(paste(
      "the plan's workers cannot see the folder \"%s\" of options(tarnwick.tile_dir), where the",
      "store and the parts go %s. Set options(tarnwick.tile_dir = ) to a folder that this",
      "session and every worker see (a shared file system)."), folder, why)
  } else {
    sprintf(paste(
      "the plan's workers cannot see the folder \"%s\" of `filename`, where they write its",
      "parts %s. Set options(tarnwick.tile_dir = ) to a folder that this session and every",
      "worker see (a shared file system), for the parts, or give a `filename` in such a folder."),
      folder, why)
  }
  stop(tarnwick_condition("tarnwick_error_workers", msg, folder = folder))
}

# On a worker, before it reads shared files: NULL when it sees all of
# `paths`, else what the error says (which one it cannot see, what to do).
unseen_text <- function(paths) {
  gone <- as.character(paths)[!file.exists(as.character(paths))]
  if (!length(gone)) return(NULL)
  sprintf(paste(
    "this worker cannot see \"%s\", which the session sees (its file system is not the",
    "session's): set options(tarnwick.tile_dir = ) to a folder every worker sees."), gone[1])
}

# For the tests only (internal): with TARNWICK_TEST_SIGINT_GROUP set to
# "<n>:<folder>" in a worker's environment, that worker's first tile or
# batch of groups waits, where an interrupt reaches it, until n workers
# have come (each leaves a file in the folder), and the first of them
# then sends SIGINT to the whole process group, as a terminal's Ctrl-C
# does: every process is hit at a known phase, whatever the timing.
sigint_hook <- function() {
  setting <- Sys.getenv("TARNWICK_TEST_SIGINT_GROUP")
  if (!nzchar(setting)) return(invisible())
  n <- as.integer(sub(":.*$", "", setting))
  dir <- sub("^[^:]*:", "", setting)
  me <- file.path(dir, Sys.getpid())
  if (file.exists(me)) return(invisible())
  file.create(me)
  for (i in seq_len(3000)) {
    came <- list.files(dir)
    if (length(came) >= n) break
    Sys.sleep(0.01)
  }
  if (length(came) >= n && min(as.integer(came)) == Sys.getpid()) {
    # R ignores SIGINT while it waits for a command, so the group's signal
    # spares this process, which then sends itself one: one each.
    system2("kill", c("-INT", "0"))
    tools::pskill(Sys.getpid(), tools::SIGINT)
  }
  Sys.sleep(30)
  invisible()
}
