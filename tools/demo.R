# A point cloud made here with a fixed seed: a noisy torus.
library(Tarnwick)
set.seed(1)
n <- 4000
u <- runif(n, 0, 2 * pi); v <- runif(n, 0, 2 * pi)
R <- 1; r <- 0.35
pts <- rbind((R + r * cos(v)) * cos(u), (R + r * cos(v)) * sin(u), r * sin(v))
pts <- pts + rnorm(length(pts), sd = 0.005)
res <- Tarnwick:::fas_cpp_with_labels(pts, 0.15^2, seq_len(n), TRUE)
cat("triangles:", ncol(res$vertices) / 3, "\n")
