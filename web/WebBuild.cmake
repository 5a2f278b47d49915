# The browser build (Emscripten): the game's libraries as on the desktop, linked into
#   bendshot-headless  the headless driver for node, the reference the page must match
#   bendshot-web       the page's module (added by web/Page.cmake once the page exists)
# The C libraries come from scripts/web-deps (Debian's sources built with emcc, outside the
# checkout); the header-only ones from their Debian -dev packages.

set(BENDSHOT_PLACE web)
# The desktop files the web files of the same class stand in for.
set(BENDSHOT_REPLACED_SOURCES
  "${CMAKE_SOURCE_DIR}/src/system/HttpClient.cpp"
  "${CMAKE_SOURCE_DIR}/src/system/UrlOpener.cpp"
  "${CMAKE_SOURCE_DIR}/src/frontend/FrameLoop.cpp")

execute_process(COMMAND bash "${CMAKE_SOURCE_DIR}/scripts/web-deps" --prefixes
  OUTPUT_VARIABLE web_deps OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
foreach(prefix IN LISTS web_deps)
  if(NOT EXISTS "${prefix}/lib")
    message(FATAL_ERROR "${prefix} is missing: run scripts/web-deps (make web does) first")
  endif()
endforeach()

# Where a library of web-deps was installed: its folder's name starts with the library's name.
function(web_dep_prefix out name)
  foreach(prefix IN LISTS web_deps)
    get_filename_component(leaf "${prefix}" NAME)
    if(leaf MATCHES "^${name}-[0-9]")
      set(${out} "${prefix}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "web-deps has no ${name}")
endfunction()

# An imported target under the desktop's name, from a web-deps folder.
function(web_dep target name)
  cmake_parse_arguments(arg "" "" "LIBS;INCLUDES;DEPENDS;OPTIONS" ${ARGN})
  web_dep_prefix(prefix ${name})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(includes "${prefix}/include")
  foreach(sub IN LISTS arg_INCLUDES)
    list(APPEND includes "${prefix}/include/${sub}")
  endforeach()
  set(libs)
  foreach(lib IN LISTS arg_LIBS)
    list(APPEND libs "${prefix}/lib/lib${lib}.a")
  endforeach()
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${includes}"
    INTERFACE_LINK_LIBRARIES "${libs};${arg_DEPENDS}"
    INTERFACE_COMPILE_OPTIONS "${arg_OPTIONS}")
endfunction()

web_dep(SQLite::SQLite3 sqlite LIBS sqlite3)
web_dep(OpenSSL::Crypto openssl LIBS crypto)
web_dep(PkgConfig::BULLET bullet LIBS BulletDynamics BulletCollision LinearMath INCLUDES bullet)
web_dep(ZLIB::ZLIB zlib LIBS z)
web_dep(SDL2::SDL2 sdl2 LIBS SDL2 INCLUDES SDL2)
# SDL's Emscripten code calls two functions of Emscripten's JavaScript library that the linker
# keeps only when asked, as Emscripten's own SDL2 port asks. Their names start with a dollar,
# which no quoting carries through CMake, Ninja and the shell: they come in a response file.
set_property(TARGET SDL2::SDL2 APPEND PROPERTY INTERFACE_LINK_OPTIONS "@${CMAKE_SOURCE_DIR}/web/sdl2-link.rsp")
web_dep(freetype freetype LIBS freetype INCLUDES freetype2)
web_dep(SDL2_ttf::SDL2_ttf sdl2-ttf LIBS SDL2_ttf INCLUDES SDL2 DEPENDS "freetype;SDL2::SDL2")
web_dep(SDL2_mixer::SDL2_mixer sdl2-mixer LIBS SDL2_mixer INCLUDES SDL2 DEPENDS SDL2::SDL2)
web_dep(benchmark::benchmark benchmark LIBS benchmark_main benchmark)

# Header-only libraries from /usr/include, seen through a folder of their own: the whole of
# /usr/include would bring glibc's headers in front of Emscripten's libc.
set(header_only "${CMAKE_BINARY_DIR}/debian-headers")
foreach(dir CLI nlohmann fmt glm fast_float)
  if(NOT EXISTS "/usr/include/${dir}")
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/install-deps")
  endif()
  file(MAKE_DIRECTORY "${header_only}")
  file(CREATE_LINK "/usr/include/${dir}" "${header_only}/${dir}" SYMBOLIC)
endforeach()
function(header_only_dep target)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${header_only}" ${ARGN})
endfunction()
header_only_dep(nlohmann_json::nlohmann_json)
header_only_dep(CLI11::CLI11)
header_only_dep(glm::glm)
header_only_dep(fmt::fmt INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)
# HTTP is the browser's fetch (src/system/web/HttpClient.cpp).
add_library(CURL::libcurl INTERFACE IMPORTED GLOBAL)
set_target_properties(CURL::libcurl PROPERTIES INTERFACE_LINK_OPTIONS "-sFETCH=1")
# GL comes with Emscripten (WebGL 2); the front end's <epoxy/gl.h> is web/compat's.
add_library(PkgConfig::EPOXY INTERFACE IMPORTED GLOBAL)

# What this Emscripten's libc++ lacks (coroutines outside std::experimental, std::bit_cast,
# floating-point from_chars) comes from web/compat, ahead of the system headers.
include_directories(BEFORE SYSTEM "${CMAKE_SOURCE_DIR}/web/compat")
# The game reports bad assets and saves with exceptions: they must be catchable here too.
# WebAssembly's own exceptions cost nothing until one is thrown; Emscripten's JavaScript ones
# route every call that may throw through a JavaScript trampoline. The page needs the JavaScript
# ones: this Emscripten's Asyncify, which its frame loop waits with, cannot rewrite code that
# uses WebAssembly's; the node programs (the level benchmark) can have either.
set(BENDSHOT_WEB_EXCEPTIONS js CACHE STRING "How the web build throws: js (Emscripten's trampolines) or wasm (WebAssembly exceptions; no page)")
set_property(CACHE BENDSHOT_WEB_EXCEPTIONS PROPERTY STRINGS wasm js)
if(BENDSHOT_WEB_EXCEPTIONS STREQUAL "wasm")
  add_compile_options(-fwasm-exceptions)
  add_link_options(-fwasm-exceptions)
elseif(BENDSHOT_WEB_EXCEPTIONS STREQUAL "js")
  add_compile_options(-fexceptions)
  add_link_options(-fexceptions)
else()
  message(FATAL_ERROR "BENDSHOT_WEB_EXCEPTIONS is \"${BENDSHOT_WEB_EXCEPTIONS}\": wasm or js")
endif()

# Emscripten's link step runs its JavaScript optimiser under node and needs Debian's acorn; a
# node not from Debian (nodesource's, say) does not look in /usr/share/nodejs by itself.
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)

