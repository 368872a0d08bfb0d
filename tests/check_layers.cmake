# Keeps the libraries to their dependency order. Run as:
#   cmake -DSOURCE_DIR=<top of the tree> -P check_layers.cmake
#
# One line per library: name, folder, the include prefix of its public headers, what it depends on
# (directly; a library reaches everything below the ones it names). A new library adds its line
# here and to the order in README.md.
#
# The rules, each checked on the files as they are in the tree (no build needed):
# 1. Public headers: a source or header of a library includes public headers ("<prefix>...") of
#    itself and of the libraries it reaches only.
# 2. Links: every target that a library's CMakeLists.txt makes (its libraries and the programs
#    in its folder) links, and takes the objects of ($<TARGET_OBJECTS:...>), only targets of
#    itself, of the libraries it reaches and from outside the tree. Each library's targets are
#    those its own CMakeLists.txt makes.
# 3. Paths: a file never includes a file of another library by a relative path ("../...") or by
#    its path in the tree ("framework/object/src/..."): another library's headers are reached by
#    their public prefix only. Files in tests/, bench/ and fuzz/ include no file of a library by
#    such a path.
# 4. Internal headers (the headers in a library's src/, found by their plain name): only the
#    library itself includes them, and for white-box tests its own test program, the test files
#    in the library's folder below tests/ (tests/platform/nembranet/ for nembranet, the longest
#    folder deciding), and the fuzz targets of its inner readers, fuzz/<library name>_*.cpp
#    (fuzz/nembranet_frames_fuzz.cpp), and the attack tool in bench/attack/, which writes the device
#    network's frames by hand as a hostile peer would (nembranet). A plain name that is a file beside the including file, in its
#    library's src/ or, for tests, benchmarks and fuzz targets, in tests/support/ is that file.
set(layers
    "nls|nls|nls/|"
    "text|text|quorix/|nls"
    "system|platform/system|quorix/system/|text"
    "gui|platform/gui|quorix/gui/|system"
    "security|platform/security|quorix/security/|text"
    "nembranet|platform/nembranet|nembra/|"
    "net|platform/net|quorix/net/|system"
    "vexmath|platform/vexmath|vexmath/|"
    "packages|platform/packages|quorix/packages/|system"
    "sqlite|platform/sqlite|quorix/sqlite/|system"
    "resources|resources|tessaly/resources/|system"
    "object|framework/object|quorix/object/|system"
    "storage|framework/storage|quorix/storage/|object gui packages"
    "crypto|framework/crypto|quorix/crypto/|storage security"
    "params|framework/params|quorix/params/|storage gui"
    "component|framework/component|quorix/component/|params"
    "actions|framework/actions|quorix/actions/|params"
    "pluginfo|framework/presets/pluginfo|quorix/presets/pluginfo/|storage"
    "presets|framework/presets|quorix/presets/|pluginfo component"
    "presetstore|framework/presets/store|quorix/presets/store/|presets sqlite"
    "presetui|framework/presets/ui|quorix/presets/ui/|presetstore actions"
    "music|music|quorix/music/|params actions"
    "viewcontrol|views/control|tessaly/views/control/|component"
    "scale|views/scale|tessaly/views/scale/|viewcontrol music"
    "meter|views/meter|tessaly/views/meter/|scale"
    "list|views/list|tessaly/views/list/|viewcontrol"
    "browser|views/browser|quorix/browser/|list actions presetui"
    "timeline|views/timeline|tessaly/views/timeline/|viewcontrol music"
    "lyrics|views/lyrics|tessaly/views/lyrics/|timeline"
    "presetcontrol|views/presetcontrol|tessaly/views/presetcontrol/|viewcontrol presetui"
    "protocol|remote/protocol|quorix/protocol/|params nembranet"
    "server|remote/server|quorix/server/|protocol component"
    "client|remote/client|quorix/client/|protocol component"
    "channels|remote/channels|quorix/channels/|client viewcontrol"
    "discovery|remote/discovery|quorix/discovery/|client pluginfo"
    "options|app/options|tessaly/options/|component storage viewcontrol list"
    "model|remote/model|quorix/model/|component"
    "demo|remote/demo|quorix/demo/|server model music resources"
    "webservice|webservice|tessaly/webservice/|storage resources net crypto"
    "show|client/show|tessaly/show/|client music lyrics"
    "dawmixer|client/daw/mixer|tessaly/daw/mixer/|channels meter"
    "dawclient|client/daw|tessaly/daw/|discovery model show music dawmixer"
    "commandbar|client/daw/commandbar|tessaly/commandbar/|dawclient resources"
    "pages|client/pages|tessaly/pages/|discovery channels show"
    "devicetabs|client/devicetabs|tessaly/devicetabs/|discovery viewcontrol"
    "console|frontend/console|tessaly/console/|pages browser"
    "window|frontend/window|tessaly/window/|console demo meter list commandbar lyrics timeline presetui browser"
    "uninstaller|uninstaller|tessaly/uninstaller/|"
    "app|app|tessaly/app/|component storage vexmath options viewcontrol webservice discovery dawclient commandbar devicetabs demo console window timeline presetstore")

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers.cmake: pass -DSOURCE_DIR=<top of the tree>")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

