# Two commands for a fresh Debian machine: `make demo` and `make test`.
# Both install missing system packages (as root) and the package itself
# into .lib inside this checkout.
R ?= R
RSCRIPT ?= Rscript
LIB := $(CURDIR)/.lib

.PHONY: deps install demo test check bench clean

deps:
	@sh tools/install-deps.sh

install: deps
	@mkdir -p $(LIB)
	$(R) CMD INSTALL --no-test-load --library=$(LIB) .

demo: install
	R_LIBS=$(LIB) $(RSCRIPT) tools/demo.R

test: install
	R_LIBS=$(LIB) $(RSCRIPT) tools/run-tests.R

# R CMD check --as-cran on a tarball built from this tree, in a scratch
# folder under .lib (ignored by git and by R CMD build). Fails on any ERROR
# or WARNING; NOTEs are shown but allowed. CRAN's remote incoming checks and
# the clock check need hosts other than the package registries: skipped.
# The scan of configure and cleanup for bashisms needs checkbashisms, from
# Debian's devscripts (installed as root without its 200 recommends).
CHECK_DIR := $(LIB)/check
check: deps
	@sh tools/install-deps.sh r-cran-callr r-cran-geometry r-cran-rgl
	@command -v checkbashisms >/dev/null 2>&1 || [ "$$(id -u)" != 0 ] || \
	  { DEBIAN_FRONTEND=noninteractive apt-get update -q >/dev/null && \
	    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends devscripts >/dev/null; }
	@rm -rf $(CHECK_DIR) && mkdir -p $(CHECK_DIR)
	cd $(CHECK_DIR) && $(R) CMD build --no-manual $(CURDIR)
	cd $(CHECK_DIR) && _R_CHECK_CRAN_INCOMING_REMOTE_=false _R_CHECK_SYSTEM_CLOCK_=0 \
	  $(R) CMD check --as-cran --no-manual Tarnwick_*.tar.gz
	@status=$$(grep '^Status:' $(CHECK_DIR)/Tarnwick.Rcheck/00check.log); \
	  echo "R CMD check: $$status"; \
	  case "$$status" in *ERROR*|*WARNING*) exit 1;; esac

# Benchmarks (bench/README.md). The package is built from a source tarball
# into bench/build/lib, so a concurrent `make install` cannot swap it
# mid-run; alphashape3d, a peer, goes into bench/.lib from CRAN when it can.
BENCH_LIB := $(CURDIR)/bench/build/lib
BENCH_PEER_LIB := $(CURDIR)/bench/.lib
.PHONY: bench-deps bench-install bench-smoke bench-callgrind

bench-deps:
	@sh tools/install-deps.sh time valgrind r-cran-geometry r-cran-rgl

# Rebuilt only when the package's sources changed, so that bench-smoke stays quick.
BENCH_PKG := $(BENCH_LIB)/Tarnwick/DESCRIPTION
BENCH_SRC := $(wildcard DESCRIPTION NAMESPACE configure src/*.cpp src/*.h src/Makevars.in \
               R/*.R inst/include/tarnwick/*.h)

bench-install: bench-deps $(BENCH_PKG)
	@mkdir -p $(BENCH_PEER_LIB)
	-@$(RSCRIPT) bench/install-peer.R $(BENCH_PEER_LIB)

$(BENCH_PKG): $(BENCH_SRC)
	@mkdir -p $(BENCH_LIB)
	cd bench/build && rm -f Tarnwick_*.tar.gz \
	  && { $(R) CMD build --no-manual --no-build-vignettes $(CURDIR) >build.log 2>&1 || { cat build.log; exit 1; }; } \
	  && { $(R) CMD INSTALL --no-test-load --library=$(BENCH_LIB) Tarnwick_*.tar.gz >install.log 2>&1 || { cat install.log; exit 1; }; } \
	  && rm -f Tarnwick_*.tar.gz && touch $@

bench: bench-install
	$(RSCRIPT) bench/run.R

bench-smoke: bench-install
	BENCH_SMOKE=1 $(RSCRIPT) bench/run.R

bench-callgrind: bench-install
	sh bench/callgrind.sh

clean:
	rm -rf $(LIB) src/*.o src/*.so src/Makevars

# Memory checks of the whole test suite: AddressSanitizer and
# UndefinedBehaviorSanitizer (a build in .lib/asan), and valgrind's memcheck
# (a plain build in .lib/valgrind). Both fail on any report from our code.
.PHONY: check-sanitize check-valgrind
check-sanitize: deps
	@sh tools/install-deps.sh r-cran-callr r-cran-geometry
	sh tools/check-sanitize.sh

check-valgrind: deps
	@sh tools/install-deps.sh valgrind r-cran-callr r-cran-geometry
	sh tools/check-valgrind.sh
