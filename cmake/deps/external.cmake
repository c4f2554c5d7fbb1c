# Calls into the shared libraries a game brings: dlopen (CMAKE_DL_LIBS, linked
# by the platform layer) and libffi to build each call's signature.
pkg_check_modules(FFI REQUIRED IMPORTED_TARGET libffi)
target_link_libraries(rt_platform PRIVATE PkgConfig::FFI)
