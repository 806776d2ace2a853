# The libraries below Kavori's: GNU MP with its C++ interface (the gmpxx
# header is part of bgn's public headers), found through pkg-config, and
# oneTBB, behind bgn's parallel loops. KavoriConfig.cmake finds the same ones
# for consumers of the installed package.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KAVORI_GMP REQUIRED IMPORTED_TARGET gmpxx gmp)
find_package(TBB REQUIRED)
