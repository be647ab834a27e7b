#!/bin/sh
# Installs the system packages the package needs (Debian/Ubuntu), or, when
# not run as root, says which ones are missing. Extra package names given as
# arguments are installed (or reported) too.
set -e
need="r-base-dev r-cran-rcpp r-cran-rcppparallel r-cran-parallelly libcgal-dev libgmp-dev libboost-dev r-cran-testthat $*"
missing=""
for p in $need; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = "0" ] && command -v apt-get >/dev/null 2>&1; then
  echo "installing:$missing"
  DEBIAN_FRONTEND=noninteractive apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q $missing
else
  echo "missing system packages:$missing" >&2
  echo "install them with:  sudo apt-get install$missing" >&2
  exit 1
fi