set(names "")
foreach(line IN LISTS layers)
  string(REPLACE "|" ";" fields "${line}")
  list(GET fields 0 name)
  list(GET fields 1 folder)
  list(GET fields 2 prefix)
  list(GET fields 3 deps)
  string(REPLACE " " ";" deps "${deps}")
  list(APPEND names ${name})
  set(folder_${name} ${folder})
  set(prefix_${name} ${prefix})
  set(deps_${name} ${deps})
endforeach()

# What each library may reach: itself and everything below it.
foreach(name IN LISTS names)
  set(reach ${name})
  set(todo ${deps_${name}})
  while(todo)
    list(POP_FRONT todo next)
    if(NOT next IN_LIST reach)
      if(NOT DEFINED folder_${next})
        message(FATAL_ERROR "check_layers.cmake: ${name} depends on unknown library '${next}'")
      endif()
      list(APPEND reach ${next})
      list(APPEND todo ${deps_${next}})
    endif()
  endwhile()
  set(reach_${name} ${reach})
endforeach()

set(violations 0)
function(violation text)
  message(SEND_ERROR "${text}")
  math(EXPR count "${violations} + 1")
  set(violations ${count} PARENT_SCOPE)
endfunction()

# The library whose headers an include names: the longest matching prefix ("quorix/" is the
# text library's only for a header directly inside it).
function(owner_of path out)
  set(found "")
  set(best 0)
  foreach(name IN LISTS names)
    string(LENGTH "${prefix_${name}}" length)
    string(FIND "${path}" "${prefix_${name}}" at)
    if(at EQUAL 0 AND length GREATER best)
      string(SUBSTRING "${path}" ${length} -1 rest)
      if(NOT name STREQUAL "text" OR NOT rest MATCHES "/")
        set(found ${name})
        set(best ${length})
      endif()
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The library whose folder holds a path relative to the top (the longest folder deciding);
# empty outside every library.
function(library_of relative out)
  set(found "")
  set(best 0)
  foreach(name IN LISTS names)
    string(LENGTH "${folder_${name}}" length)
    string(FIND "${relative}/" "${folder_${name}}/" at)
    if(at EQUAL 0 AND length GREATER best)
      set(found ${name})
      set(best ${length})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

#-------------------------------------------------------------------------------------------------
# Rule 2: links
#-------------------------------------------------------------------------------------------------

