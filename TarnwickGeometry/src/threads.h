// Jobs on threads of the calling process: TBB (RcppParallel's) runs them
// in an arena of the size asked for, while the calling thread, R's, stays
// out of it and does what only it may do: it polls for Ctrl-C, takes in
// each job's result as it finishes (R allocations, R callbacks) and, when
// the user interrupts or something fails, cancels the jobs and waits for
// the running ones to finish before the call returns or throws. No job
// outlives the call, and no worker ever touches R.
//
// Jobs may fail: the failure of the lowest-numbered failing job is the
// run's, as if the jobs had run one after the other (later jobs are then
// skipped, earlier ones still run), so a failing call reports the same
// error with any number of threads.
#ifndef TARNWICK_GEOMETRY_THREADS_H
#define TARNWICK_GEOMETRY_THREADS_H

// One shared library must not mix translation units with and without
// CGAL's thread support (the two define CGAL's inline functions
// differently): the package's Makevars sets it for every file.
#ifndef CGAL_HAS_THREADS
#error "TarnwickGeometry is compiled with CGAL_HAS_THREADS (src/Makevars.in)"
#endif

#include <Rcpp.h>

#include <tbb/global_control.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace threads {

// Thrown inside a job by Stop::check() to leave it early.
struct Cancelled {};

// Job bodies running now, in any run of the process: 0 whenever no call
// is under way (the tests ask for it after an interrupt).
inline std::atomic<int>& running() {
  static std::atomic<int> n(0);
  return n;
}

// For the tests: the calling thread raises SIGINT, as a user's Ctrl-C
// would, once `after` jobs of the run numbered `phase` (from 1, in the
// order a call makes its runs) have finished; phase 0 never.
struct Hook {
  int phase = 0, after = 0;
};

// What a job may ask between its phases.
class Stop {
 public:
  // Whether job `j` should not go on: the run was cancelled, or a job
  // before it failed.
  bool now(std::size_t j) const {
    return cancelled_.load(std::memory_order_relaxed) ||
           failed_.load(std::memory_order_relaxed) < j;
  }
  void check(std::size_t j) const {
    if (now(j)) throw Cancelled();
  }

 private:
  friend class Runner;
  std::atomic<bool> cancelled_{false};
  std::atomic<std::size_t> failed_{std::numeric_limits<std::size_t>::max()};
};

// The runs of one call, on up to `threads` threads each.
class Runner {
 public:
  // `progress`: NULL, or an R function of one argument (the number of
  // jobs finished since its last call), called on the calling thread.
  Runner(int threads, SEXP progress = R_NilValue, Hook hook = Hook())
      : threads_(std::max(1, threads)), progress_(progress), hook_(hook) {}

  int threads() const { return threads_; }

  // job(j, stop) for j = 0 .. count - 1 on the threads (it must not touch
  // R; it may throw std exceptions); done(j) on the calling thread for
  // each job that completed, in the order they complete (it may use R's
  // API: an R error in it becomes a C++ exception here, the jobs are
  // cancelled and waited for, and the error goes on to R). With
  // `amounts` (one per job), the progress function hears of each job
  // done as that amount of work.
  template <class Job, class Done>
  void run(std::size_t count, const Job& job, const Done& done,
           const std::vector<double>* amounts = nullptr) {
    ++phase_;
    if (count == 0) return;
    Stop stop;
    Shared shared(count);
    const int width = static_cast<int>(std::min<std::size_t>(threads_, count));
    // The calling thread takes no slot: all `width` are the workers'. TBB
    // starts one worker fewer than the machine has cores unless a larger
    // limit is in force; this one lasts for the run only.
    std::unique_ptr<tbb::global_control> limit;
    if (static_cast<std::size_t>(width) + 1 >
        tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism)) {
      limit.reset(new tbb::global_control(tbb::global_control::max_allowed_parallelism,
                                          static_cast<std::size_t>(width) + 1));
    }
    tbb::task_arena arena(width, 0);
    tbb::task_group group;
    std::size_t queued = 0, finished = 0;
    try {
      for (; queued < count; ++queued) {
        const std::size_t j = queued;
        arena.enqueue(group.defer([&job, &stop, &shared, j] { body(job, stop, shared, j); }));
      }
      std::vector<std::size_t> ready;
      bool all = false;
      while (!all) {
        {
          std::unique_lock<std::mutex> lock(shared.mutex);
          shared.changed.wait_for(lock, std::chrono::milliseconds(20), [&shared] {
            return !shared.completed.empty() || shared.left == 0;
          });
          ready.swap(shared.completed);
          all = shared.left == 0;
        }
        double amount = 0;
        for (std::size_t k = 0; k < ready.size(); ++k) {
          if (stop.now(ready[k])) continue;
          unwind([&] { done(ready[k]); });
          if (amounts) amount += (*amounts)[ready[k]];
        }
        finished += ready.size();
        if (amount > 0 && progress_ != R_NilValue) {
          unwind([&] {
            const Rcpp::Function report_to(progress_);
            report_to(amount);
          });
        }
        ready.clear();
        if (hook_.phase == phase_ && finished >= static_cast<std::size_t>(hook_.after) &&
            !hooked_) {
          hooked_ = true;
          std::raise(SIGINT);
        }
        Rcpp::checkUserInterrupt();
      }
    } catch (...) {
      stop.cancelled_ = true;
      group.cancel();
      finish(arena, group);
      throw;
    }
    finish(arena, group);
    const std::size_t failed = stop.failed_.load();
    if (failed < count) std::rethrow_exception(shared.error[failed]);
  }

 private:
  struct Shared {
    explicit Shared(std::size_t count) : left(count), error(count) {}
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::size_t> completed;  // since the calling thread last looked
    std::size_t left;                    // jobs not yet over (run or skipped)
    std::vector<std::exception_ptr> error;
  };

  template <class Job>
  static void body(const Job& job, Stop& stop, Shared& shared, std::size_t j) {
    ++running();
    bool completed = false;
    try {
      if (!stop.now(j)) {
        job(j, static_cast<const Stop&>(stop));
        completed = true;
      }
    } catch (const Cancelled&) {
    } catch (...) {
      shared.error[j] = std::current_exception();
      std::size_t seen = stop.failed_.load();
      while (j < seen && !stop.failed_.compare_exchange_weak(seen, j)) {
      }
    }
    --running();
    // Nothing of the run is touched after the lock is released: the
    // calling thread may return as soon as it sees the last job over.
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (completed) shared.completed.push_back(j);
    --shared.left;
    shared.changed.notify_one();
  }

  // R's API inside the loop: an R error (a long jump) must not skip the
  // wait for the jobs, so it goes through C++ (Rcpp's unwind protection).
  template <class F>
  static void unwind(const F& f) {
    Rcpp::unwindProtect([&f]() -> SEXP {
      f();
      return R_NilValue;
    });
  }

  static void finish(tbb::task_arena& arena, tbb::task_group& group) {
    arena.execute([&group] { group.wait(); });
  }

  int threads_;
  SEXP progress_;
  Hook hook_;
  int phase_ = 0;
  bool hooked_ = false;
};

}  // namespace threads

#endif
