# Keeps the libraries' includes to their dependency order: a source or header of a library may
# include its own headers and those of the libraries it depends on (directly or through others),
# nothing above it. Run as: cmake -DSOURCE_DIR=<top of the tree> -P check_layers.cmake
#
# One line per library: name, folder, the include prefix of its public headers, what it depends on.
# A new library adds its line here and to the order in README.md.
set(layers
    "nls|nls|nls/|"
    "text|text|quorix/|nls"
    "system|platform/system|quorix/system/|text"
    "gui|platform/gui|quorix/gui/|system"
    "security|platform/security|quorix/security/|text"
    "nembranet|platform/nembranet|nembra/|"
    "vexmath|platform/vexmath|vexmath/|"
    "packages|platform/packages|quorix/packages/|system"
    "resources|resources|tessaly/resources/|system"
    "object|framework/object|quorix/object/|system"
    "storage|framework/storage|quorix/storage/|object gui packages"
    "crypto|framework/crypto|quorix/crypto/|storage security"
    "params|framework/params|quorix/params/|storage gui"
    "component|framework/component|quorix/component/|params"
    "actions|framework/actions|quorix/actions/|params"
    "music|music|quorix/music/|params"
    "viewcontrol|views/control|tessaly/views/control/|object gui"
    "protocol|remote/protocol|quorix/protocol/|params nembranet"
    "server|remote/server|quorix/server/|protocol component"
    "client|remote/client|quorix/client/|protocol component"
    "discovery|remote/discovery|quorix/discovery/|client"
    "options|app/options|tessaly/options/|component storage"
    "model|remote/model|quorix/model/|component"
    "demo|remote/demo|quorix/demo/|server model music"
    "webservice|webservice|tessaly/webservice/|storage resources"
    "dawclient|client/daw|tessaly/daw/|discovery model music"
    "console|frontend/console|tessaly/console/|discovery options"
    "app|app|tessaly/app/|component storage vexmath options webservice discovery dawclient demo console")

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers.cmake: pass -DSOURCE_DIR=<top of the tree>")
endif()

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

set(violations 0)
set(files_checked 0)
foreach(name IN LISTS names)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder_${name}}/*.h" "${SOURCE_DIR}/${folder_${name}}/*.cpp")
  # A library in a folder below this one checks its own sources.
  foreach(other IN LISTS names)
    if(NOT other STREQUAL name)
      string(FIND "${folder_${other}}/" "${folder_${name}}/" at)
      if(at EQUAL 0)
        list(FILTER sources EXCLUDE REGEX "^${SOURCE_DIR}/${folder_${other}}/")
      endif()
    endif()
  endforeach()
  foreach(source IN LISTS sources)
    math(EXPR files_checked "${files_checked} + 1")
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(include IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" path "${include}")
      owner_of("${path}" owner)
      if(owner AND NOT owner IN_LIST reach_${name})
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
        message(SEND_ERROR "${shown}: the ${name} library includes \"${path}\" of ${owner}, which is not below it")
        math(EXPR violations "${violations} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(files_checked EQUAL 0)
  message(FATAL_ERROR "check_layers.cmake: no sources found below ${SOURCE_DIR}")
endif()
if(violations GREATER 0)
  message(FATAL_ERROR "${violations} includes against the dependency order")
endif()
message(STATUS "${files_checked} files keep to the dependency order")
