# Finds libedit, the BSD line editor, through pkg-config: sets LibEdit_FOUND
# and makes the target PkgConfig::LIBEDIT. A find module, so that
# -DCMAKE_DISABLE_FIND_PACKAGE_LibEdit=ON configures as if it were missing.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(LIBEDIT QUIET IMPORTED_TARGET libedit)
endif()
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(LibEdit REQUIRED_VARS LIBEDIT_LINK_LIBRARIES VERSION_VAR LIBEDIT_VERSION)
