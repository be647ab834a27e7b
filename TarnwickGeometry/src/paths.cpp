// What the R functions' checks of paths ask of the file system
// (R/paths.R): what a path is and which file it is (device and inode,
// which R's file.info() does not give), and whether a folder takes a new
// file.
#include "geometry.h"

#include <string>
#include <vector>

#include "file_io.h"

Rcpp::List path_info(const std::vector<std::string>& paths) {
  const std::size_t n = paths.size();
  Rcpp::CharacterVector kind(n);
  Rcpp::NumericVector device(n), inode(n);
  for (std::size_t j = 0; j < n; ++j) {
    const tarnwick::files::PathKind k = tarnwick::files::path_kind(paths[j]);
    kind[j] = k.kind;
    device[j] = k.device;
    inode[j] = k.inode;
  }
  return Rcpp::List::create(Rcpp::Named("kind") = kind, Rcpp::Named("device") = device,
                            Rcpp::Named("inode") = inode);
}

void probe_output(const std::string& path) {
  // A temporary file made and removed again: the folder takes new files.
  tarnwick::files::AtomicFile probe(path);
}