# The calls of one command in a CMake file, comments left out: each call's arguments, quotes
# removed, generator expressions that wrap targets opened ($<LINK_LIBRARY:feature,a,b> gives a
# and b; $<TARGET_OBJECTS:a> gives a), as a space-separated text.
function(cmake_calls file command out)
  file(READ "${file}" content)
  string(REPLACE ";" " " content "${content}")
  string(REGEX REPLACE "#[^\n]*" "" content "${content}")
  string(REGEX MATCHALL "${command}[ \t]*\\([^)]*\\)" calls "${content}")
  set(result "")
  foreach(call IN LISTS calls)
    string(REGEX REPLACE "^${command}[ \t]*\\(([^)]*)\\)$" "\\1" arguments "${call}")
    string(REPLACE "\"" " " arguments "${arguments}")
    string(REGEX REPLACE "\\$<LINK_LIBRARY:[^,>]*,([^>]*)>" "\\1" arguments "${arguments}")
    string(REGEX REPLACE "\\$<TARGET_OBJECTS:([^>]*)>" "\\1" arguments "${arguments}")
    string(REPLACE "," " " arguments "${arguments}")
    string(REGEX REPLACE "[ \t\r\n]+" " " arguments "${arguments}")
    string(STRIP "${arguments}" arguments)
    list(APPEND result "${arguments}")
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# Every target each library's own CMakeLists.txt makes belongs to that library.
foreach(name IN LISTS names)
  set(lists_${name} "${SOURCE_DIR}/${folder_${name}}/CMakeLists.txt")
  if(NOT EXISTS "${lists_${name}}")
    message(FATAL_ERROR "check_layers.cmake: ${folder_${name}} has no CMakeLists.txt")
  endif()
  set(targets_${name} "")
  foreach(command add_library add_executable)
    cmake_calls("${lists_${name}}" ${command} calls)
    foreach(call IN LISTS calls)
      string(REPLACE " " ";" arguments "${call}")
      list(GET arguments 0 target)
      list(APPEND targets_${name} ${target})
      set(library_of_target_${target} ${name})
      # The objects of another target that a target is made of count as linked.
      list(POP_FRONT arguments)
      set(objects_${target} ${arguments})
    endforeach()
  endforeach()
  if(NOT targets_${name})
    message(FATAL_ERROR "check_layers.cmake: ${folder_${name}}/CMakeLists.txt makes no target")
  endif()
endforeach()

set(links_checked 0)
foreach(name IN LISTS names)
  cmake_calls("${lists_${name}}" target_link_libraries calls)
  set(edges "")
  foreach(call IN LISTS calls)
    string(REPLACE " " ";" arguments "${call}")
    list(POP_FRONT arguments target)
    foreach(item IN LISTS arguments)
      list(APPEND edges "${target}|${item}")
    endforeach()
  endforeach()
  foreach(target IN LISTS targets_${name})
    foreach(item IN LISTS objects_${target})
      list(APPEND edges "${target}|${item}")
    endforeach()
  endforeach()
  foreach(edge IN LISTS edges)
    string(REPLACE "|" ";" edge "${edge}")
    list(GET edge 0 target)
    list(GET edge 1 item)
    if(NOT DEFINED library_of_target_${target})
      violation("${folder_${name}}/CMakeLists.txt: links for ${target}, a target it does not make")
      continue()
    endif()
    set(owner ${library_of_target_${target}})
    if(DEFINED library_of_target_${item})
      math(EXPR links_checked "${links_checked} + 1")
      set(linked ${library_of_target_${item}})
      if(NOT linked IN_LIST reach_${owner})
        violation("${folder_${name}}/CMakeLists.txt: ${target} of the ${owner} library links ${item} of ${linked}, which is not below it")
      endif()
    endif()
  endforeach()
endforeach()
if(links_checked EQUAL 0)
  message(FATAL_ERROR "check_layers.cmake: no target_link_libraries found below ${SOURCE_DIR}")
endif()

#-------------------------------------------------------------------------------------------------
# Rules 1, 3 and 4: includes
#-------------------------------------------------------------------------------------------------

