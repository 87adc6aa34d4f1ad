# Image libraries for the Windows build. zlib is Debian's libz-mingw-w64-dev; libpng and libjpeg-turbo
# (jpeg62 interface) are built once per machine by tools/setup into a cache outside the work tree.
# The directory name and its default location must stay in step with tools/setup.
set(KDL_WIN_DEPS "" CACHE PATH "Prefix with libpng and libjpeg-turbo built for Windows (empty: where tools/setup puts them)")

if(KDL_WIN_DEPS)
  set(_kdl_deps "${KDL_WIN_DEPS}")
else()
  # Worked out on every configure rather than cached, so that a new build of the libraries (another
  # directory name) is picked up by existing build folders too.
  if(NOT "$ENV{KDL_CACHE}" STREQUAL "")
    set(_kdl_cache "$ENV{KDL_CACHE}")
  elseif(NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(_kdl_cache "$ENV{XDG_CACHE_HOME}/kadrilon")
  else()
    set(_kdl_cache "$ENV{HOME}/.cache/kadrilon")
  endif()
  set(_kdl_deps "${_kdl_cache}/win-deps-png1.6.39-jpeg2.1.5-r1")
endif()

set(_kdl_mingw_root /usr/x86_64-w64-mingw32)
if(NOT EXISTS "${_kdl_mingw_root}/lib/libz.a")
  message(FATAL_ERROR "zlib for Windows is missing (${_kdl_mingw_root}/lib/libz.a). Run tools/setup.")
endif()
foreach(_kdl_file kdl-win-deps.stamp include/png.h include/jpeglib.h lib/libpng16.a lib/libjpeg.a)
  if(NOT EXISTS "${_kdl_deps}/${_kdl_file}")
    message(FATAL_ERROR "libpng and libjpeg-turbo for Windows are not in ${_kdl_deps} "
      "(no ${_kdl_file}). Run tools/setup, which builds them there.")
  endif()
endforeach()
message(STATUS "Windows image libraries: ${_kdl_deps}")
# Their headers' folder is a path of this machine: it stays out of the debug information.
add_compile_options(-ffile-prefix-map=${_kdl_deps}=win-deps)

add_library(kdl::zlib STATIC IMPORTED)
set_target_properties(kdl::zlib PROPERTIES
  IMPORTED_LOCATION "${_kdl_mingw_root}/lib/libz.a"
  INTERFACE_INCLUDE_DIRECTORIES "${_kdl_mingw_root}/include")

add_library(kdl::png STATIC IMPORTED)
set_target_properties(kdl::png PROPERTIES
  IMPORTED_LOCATION "${_kdl_deps}/lib/libpng16.a"
  INTERFACE_INCLUDE_DIRECTORIES "${_kdl_deps}/include"
  INTERFACE_LINK_LIBRARIES kdl::zlib)

add_library(kdl::jpeg STATIC IMPORTED)
set_target_properties(kdl::jpeg PROPERTIES
  IMPORTED_LOCATION "${_kdl_deps}/lib/libjpeg.a"
  INTERFACE_INCLUDE_DIRECTORIES "${_kdl_deps}/include")
