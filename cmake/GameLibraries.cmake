# The game's libraries, one static library per source folder; files are globbed so a new class
# needs no CMake edit. The place including this (the desktop build, web/WebBuild.cmake) has found
# the dependencies under the target names used here.

# Where the designer data lives; the game also honours BENDSHOT_ASSETS_DIR at run time.
set(BENDSHOT_ASSETS_DIR "${CMAKE_SOURCE_DIR}/assets")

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
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# The platform, three layers that know nothing of the game: the system services, the scene
# engine on them, and the simulated vendor kits on both (docs/ARCHITECTURE.md).
bendshot_library(bendshot_system system
  nlohmann_json::nlohmann_json fmt::fmt SQLite::SQLite3 OpenSSL::Crypto CURL::libcurl)
# The platform names no product: the game's build tells it who it works for (system/Product.h).
target_compile_definitions(bendshot_system PUBLIC
  PLATFORM_PRODUCT_ID="bendshot"
  PLATFORM_ENV_PREFIX="BENDSHOT"
  PLATFORM_PRODUCT_VERSION="${PROJECT_VERSION}"
  PLATFORM_BUILD_ASSETS_DIR="${BENDSHOT_ASSETS_DIR}")
bendshot_library(bendshot_engine engine bendshot_system PkgConfig::BULLET)
bendshot_library(bendshot_kits kits bendshot_engine bendshot_system)
add_library(bendshot_platform INTERFACE)
target_link_libraries(bendshot_platform INTERFACE bendshot_kits bendshot_engine bendshot_system)
bendshot_library(bendshot_core core bendshot_platform)
bendshot_library(bendshot_persistence persistence bendshot_core bendshot_platform)
bendshot_library(bendshot_services services bendshot_core bendshot_platform)
bendshot_library(bendshot_app app bendshot_persistence bendshot_services bendshot_core bendshot_platform)
bendshot_library(bendshot_rewards rewards bendshot_app bendshot_services bendshot_core bendshot_platform)
bendshot_library(bendshot_level level bendshot_rewards bendshot_app bendshot_services bendshot_core bendshot_platform)
bendshot_library(bendshot_menu menu bendshot_level bendshot_rewards bendshot_app bendshot_services bendshot_core bendshot_platform)
bendshot_library(bendshot_content content bendshot_menu bendshot_level bendshot_rewards bendshot_app bendshot_services bendshot_core bendshot_platform)

# The headless driver, scripts, traces, replays and the whole-game bot: the program, the tools,
# the tests and the benchmarks all run the game through it.
bendshot_library(bendshot_driver driver bendshot_content bendshot_services bendshot_core bendshot_platform CLI11::CLI11)

# The front end: only the windowed program and its own tests link it, so the headless tools and
# tests build without SDL or OpenGL present.
bendshot_library(bendshot_frontend frontend bendshot_platform ZLIB::ZLIB
  SDL2::SDL2 SDL2_mixer::SDL2_mixer SDL2_ttf::SDL2_ttf glm::glm PkgConfig::EPOXY)
