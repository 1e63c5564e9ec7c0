# The window program: SDL2 window and input, OpenGL 3 through Dear ImGui's
# backends (compiled into Debian's libimgui.a), SDL2_mixer for the music.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
find_package(OpenGL REQUIRED)

# Everything of the window program but its entry, so that tests can drive the
# dashboard, the renderer and the input snapshot.
add_library(zelvane_window STATIC
  src/platform/window.cpp
  src/platform/frame_pacer.cpp
  src/platform/input.cpp
  src/platform/music.cpp
  src/platform/seed.cpp
  src/app/world_renderer.cpp
  src/dashboard/dashboard.cpp
  src/dashboard/output_plot.cpp
  src/dashboard/scrolling_plot.cpp
  src/dashboard/generation_list.cpp
  src/dashboard/file_settings_window.cpp
)
target_include_directories(zelvane_window PUBLIC /usr/include/imgui/backends)
target_link_libraries(zelvane_window PUBLIC
  zelvane_core PkgConfig::IMGUI PkgConfig::SDL2_MIXER PkgConfig::SDL2 OpenGL::GL ${CMAKE_DL_LIBS})

add_executable(zelvane src/app/main.cpp)
target_link_libraries(zelvane PRIVATE zelvane_window)
