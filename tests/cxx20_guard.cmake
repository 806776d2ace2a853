# Every public header of the layers (LAYERS, under ROOT) includes
# kavori/kit/cxx20.hpp, which stops a compilation below C++20 with one clear
# error; .ci/consumer compiles the installed headers below C++20 to see it.
# Run as cmake -DROOT=<source dir> -DLAYERS=<layer;...> -P cxx20_guard.cmake.
set(missing "")
foreach(layer IN LISTS LAYERS)
  file(GLOB_RECURSE headers ${ROOT}/${layer}/include/*.hpp)
  foreach(header IN LISTS headers)
    if(header MATCHES "/kavori/kit/cxx20\\.hpp$")
      continue()
    endif()
    file(STRINGS ${header} guard REGEX "^#include \"kavori/kit/cxx20\\.hpp\"$")
    if(NOT guard)
      file(RELATIVE_PATH name ${ROOT} ${header})
      list(APPEND missing ${name})
    endif()
  endforeach()
endforeach()
if(missing)
  list(JOIN missing "\n  " missing)
  message(FATAL_ERROR "public headers without #include \"kavori/kit/cxx20.hpp\":\n  ${missing}")
endif()
