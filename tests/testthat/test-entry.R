test_that("the routine is registered alone, with four arguments", {
  routines <- getDLLRegisteredRoutines("Tarnwick")
  expect_equal(names(routines$.Call), "_Tarnwick_FAS_cpp_with_labels")
  expect_equal(routines$.Call[[1]]$numParameters, 4L)
  expect_length(routines$.C, 0)
  expect_length(routines$.Fortran, 0)
  expect_length(routines$.External, 0)
})
