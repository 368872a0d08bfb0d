# Keeps the window's look in the skin: the sources of the window front-end hold no literal
# font, colour or corner radius (the controls of quorix/gui/controls.h draw them from the skin's
# styles). Run as:
#   cmake -DSOURCE_DIR=<top of the tree> -P check_window_look.cmake
#
# Reported, each with its file and line (comments left out):
#   font    fontOf( or Font( with a number for the size, a size set to a number
#           (font.size = 14), and a constant of a font size set to a number (kScaleFontSize = 10)
#   colour  Color( with numbers for red, green and blue, Color( with a number (0xFF202020) (also
#           Color{...} and a variable made so, Color white(...)), and
#           an 8-digit hexadecimal literal (an ARGB colour; interface ids excepted)
#   radius  fillRoundRect( or drawRoundRect( with numbers for the corner radii, also over
#           several lines
#
# Not registered in CTest yet: the pages of frontend/window still draw with literals, until they
# draw with the controls. On the tree of this commit it reports 139 lines:
#   font 68    pageviews.cpp 39, optionsdialog.cpp 9, keyboardpage.cpp 6, commandbarview.cpp 5,
#              showpage.cpp 5, lyricspage.cpp 2, hostdialogalert.cpp 1, pageviews.h 1
#   colour 34  gallery.cpp 13 (its fixed host's channel colours), pageviews.cpp 11,
#              keyboardpage.cpp 3, hostdialogalert.cpp 2, optionsdialog.cpp 2, listviews.cpp 1,
#              pagecontrol.h 1, showpage.cpp 1
#   radius 37  pageviews.cpp 22, commandbarview.cpp 4, keyboardpage.cpp 3, optionsdialog.cpp 3,
#              showpage.cpp 3, hostsongstrip.cpp 1, titlemenu.cpp 1
# (a line counts once per kind; the output names every place). Register it beside
# library_layers in tests/CMakeLists.txt once it passes:
#   add_test(NAME window_look COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -P
#                                     ${CMAKE_CURRENT_SOURCE_DIR}/check_window_look.cmake)
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_window_look.cmake: pass -DSOURCE_DIR=<top of the tree>")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

set(folder "${SOURCE_DIR}/frontend/window")
file(GLOB_RECURSE sources "${folder}/*.cpp" "${folder}/*.h")
if(NOT sources)
  message(FATAL_ERROR "check_window_look.cmake: no sources below ${folder}")
endif()
list(SORT sources)

set(hex "[0-9A-Fa-f]")
set(number "(0x${hex}+|[0-9]+(\\.[0-9]*)?)f?u?")
set(font_patterns
    "fontOf\\([ ]*${number}"
    "Font\\([^)]*,[ ]*${number}[ ]*[,)]"
    "\\.size[ ]*=[ ]*${number}"
    "[Ff]ont[A-Za-z]*Size[ ]*=[ ]*${number}")
# Color(...), Color{...} and a variable made so (Color white(...)).
set(made "Color([ ]+[A-Za-z_][A-Za-z0-9_]*)?[ ]*[({]")
set(color_patterns
    "${made}[ ]*${number}[ ]*,[ ]*${number}[ ]*,[ ]*${number}"
    "${made}[ ]*0x${hex}+u?[ ]*[)}]"
    "0x${hex}${hex}${hex}${hex}${hex}${hex}${hex}${hex}")
# The radii after the rectangle: after its closing brace or the name that holds it.
set(radius_pattern "RoundRect\\(.*[]}A-Za-z0-9_)][ ]*,[ ]*${number}[ ]*,[ ]*${number}[ ]*,")

set(found 0)
set(count_font 0)
set(count_colour 0)
set(count_radius 0)
function(report kind file line text)
  file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
  string(STRIP "${text}" text)
  message(STATUS "${shown}:${line}: literal ${kind}: ${text}")
  math(EXPR total "${count_${kind}} + 1")
  set(count_${kind} ${total} PARENT_SCOPE)
endfunction()

foreach(file IN LISTS sources)
  file(READ "${file}" content)
  # One list entry per line: the list's own separators and brackets kept out of the text.
  string(REPLACE ";" "<semicolon>" content "${content}")
  string(REPLACE "[" "<" content "${content}")
  string(REPLACE "]" ">" content "${content}")
  string(REPLACE "\\" "/" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(number_of_line 0)
  set(statement "")
  set(statement_line 0)
  foreach(line IN LISTS lines)
    math(EXPR number_of_line "${number_of_line} + 1")
    string(REGEX REPLACE "//.*$" "" code "${line}")
    if(code MATCHES "^[ \t]*\\*" OR code MATCHES "^[ \t]*#")
      continue()
    endif()
    foreach(pattern IN LISTS font_patterns)
      if(code MATCHES "${pattern}")
        report(font "${file}" ${number_of_line} "${CMAKE_MATCH_0}")
        break()
      endif()
    endforeach()
    if(NOT code MATCHES "IID|UID")
      foreach(pattern IN LISTS color_patterns)
        if(code MATCHES "${pattern}")
          report(colour "${file}" ${number_of_line} "${CMAKE_MATCH_0}")
          break()
        endif()
      endforeach()
    endif()
    # A round rectangle's call up to the end of its statement.
    if(statement STREQUAL "" AND code MATCHES "RoundRect\\(")
      set(statement_line ${number_of_line})
    endif()
    if(NOT statement STREQUAL "" OR code MATCHES "RoundRect\\(")
      string(APPEND statement " ${code}")
      if(statement MATCHES "<semicolon>")
        string(REGEX REPLACE "<semicolon>.*$" "" call "${statement}")
        if(call MATCHES "${radius_pattern}")
          string(REGEX REPLACE "[ \t]+" " " call "${call}")
          report(radius "${file}" ${statement_line} "${call}")
        endif()
        set(statement "")
      endif()
    endif()
  endforeach()
endforeach()

math(EXPR found "${count_font} + ${count_colour} + ${count_radius}")
if(found GREATER 0)
  message(FATAL_ERROR "frontend/window holds ${found} literals of the look (font ${count_font}, colour "
                      "${count_colour}, radius ${count_radius}): take them from the skin's styles")
endif()
message(STATUS "frontend/window holds no literal font, colour or radius")