# The internal headers by name, with the libraries that have one of that name.
foreach(name IN LISTS names)
  file(GLOB_RECURSE internal RELATIVE "${SOURCE_DIR}/${folder_${name}}/src" "${SOURCE_DIR}/${folder_${name}}/src/*.h")
  foreach(header IN LISTS internal)
    list(APPEND internal_${header} ${name})
  endforeach()
endforeach()

set(sources "")
set(roots tests bench fuzz)
foreach(name IN LISTS names)
  list(APPEND roots ${folder_${name}})
endforeach()
foreach(root IN LISTS roots)
  file(GLOB_RECURSE found "${SOURCE_DIR}/${root}/*.h" "${SOURCE_DIR}/${root}/*.cpp")
  list(APPEND sources ${found})
endforeach()
list(REMOVE_DUPLICATES sources)

set(files_checked 0)
foreach(source IN LISTS sources)
  math(EXPR files_checked "${files_checked} + 1")
  file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
  get_filename_component(dir "${source}" DIRECTORY)
  # The library of a library file; for tests, benchmarks and fuzz targets the library whose
  # internal headers they may include (none: any).
  set(library "")
  set(white_box "")
  if(shown MATCHES "^tests/(.*)$")
    set(outside TRUE)
    library_of("${CMAKE_MATCH_1}" white_box)
  elseif(shown MATCHES "^(bench|fuzz)/")
    set(outside TRUE)
    get_filename_component(base "${source}" NAME_WE)
    foreach(name IN LISTS names)
      if(shown MATCHES "^fuzz/" AND base MATCHES "^${name}_")
        set(white_box ${name})
      endif()
    endforeach()
    if(shown MATCHES "^bench/attack/")
      set(white_box nembranet)
    endif()
  else()
    set(outside FALSE)
    library_of("${shown}" library)
    set(white_box ${library})
  endif()

  file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(include IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" path "${include}")
    if(path MATCHES "(^|/)\\.\\.?(/|$)")
      # Rule 3, relative path: where it leads.
      get_filename_component(target "${path}" ABSOLUTE BASE_DIR "${dir}")
      file(RELATIVE_PATH relative "${SOURCE_DIR}" "${target}")
      library_of("${relative}" reached)
      if(reached AND (outside OR NOT reached STREQUAL library))
        violation("${shown}: includes \"${path}\" of ${reached} by a relative path")
      endif()
    elseif(path MATCHES "/")
      library_of("${path}" reached)
      if(reached AND EXISTS "${SOURCE_DIR}/${path}" AND (outside OR NOT reached STREQUAL library))
        # Rule 3, a path in the tree.
        violation("${shown}: includes \"${path}\" of ${reached} by its path in the tree")
      elseif(NOT outside)
        # Rule 1.
        owner_of("${path}" owner)
        if(owner AND NOT owner IN_LIST reach_${library})
          violation("${shown}: the ${library} library includes \"${path}\" of ${owner}, which is not below it")
        endif()
      endif()
    elseif(DEFINED internal_${path})
      # Rule 4: a plain name that may be an internal header.
      set(local FALSE)
      if(EXISTS "${dir}/${path}")
        set(local TRUE)
      elseif(library AND EXISTS "${SOURCE_DIR}/${folder_${library}}/src/${path}")
        set(local TRUE)
      elseif(outside AND EXISTS "${SOURCE_DIR}/tests/support/${path}")
        set(local TRUE)
      endif()
      if(NOT local AND NOT white_box IN_LIST internal_${path})
        list(JOIN internal_${path} " and " owners)
        violation("${shown}: includes \"${path}\", an internal header of ${owners}")
      endif()
    endif()
  endforeach()
endforeach()

if(files_checked EQUAL 0)
  message(FATAL_ERROR "check_layers.cmake: no sources found below ${SOURCE_DIR}")
endif()
if(violations GREATER 0)
  message(FATAL_ERROR "${violations} includes or links against the dependency order")
endif()
message(STATUS "${files_checked} files and ${links_checked} links keep to the dependency order")
