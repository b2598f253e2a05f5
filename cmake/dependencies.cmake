# Every library the engine uses comes from Debian's packages (tools/setup installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SDL2 REQUIRED)
find_package(Freetype REQUIRED)
find_package(Fontconfig REQUIRED)
find_package(glm REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(simdjson REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(TinyGLTF REQUIRED)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
# Debian ships cpp-httplib compiled: its header only declares, and the flags below
# (TLS, zlib, brotli) must match the ones the library was built with.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
if(GAME_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(GAME_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# On the Linux desktop SDL_mixer is opened when the sound device opens
# (engine/audio/mixer_library.cpp), not at launch: the build uses its headers only.
add_library(game_mixer INTERFACE)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  target_include_directories(game_mixer INTERFACE ${SDL2_MIXER_INCLUDE_DIRS})
  target_compile_definitions(game_mixer INTERFACE GAME_MIXER_ON_DEMAND)
  target_link_libraries(game_mixer INTERFACE ${CMAKE_DL_LIBS})
else()
  target_link_libraries(game_mixer INTERFACE PkgConfig::SDL2_MIXER)
endif()

# cpp-httplib and OpenSSL: on the Linux desktop only the network module links them
# (engine/net/http_transport.cpp, opened on the first exchange), so the game maps neither
# at launch. The header's flags stay on every target: they must match the library's
# wherever httplib.h is read. Programs that run an HTTP server themselves (the local game
# server, tests) link both through game_http_direct.
add_library(game_http_flags INTERFACE)
target_compile_options(game_http_flags INTERFACE ${HTTPLIB_CFLAGS_OTHER})
add_library(game_http_direct INTERFACE)
target_link_libraries(game_http_direct INTERFACE PkgConfig::HTTPLIB OpenSSL::SSL OpenSSL::Crypto)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(GAME_NET_ON_DEMAND ON)
  set(GAME_HTTP_LINKED game_http_flags)
else()
  set(GAME_NET_ON_DEMAND OFF)
  set(GAME_HTTP_LINKED game_http_direct)
endif()

add_library(game_dependencies INTERFACE)
target_compile_definitions(game_dependencies INTERFACE GLM_FORCE_RADIANS
                                                       GLM_ENABLE_EXPERIMENTAL)
target_link_libraries(game_dependencies INTERFACE
  SDL2::SDL2 game_mixer ${GAME_HTTP_LINKED} PkgConfig::EPOXY PkgConfig::BULLET PkgConfig::STB
  Freetype::Freetype Fontconfig::Fontconfig glm::glm nlohmann_json::nlohmann_json simdjson::simdjson
  SQLite::SQLite3 TinyGLTF::TinyGLTF Threads::Threads)
# A first frame painted on the CPU goes straight onto an X11 window (engine/platform/
# window_pixels.cpp); SDL has the same library loaded already.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  find_package(X11 REQUIRED)
  target_link_libraries(game_dependencies INTERFACE X11::X11)
endif()
