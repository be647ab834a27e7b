# The conditions and checks both packages share: one class hierarchy, one
# message per check, and arguments of the checks themselves checked.

test_that("conditions carry their classes, no call, and their fields", {
  e <- tarnwick_condition(c("tarnwick_error_x", "tarnwick_error_y"), "what to do", n = 3)
  expect_identical(class(e), c("tarnwick_error_x", "tarnwick_error_y", "tarnwick_error", "error",
                               "condition"))
  expect_null(conditionCall(e))
  expect_identical(e$n, 3)
  w <- tarnwick_condition("tarnwick_warning_x", "careful", type = "warning")
  expect_s3_class(w, c("tarnwick_warning", "warning"))
  err <- expect_error(stop_arg("bad", class = "tarnwick_error_x"), "^bad$", class = "tarnwick_error_x")
  expect_s3_class(err, "tarnwick_error_argument")
  expect_error(tarnwick_condition(NA_character_, "m"), "`class` must be", class = "tarnwick_error_argument")
  expect_error(tarnwick_condition("x", ""), "`message` must say", class = "tarnwick_error_argument")
  expect_error(tarnwick_condition("x", "m", type = "note"), "`type` must be", class = "tarnwick_error_argument")
})

test_that("each check has one message, showing what it was given", {
  cases <- list(
    list(quote(check_flag("yes", "volume")), "`volume` must be TRUE or FALSE, not \"yes\"."),
    list(quote(check_flag(c(TRUE, FALSE), "volume")), "`volume` must be TRUE or FALSE, not logical of length 2."),
    list(quote(check_labels(1:3, 8)), "`labels` must have one value per point (8), not 3."),
    list(quote(check_labels(factor(1:8), 8)), "as.integer(factor(labels))"),
    list(quote(check_scalar(NaN, "alpha")), "`alpha` is NaN; it must be a finite number."),
    list(quote(check_scalar(-Inf, "alpha")), "`alpha` is -Inf; it must be finite."),
    list(quote(check_scalar(-2, "radius")), "`radius` must be >= 0, not -2."),
    list(quote(check_number(NA, "margin")), "`margin` must be a single finite number >= 0, not NA."),
    list(quote(check_positive_number(0, "density")), "`density` must be a single positive finite number, not 0."),
    list(quote(check_whole(2.5, "trees", min = 1)), "`trees` must be a single whole number from 1 to 2,147,483,647, not 2.5."),
    list(quote(check_flag(TRUE, 3)), "`name` must be a single string"),
    list(quote(warn_foreign_labels("a", 3)), "`wrong` must be a single finite number")
  )
  for (cs in cases) {
    err <- expect_error(eval(cs[[1]]), class = "tarnwick_error_argument")
    expect_true(grepl(cs[[2]], conditionMessage(err), fixed = TRUE),
                label = paste(deparse(cs[[1]]), "->", conditionMessage(err)))
  }
  expect_identical(check_labels(1:3, 3), c(1, 2, 3))
  expect_identical(check_whole(5, "k"), 5L)
  expect_identical(describe(matrix(0, 3, 4)), "a 3 x 4 double matrix")
  expect_identical(describe_value("a"), "\"a\"")
  w <- expect_warning(warn_foreign_labels(2, 12), "2 of 12 corners", class = "tarnwick_warning_labels")
})
