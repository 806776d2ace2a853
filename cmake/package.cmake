# The installed package: the exported targets of the package's layers with
# their CMake config and version files under <libdir>/cmake/Kavori, the
# generated headers (version, umbrella), and kavori.pc for pkg-config. The
# config knows the layers from the build (kavori_layer, kavori_absent_layer):
# each is a component, with the outside package it needs, and each layer the
# build left out says why. kavori.pc describes the layers that need nothing
# beyond GNU MP, oneTBB and libcrypto, and kavori-mpi.pc the MPI layer on top
# of them. Static libraries pass oneTBB, libcrypto and MPI on to the
# consumer's link.
include(CMakePackageConfigHelpers)

get_property(kavori_absent_layers GLOBAL PROPERTY KAVORI_ABSENT_LAYERS)
set(KAVORI_CONFIG_LAYERS "set(_kavori_layers ${kavori_package_layers})\n")
set(kavori_pc_libs "")
foreach(layer IN LISTS kavori_package_layers)
  get_property(package GLOBAL PROPERTY KAVORI_LAYER_PACKAGE_${layer})
  if(package)
    string(APPEND KAVORI_CONFIG_LAYERS "set(_kavori_package_${layer} ${package})\n")
  else()
    set(kavori_pc_libs "-lkavori_${layer} ${kavori_pc_libs}")
  endif()
endforeach()
foreach(layer IN LISTS kavori_absent_layers)
  get_property(reason GLOBAL PROPERTY KAVORI_ABSENT_REASON_${layer})
  string(APPEND KAVORI_CONFIG_LAYERS "set(_kavori_absent_${layer} \"${reason}\")\n")
endforeach()
string(STRIP "${kavori_pc_libs}" KAVORI_PC_LIBS)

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
install(FILES ${PROJECT_BINARY_DIR}/include/kavori/version.hpp ${PROJECT_BINARY_DIR}/include/kavori/kavori.hpp
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kavori)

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

# kavori-mpi.pc, when the MPI layer is built: kavori.pc's layers and the MPI
# libraries this build found (FindMPI's, by full path, whatever the MPI).
# No installed header of the layer includes mpi.h, so it adds no Cflags; a
# shared libkavori_mpi brings MPI itself, a static one passes it on.
if("mpi" IN_LIST kavori_package_layers)
  string(JOIN " " KAVORI_PC_MPI_LIBS ${MPI_CXX_LINK_FLAGS} ${MPI_CXX_LIBRARIES})
  if(KAVORI_STATIC)
    set(KAVORI_PC_MPI_LIBS_PUBLIC "${KAVORI_PC_MPI_LIBS}")
    set(KAVORI_PC_MPI_LIBS_PRIVATE "")
  else()
    set(KAVORI_PC_MPI_LIBS_PUBLIC "")
    set(KAVORI_PC_MPI_LIBS_PRIVATE "${KAVORI_PC_MPI_LIBS}")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/kavori-mpi.pc.in ${PROJECT_BINARY_DIR}/kavori-mpi.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/kavori-mpi.pc DESTINATION ${kavori_pc_dir})
endif()
