# Corner labels. The native routine carries labels to the corners through
# its point-to-label map, which matches coordinates with an absolute
# tolerance of 1e-9 each, so input points closer than that share one
# label. alpha_hull() gives the routine the row numbers as labels: each
# corner then says which row it was matched to, a corner whose row holds
# other coordinates is one that carries another point's label, and the
# user's labels replace the rows afterwards (the map picks the same point
# whatever the labels are, so they are the labels the routine would have
# given).

# `hull`: a result with `vertices` and row numbers as `vertex_labels`.
# Returns it with `labels[row]` as labels (NULL: the rows are the labels),
# after one warning when corners carry the row of another point. A sweep
# warns per hull, as its single calls would.
label_corners <- function(hull, pts, labels = NULL) {
  out <- relabel_corners(hull, pts, labels)
  if (out$foreign[1] > 0) warn_foreign_labels(out$foreign[1], out$foreign[2])
  out$hull
}

# The relabelling itself, with the count of corners that carry another
# point's label and of all corners, for a caller that warns once for many
# hulls (groups).
relabel_corners <- function(hull, pts, labels = NULL) {
  rows <- hull$vertex_labels
  wrong <- TarnwickGeometry::foreign_corners(pts, hull$vertices, rows)
  if (!is.null(labels)) hull$vertex_labels <- labels[rows]
  list(hull = hull, foreign = c(wrong, length(rows)))
}
