library(testthat)
library(TarnwickGeometry)

test_check("TarnwickGeometry")
