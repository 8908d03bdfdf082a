# Debian's libraries, found through pkg-config; scripts/setup installs them.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbisfile vorbisenc vorbis ogg)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale libswresample)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(PIXMAN IMPORTED_TARGET pixman-1)

# Dear ImGui 1.86: Debian ships the static library and, as sources in its documentation folder,
# the SDL2 and SDL_Renderer back ends, which the platform layer compiles in.
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui stb)
set(IMGUI_BACKENDS_DIR /usr/share/doc/libimgui-dev/examples/backends)
if(NOT EXISTS ${IMGUI_BACKENDS_DIR}/imgui_impl_sdl.cpp)
  message(FATAL_ERROR "Dear ImGui back ends not found in ${IMGUI_BACKENDS_DIR}: run scripts/setup")
endif()

if(TESSAROY_TESTS)
  find_package(GTest REQUIRED)
endif()
if(TESSAROY_BENCH)
  find_package(benchmark REQUIRED)
endif()
