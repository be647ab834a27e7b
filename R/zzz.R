.onLoad <- function(libname, pkgname) {
  # rgl stays optional: when it is (or later gets) loaded, our mesh method
  # joins its as.mesh3d() generic too, so the method is found whichever of
  # the two generics a session ends up calling.
  register_s3_method("rgl", "as.mesh3d", "alpha_hull", as.mesh3d.alpha_hull)
  register_s3_method("rgl", "as.mesh3d", "alpha_hull_groups", as.mesh3d.alpha_hull_groups)
  register_s3_method("rgl", "as.mesh3d", "alpha_wrap", as.mesh3d.alpha_wrap)
  invisible()
}

register_s3_method <- function(pkg, generic, class, fun) {
  register <- function(...) {
    if (isNamespaceLoaded(pkg)) {
      registerS3method(generic, class, fun, envir = asNamespace(pkg))
    }
  }
  if (isNamespaceLoaded(pkg)) register()
  setHook(packageEvent(pkg, "onLoad"), register)
}
