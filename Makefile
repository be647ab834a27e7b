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

clean:
	rm -rf $(LIB) src/*.o src/*.so src/Makevars
