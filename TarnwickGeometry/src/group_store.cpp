// The points of a point file sorted by group into a store, by streaming,
// for alpha_hull(by = ) on a file: a batch of consecutive groups is then
// one run of records, which a worker reads for itself. The calling session
// holds a chunk of points and a small buffer per group, never the cloud.
//
// A record is x, y, z and the point's label (4 doubles). The groups are
// numbered 1..k; a point's group is its code (an integer vector from R),
// or the value of a vertex property (or column) of the file, looked up
// among the sorted distinct values found by group_values(). Points in no
// group (NA code, NaN value) are left out.
#include "geometry.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "point_source.h"
#include "tarnwick/interrupt.h"

namespace {

using tarnwick::files::File;
using tarnwick::files::PointSource;

const std::size_t kChunk = 1 << 16;

[[noreturn]] void cannot_write(const std::string& path) {
  throw std::runtime_error(
      tfm::format("cannot write \"%s\": %s", path, std::strerror(errno)));
}

}  // namespace

Rcpp::List group_values(const std::string& path, const std::string& by) {
  std::unique_ptr<PointSource> src = tarnwick::files::file_source(path, by);
  std::vector<double> xyz(3 * kChunk), value(kChunk);
  std::map<double, double> count;
  double n = 0;
  for (;;) {
    const std::size_t got = src->read(kChunk, xyz.data(), value.data());
    if (got == 0) break;
    n += static_cast<double>(got);
    for (std::size_t j = 0; j < got; ++j) {
      // -0 and 0 are one group, as R's factor() makes them.
      if (!std::isnan(value[j])) count[value[j] == 0 ? 0.0 : value[j]] += 1;
    }
    tarnwick::check_interrupt();
  }
  Rcpp::NumericVector values(count.size()), sizes(count.size());
  std::size_t g = 0;
  for (const auto& c : count) {
    values[g] = c.first;
    sizes[g] = c.second;
    ++g;
  }
  return Rcpp::List::create(Rcpp::Named("n") = n, Rcpp::Named("values") = values,
                            Rcpp::Named("sizes") = sizes);
}

Rcpp::List write_group_store(const std::string& path, const std::string& label_name,
                             const double* labels, double nlabels, const std::string& by,
                             const int* codes, double ncodes, const Rcpp::NumericVector& values,
                             const Rcpp::NumericVector& sizes, const std::string& store) {
  const std::size_t k = static_cast<std::size_t>(sizes.size());
  if (by.empty() == (codes == nullptr)) {
    throw std::invalid_argument("give the groups as a property name or as codes, not both");
  }
  if (!by.empty() && static_cast<std::size_t>(values.size()) != k) {
    throw std::invalid_argument("`values` and `sizes` must have one element per group");
  }
  std::vector<double> first(k + 1, 0.0);
  for (std::size_t g = 0; g < k; ++g) first[g + 1] = first[g] + sizes[g];
  // The group comes with the coordinates (the source's label), the label
  // from a second source in step with it when it is another property.
  std::unique_ptr<PointSource> src = tarnwick::files::file_source(path, by);
  std::unique_ptr<PointSource> lab;
  if (!label_name.empty()) lab = tarnwick::files::file_source(path, label_name);
  File out = tarnwick::files::open_file(store, "wb");
  // Buffers of about 32 MB in all, at least 16 records a group.
  const std::size_t per = std::max<std::size_t>(16, std::min<std::size_t>(4096, (1 << 20) / (k + 1)));
  std::vector<double> buffer(4 * per * k);
  std::vector<std::size_t> held(k, 0);
  std::vector<double> written(k, 0.0);
  auto flush = [&](std::size_t g) {
    if (held[g] == 0) return;
    if (written[g] + static_cast<double>(held[g]) > sizes[g]) {
      throw std::invalid_argument("the groups have more points than `sizes` says");
    }
    const double at = 32.0 * (first[g] + written[g]);
    if (std::fseek(out.get(), static_cast<long>(at), SEEK_SET) != 0) cannot_write(store);
    if (std::fwrite(&buffer[4 * per * g], 32, held[g], out.get()) != held[g]) cannot_write(store);
    written[g] += static_cast<double>(held[g]);
    held[g] = 0;
  };
  std::vector<double> xyz(3 * kChunk), value(kChunk), other(3 * kChunk), own(kChunk);
  double n = 0;
  for (;;) {
    const std::size_t got = src->read(kChunk, xyz.data(), value.data());
    if (lab && lab->read(got, other.data(), own.data()) != got) {
      throw std::runtime_error(tfm::format("\"%s\" changed while it was read", path));
    }
    if (got == 0) break;
    for (std::size_t j = 0; j < got; ++j) {
      const double number = n + static_cast<double>(j);  // from 0
      std::size_t g;
      if (codes != nullptr) {
        if (number >= ncodes) {
          throw std::invalid_argument("the file has more points than `by` has values");
        }
        const int c = codes[static_cast<std::size_t>(number)];
        if (c == NA_INTEGER) continue;
        if (c < 1 || static_cast<std::size_t>(c) > k) {
          throw std::invalid_argument("`by` codes must be from 1 to the number of groups");
        }
        g = static_cast<std::size_t>(c - 1);
      } else {
        if (std::isnan(value[j])) continue;
        const double v = value[j] == 0 ? 0.0 : value[j];
        const double* at = std::lower_bound(values.begin(), values.end(), v);
        if (at == values.end() || *at != v) {
          throw std::runtime_error(tfm::format(
              "\"%s\" has a group value that was not there when it was first read", path));
        }
        g = static_cast<std::size_t>(at - values.begin());
      }
      double label = number + 1;
      if (lab) {
        label = own[j];
      } else if (labels != nullptr) {
        if (number >= nlabels) {
          throw std::invalid_argument("the file has more points than `labels` has values");
        }
        label = labels[static_cast<std::size_t>(number)];
      }
      double* rec = &buffer[4 * (per * g + held[g])];
      rec[0] = xyz[3 * j];
      rec[1] = xyz[3 * j + 1];
      rec[2] = xyz[3 * j + 2];
      rec[3] = label;
      if (++held[g] == per) flush(g);
    }
    n += static_cast<double>(got);
    tarnwick::check_interrupt();
  }
  for (std::size_t g = 0; g < k; ++g) flush(g);
  for (std::size_t g = 0; g < k; ++g) {
    if (written[g] != sizes[g]) {
      throw std::invalid_argument("the groups have fewer points than `sizes` says");
    }
  }
  if (std::fflush(out.get()) != 0 || std::ferror(out.get())) cannot_write(store);
  if (std::fclose(out.release()) != 0) cannot_write(store);
  Rcpp::NumericVector offset(first.begin(), first.end());
  return Rcpp::List::create(Rcpp::Named("path") = store, Rcpp::Named("n") = n,
                            Rcpp::Named("offset") = offset);
}
