# The installed package: the exported targets with their CMake config and
# version files under <libdir>/cmake/Kavori, the generated version header,
# and kavori.pc for pkg-config. Both describe the same libraries and
# dependencies; static libraries pass oneTBB and libcrypto on to the
# consumer's link.
include(CMakePackageConfigHelpers)

get_target_property(kavori_kit_type kavori_kit TYPE)
if(kavori_kit_type STREQUAL "STATIC_LIBRARY")
  set(KAVORI_STATIC TRUE)
  set(KAVORI_PC_REQUIRES "gmpxx gmp tbb libcrypto")
  set(KAVORI_PC_REQUIRES_PRIVATE "")
else()
  set(KAVORI_STATIC FALSE)
  set(KAVORI_PC_REQUIRES "gmpxx gmp")
  set(KAVORI_PC_REQUIRES_PRIVATE "tbb libcrypto")
endif()

set(kavori_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Kavori)
install(EXPORT KavoriTargets NAMESPACE Kavori:: DESTINATION ${kavori_cmake_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KavoriConfig.cmake.in ${PROJECT_BINARY_DIR}/KavoriConfig.cmake
  INSTALL_DESTINATION ${kavori_cmake_dir})
# Within a 0.x series only the same minor version is compatible.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KavoriConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KavoriConfig.cmake ${PROJECT_BINARY_DIR}/KavoriConfigVersion.cmake
  DESTINATION ${kavori_cmake_dir})
install(FILES ${PROJECT_BINARY_DIR}/include/kavori/version.hpp DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kavori)

# kavori.pc finds the prefix from its own place (${pcfiledir}), so that the
# tree stays usable wherever `cmake --install --prefix` or DESTDIR puts it.
set(kavori_pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE ${CMAKE_INSTALL_LIBDIR} OR IS_ABSOLUTE ${CMAKE_INSTALL_INCLUDEDIR})
  set(KAVORI_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
  set(KAVORI_PC_LIBDIR ${CMAKE_INSTALL_FULL_LIBDIR})
  set(KAVORI_PC_INCLUDEDIR ${CMAKE_INSTALL_FULL_INCLUDEDIR})
else()
  file(RELATIVE_PATH kavori_pc_up /prefix/${kavori_pc_dir} /prefix)
  string(REGEX REPLACE "/$" "" kavori_pc_up "${kavori_pc_up}")
  set(KAVORI_PC_PREFIX "\${pcfiledir}/${kavori_pc_up}")
  set(KAVORI_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(KAVORI_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/kavori.pc.in ${PROJECT_BINARY_DIR}/kavori.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kavori.pc DESTINATION ${kavori_pc_dir})
