# Two commands for a fresh Debian machine: `make demo` and `make test`.
# Both install missing system packages (as root) and the two packages, the
# companion TarnwickGeometry first, then Tarnwick, into .lib inside this
# checkout.
R ?= R
RSCRIPT ?= Rscript
LIB := $(CURDIR)/.lib
# The compiled sources are many and each is slow (CGAL's templates): build
# them in parallel, on up to four cores (each compiler takes a GB or more).
JOBS := MAKEFLAGS=-j$(shell n=$$(nproc 2>/dev/null || echo 2); [ "$$n" -gt 4 ] && n=4; echo $$n)

.PHONY: deps install doc demo test check bench clean las-deps

deps:
	@sh tools/install-deps.sh

# R_LIBS: Tarnwick's configure and its LinkingTo find TarnwickGeometry there.
# R CMD INSTALL reuses any object file in src/, but both packages' objects
# depend on the shared headers and on the flags of Makevars.in: objects
# older than the newest of them are removed first, so a change is never
# linked against stale code.
#
# Tarnwick is installed from its source tarball, built with its vignettes,
# so that vignette("pieces", package = "Tarnwick") is there (building the
# tarball installs the package once more, into a scratch library, to knit
# the vignettes: about a minute). The vignette "scans" shows the scans of
# ../shared/data when they are there (TARNWICK_DATA names another folder).
# Without knitr, rmarkdown or pandoc it is installed from the checkout,
# without the vignettes, and says so.
HEADERS := $(wildcard TarnwickGeometry/inst/include/tarnwick/*.h TarnwickGeometry/src/*.h src/*.h \
             TarnwickGeometry/src/Makevars.in src/Makevars.in)
BUILD_DIR := $(LIB)/build
install: deps
	@mkdir -p $(LIB) $(BUILD_DIR)
	@newest=$$(ls -t $(HEADERS) | head -n 1); \
	  find src TarnwickGeometry/src -name '*.o' ! -newer "$$newest" -exec rm -f {} +
	$(JOBS) R_LIBS=$(LIB) $(R) CMD INSTALL --no-test-load --library=$(LIB) TarnwickGeometry
	@sh tools/install-deps.sh r-cran-knitr r-cran-rmarkdown pandoc || true
	@if $(RSCRIPT) -e 'quit(status = !(requireNamespace("knitr", quietly = TRUE) && requireNamespace("rmarkdown", quietly = TRUE) && rmarkdown::pandoc_available()))' 2>/dev/null; then \
	  rm -f $(BUILD_DIR)/Tarnwick_*.tar.gz && \
	  ( cd $(BUILD_DIR) && $(JOBS) R_LIBS=$(LIB) TARNWICK_DATA=$${TARNWICK_DATA:-$(CURDIR)/../shared/data} \
	      $(R) CMD build --no-manual $(CURDIR) ) && \
	  $(JOBS) R_LIBS=$(LIB) $(R) CMD INSTALL --no-test-load --library=$(LIB) $(BUILD_DIR)/Tarnwick_*.tar.gz; \
	else \
	  echo "knitr, rmarkdown or pandoc is missing: installing without the vignette (its source is vignettes/pieces.Rmd)"; \
	  $(JOBS) R_LIBS=$(LIB) $(R) CMD INSTALL --no-test-load --library=$(LIB) .; \
	fi

# LAS and LAZ files are read with rlas (suggested), which Debian does not
# package: from CRAN into .lib when CRAN is reachable (its configure needs
# gdal-config, from libgdal-dev). lidR, also suggested, needs a newer terra
# than Debian 12's, so it is not installed and its tests are skipped.
las-deps:
	@sh tools/install-deps.sh libgdal-dev r-cran-data.table || echo "(without libgdal-dev rlas cannot be built)"
	@mkdir -p $(LIB)
	@$(RSCRIPT) tools/install-rlas.R $(LIB) || true

# The help pages from the roxygen comments. Sourcing the R code is enough:
# the default loader would compile debug objects into src/ (and Rcpp aborts
# on a failed conversion when NDEBUG is unset).
doc:
	cd TarnwickGeometry && $(RSCRIPT) -e 'roxygen2::roxygenise(load_code = "source")'
	$(RSCRIPT) -e 'roxygen2::roxygenise(load_code = "source")'

demo: install
	R_LIBS=$(LIB) $(RSCRIPT) tools/demo.R

# The suggested packages the tests use as oracles and for tiles, so that
# those tests run instead of skipping.
test: install las-deps
	@sh tools/install-deps.sh r-cran-geometry r-cran-future r-cran-future.apply r-cran-progressr
	@sh tools/install-deps.sh r-cran-sf || echo "(the tests that need sf are skipped)"
	R_LIBS=$(LIB) $(RSCRIPT) tools/run-tests.R

# R CMD check --as-cran on tarballs of both packages built from this tree,
# in a scratch folder under .lib (ignored by git and by R CMD build); the
# companion is checked first, and Tarnwick's check finds it in .lib. Fails
# on any ERROR or WARNING in either; NOTEs are shown but allowed. CRAN's
# remote incoming checks and the clock check need hosts other than the
# package registries: skipped. lidR, suggested, cannot be installed here
# (see las-deps), so suggestions need not be installed; --as-cran then looks
# the uninstalled one up in CRAN's package database (web/packages/), which
# the package registries do not serve: it is given an empty one
# (R_CRAN_WEB), so that this lookup, like the remote checks, finds nothing. qpdf: --as-cran checks the size of the
# vignette's PDFs with it, and warns without it. The scan of configure and cleanup for
# bashisms needs checkbashisms, from Debian's devscripts (installed as root
# without its 200 recommends).
CHECK_DIR := $(LIB)/check
check: install las-deps
	@sh tools/install-deps.sh r-cran-callr r-cran-geometry r-cran-rgl r-cran-sf r-cran-knitr \
	  r-cran-rmarkdown pandoc qpdf r-cran-future r-cran-future.apply r-cran-progressr
	@command -v checkbashisms >/dev/null 2>&1 || [ "$$(id -u)" != 0 ] || \
	  { DEBIAN_FRONTEND=noninteractive apt-get update -q >/dev/null && \
	    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends devscripts >/dev/null; }
	@rm -rf $(CHECK_DIR) && mkdir -p $(CHECK_DIR)
	@mkdir -p $(CHECK_DIR)/cran-web/web/packages && $(RSCRIPT) -e \
	  'saveRDS(data.frame(Package = character(), Maintainer = character()), "$(CHECK_DIR)/cran-web/web/packages/packages.rds")'
	cd $(CHECK_DIR) && R_LIBS=$(LIB) $(R) CMD build --no-manual $(CURDIR)/TarnwickGeometry
	cd $(CHECK_DIR) && R_LIBS=$(LIB) $(R) CMD build --no-manual $(CURDIR)
	@status=0; for pkg in TarnwickGeometry Tarnwick; do \
	  ( cd $(CHECK_DIR) && $(JOBS) R_LIBS=$(LIB) _R_CHECK_CRAN_INCOMING_REMOTE_=false _R_CHECK_SYSTEM_CLOCK_=0 \
	    _R_CHECK_FORCE_SUGGESTS_=false R_CRAN_WEB=file://$(CHECK_DIR)/cran-web \
	    $(R) CMD check --as-cran --no-manual $${pkg}_*.tar.gz ) || status=1; \
	  line=$$(grep '^Status:' $(CHECK_DIR)/$$pkg.Rcheck/00check.log); \
	  echo "R CMD check $$pkg: $$line"; \
	  case "$$line" in *ERROR*|*WARNING*|"") status=1;; esac; \
	done; exit $$status

# Benchmarks (bench/README.md). Both packages are built from source tarballs
# into bench/build/lib, so a concurrent `make install` cannot swap them
# mid-run.
BENCH_LIB := $(CURDIR)/bench/build/lib
.PHONY: bench-deps bench-install bench-smoke bench-callgrind bench-tiles

bench-deps:
	@sh tools/install-deps.sh time valgrind r-cran-geometry r-cran-rgl

# Rebuilt only when the package's sources changed, so that bench-smoke stays quick.
BENCH_PKG := $(BENCH_LIB)/Tarnwick/DESCRIPTION
BENCH_SRC := $(wildcard DESCRIPTION NAMESPACE configure src/*.cpp src/*.h src/Makevars.in R/*.R \
               $(addprefix TarnwickGeometry/,DESCRIPTION NAMESPACE configure src/*.cpp src/*.h \
                 src/Makevars.in R/*.R inst/include/tarnwick/*.h inst/cgal/*))

bench-install: bench-deps $(BENCH_PKG)

$(BENCH_PKG): $(BENCH_SRC)
	@mkdir -p $(BENCH_LIB)
	cd bench/build && for pkg in TarnwickGeometry Tarnwick; do \
	  dir=$(CURDIR); [ $$pkg = Tarnwick ] || dir=$(CURDIR)/$$pkg; rm -f $${pkg}_*.tar.gz; \
	  { R_LIBS=$(BENCH_LIB) $(R) CMD build --no-manual --no-build-vignettes $$dir >build.log 2>&1 || { cat build.log; exit 1; }; } \
	  && { R_LIBS=$(BENCH_LIB) $(R) CMD INSTALL --no-test-load --library=$(BENCH_LIB) $${pkg}_*.tar.gz >install.log 2>&1 || { cat install.log; exit 1; }; } \
	  && rm -f $${pkg}_*.tar.gz || exit 1; \
	done && touch $@

bench: bench-install
	@sh tools/install-deps.sh r-cran-future r-cran-future.apply
	$(RSCRIPT) bench/tiles.R
	$(RSCRIPT) bench/run.R

bench-smoke: bench-install
	BENCH_SMOKE=1 $(RSCRIPT) bench/run.R

bench-callgrind: bench-install
	sh bench/callgrind.sh

# The tiled mode against the single call at 1e6 points (BENCH_FULL=1: also
# 1e7). It needs only the bench copy of the packages, not bench-deps. On a
# shared machine give BENCH_LOCK=file to run it under flock.
BENCH_LOCK ?=
bench-tiles: $(BENCH_PKG)
	@sh tools/install-deps.sh r-cran-future r-cran-future.apply
	$(if $(BENCH_LOCK),flock $(BENCH_LOCK)) $(RSCRIPT) bench/tiles.R

clean:
	rm -rf $(LIB) src/*.o src/*.so src/Makevars
	cd TarnwickGeometry && sh cleanup

# Memory checks of both test suites: AddressSanitizer and
# UndefinedBehaviorSanitizer (builds of both packages in .lib/asan), and
# valgrind's memcheck (plain builds in .lib/valgrind). Both fail on any
# report from our code.
.PHONY: check-sanitize check-valgrind
check-sanitize: deps
	@sh tools/install-deps.sh r-cran-callr r-cran-geometry
	$(JOBS) sh tools/check-sanitize.sh

check-valgrind: deps
	@sh tools/install-deps.sh valgrind r-cran-callr r-cran-geometry
	$(JOBS) sh tools/check-valgrind.sh
