# The drawn pictures and their scales, from resources/drawn-art (the one place they are listed):
# KDL_DRAWN_ART_RC, the .rc lines that embed every variant, and ${CMAKE_BINARY_DIR}/generated/DrawnArt.h
# with the scales for the class library. A variant that the table names and resources/ lacks stops
# the configuration, so that no picture is quietly resampled from another scale.
set(kdl_drawn_table ${CMAKE_SOURCE_DIR}/resources/drawn-art)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kdl_drawn_table})
file(STRINGS ${kdl_drawn_table} kdl_drawn_lines)
set(KDL_DRAWN_SCALES)
set(kdl_drawn_pictures)
foreach(line IN LISTS kdl_drawn_lines)
  if(line MATCHES "^[ \t]*(#|$)")
    continue()
  elseif(line MATCHES "^scales(( +[1-9][0-9]*)+)$")
    string(STRIP "${CMAKE_MATCH_1}" scales)
    string(REGEX REPLACE " +" ";" KDL_DRAWN_SCALES "${scales}")
  elseif(line MATCHES "^picture +([a-z0-9]+)\\.(png|jpg)$")
    list(APPEND kdl_drawn_pictures "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}")
  else()
    message(FATAL_ERROR "${kdl_drawn_table}: cannot read the line \"${line}\"")
  endif()
endforeach()
if(NOT KDL_DRAWN_SCALES OR NOT kdl_drawn_pictures)
  message(FATAL_ERROR "${kdl_drawn_table}: needs a scales line and at least one picture line")
endif()

set(KDL_DRAWN_ART_RC "")
set(kdl_drawn_missing)
foreach(scale IN ITEMS "" ${KDL_DRAWN_SCALES})
  foreach(file IN LISTS kdl_drawn_pictures)
    string(REGEX MATCH "^[a-z0-9]+" stem "${file}")
    string(REGEX MATCH "[a-z]+$" extension "${file}")
    string(TOUPPER "${stem}" resource)
    set(variant "${stem}${scale}.${extension}")
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/resources/${variant})
      list(APPEND kdl_drawn_missing ${variant})
    endif()
    string(APPEND KDL_DRAWN_ART_RC "${resource}${scale} RCDATA \"${CMAKE_SOURCE_DIR}/resources/${variant}\"\n")
  endforeach()
endforeach()
if(kdl_drawn_missing)
  list(JOIN kdl_drawn_missing " " missing)
  message(FATAL_ERROR "resources/ lacks drawn pictures that ${kdl_drawn_table} lists: ${missing} (tools/make-art draws them)")
endif()

list(JOIN KDL_DRAWN_SCALES ", " kdl_drawn_scales_text)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/DrawnArt.h CONTENT [[
#pragma once
// Made by the build from resources/drawn-art.

namespace vcl::drawn {
// The scales, in percent, that every drawn picture is also embedded at.
inline constexpr int Scales[] = {@kdl_drawn_scales_text@};
}  // namespace vcl::drawn
]] @ONLY)
