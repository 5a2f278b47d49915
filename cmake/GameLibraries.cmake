# The game's libraries, one static library per source folder; files are globbed so a new class
# needs no CMake edit. The place including this (the desktop build, web/WebBuild.cmake) has found
# the dependencies under the target names used here.

# Where the designer data lives; the game also honours BENDSHOT_ASSETS_DIR at run time.
set(BENDSHOT_ASSETS_DIR "${CMAKE_SOURCE_DIR}/assets")

# One static library per source folder. Files are globbed so a new class needs no CMake edit.
function(bendshot_library name folder)
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp")
  # What differs by place (desktop, web) is one file per place under src/<folder>/<place>/,
  # standing in for the desktop file of the same class that the place lists as replaced.
  if(BENDSHOT_PLACE)
    file(GLOB place_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/${folder}/${BENDSHOT_PLACE}/*.cpp")
    list(APPEND sources ${place_sources})
  endif()
  if(BENDSHOT_REPLACED_SOURCES)
    list(REMOVE_ITEM sources ${BENDSHOT_REPLACED_SOURCES})
  endif()
  if(NOT sources)  # a folder whose first class has not arrived yet
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${name} INTERFACE ${ARGN})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

bendshot_library(bendshot_platform platform
  nlohmann_json::nlohmann_json fmt::fmt SQLite::SQLite3 OpenSSL::Crypto PkgConfig::BULLET CURL::libcurl)
target_compile_definitions(bendshot_platform PUBLIC
  BENDSHOT_DEFAULT_ASSETS_DIR="${BENDSHOT_ASSETS_DIR}"
  BENDSHOT_VERSION="${PROJECT_VERSION}")
bendshot_library(bendshot_core core bendshot_platform)
bendshot_library(bendshot_persistence persistence bendshot_core bendshot_platform)
bendshot_library(bendshot_services services bendshot_core bendshot_platform)
bendshot_library(bendshot_app app bendshot_persistence bendshot_services bendshot_core bendshot_platform)
bendshot_library(bendshot_rewards rewards bendshot_app bendshot_services bendshot_core bendshot_platform)
bendshot_library(bendshot_level level bendshot_rewards bendshot_app bendshot_services bendshot_core bendshot_platform)
bendshot_library(bendshot_menu menu bendshot_level bendshot_rewards bendshot_app bendshot_services bendshot_core bendshot_platform)
bendshot_library(bendshot_content content bendshot_menu bendshot_level bendshot_rewards bendshot_app bendshot_services bendshot_core bendshot_platform)
# The front end: only the windowed program and its own tests link it, so the headless tools and
# tests build without SDL or OpenGL present.
bendshot_library(bendshot_frontend frontend bendshot_platform ZLIB::ZLIB
  SDL2::SDL2 SDL2_mixer::SDL2_mixer SDL2_ttf::SDL2_ttf glm::glm PkgConfig::EPOXY)