include(cmake/GameLibraries.cmake)

# The headless game for node, reading and writing the real file system (assets, data folder,
# trace) as the desktop program does. Run it as
#   node --no-experimental-fetch build/web/bendshot-headless.js --headless ...
# (node's own fetch makes Emscripten's loader take the .wasm path for a URL).
add_executable(bendshot-headless "${CMAKE_SOURCE_DIR}/web/headless_main.cpp")
target_link_libraries(bendshot-headless PRIVATE bendshot_driver)
target_link_options(bendshot-headless PRIVATE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
  -sENVIRONMENT=node)
set_target_properties(bendshot-headless PROPERTIES SUFFIX ".js")

# The level benchmark in WebAssembly, beside the desktop's (bench/web-vs-native runs both).
add_executable(bendshot-bench-level "${CMAKE_SOURCE_DIR}/bench/bench_game.cpp")
target_include_directories(bendshot-bench-level PRIVATE "${CMAKE_SOURCE_DIR}/bench")
target_link_libraries(bendshot-bench-level PRIVATE bendshot_driver benchmark::benchmark)
target_link_options(bendshot-bench-level PRIVATE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
  -sENVIRONMENT=node)
set_target_properties(bendshot-bench-level PROPERTIES SUFFIX ".js")

if(BENDSHOT_WEB_EXCEPTIONS STREQUAL "wasm")
  message(STATUS "web: WebAssembly exceptions, so no page (Asyncify cannot rewrite them); the node programs only")
elseif(EXISTS "${CMAKE_SOURCE_DIR}/web/Page.cmake")
  include("${CMAKE_SOURCE_DIR}/web/Page.cmake")
endif()
