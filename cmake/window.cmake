# The window program: SDL2 window and input, OpenGL 3 through Dear ImGui's
# backends (compiled into Debian's libimgui.a), SDL2_mixer for the music.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)  # ImGui's FreeType font builder
find_package(OpenGL REQUIRED)
# Debian builds the SDL2 and OpenGL 3 backends into libimgui and ships their
# headers in backends/ under the library's include directory.
pkg_get_variable(IMGUI_INCLUDEDIR imgui includedir)
set(IMGUI_BACKENDS_DIR ${IMGUI_INCLUDEDIR}/backends)
if(NOT EXISTS ${IMGUI_BACKENDS_DIR}/imgui_impl_sdl.h OR NOT EXISTS ${IMGUI_BACKENDS_DIR}/imgui_impl_opengl3.h)
  message(FATAL_ERROR "Dear ImGui's SDL2 and OpenGL 3 backend headers are not in ${IMGUI_BACKENDS_DIR}")
endif()

# Everything of the window program but its entry, so that tests can drive the
# dashboard, the renderer and the input snapshot.
add_library(zelvane_window STATIC
  src/platform/window.cpp
  src/platform/key_map.cpp
  src/platform/frame_pacer.cpp
  src/platform/input.cpp
  src/platform/music.cpp
  src/platform/seed.cpp
  src/platform/label_font.cpp
  src/platform/movie_writer.cpp
  src/app/world_renderer.cpp
  src/app/frame_drawing.cpp
  src/app/window_frame.cpp
  src/app/frame_speed.cpp
  src/app/recording.cpp
  src/app/movie_render.cpp
  src/app/window_arguments.cpp
  src/dashboard/dashboard.cpp
  src/dashboard/dashboard_window.cpp
  src/dashboard/output_history.cpp
  src/dashboard/output_plot.cpp
  src/dashboard/line_plot.cpp
  src/dashboard/fitness_plot.cpp
  src/dashboard/help_panel.cpp
  src/dashboard/step_rate.cpp
  src/dashboard/generation_list.cpp
  src/dashboard/file_settings_window.cpp
  src/dashboard/lab_windows.cpp
  src/dashboard/animal_choice.cpp
  src/dashboard/camera.cpp
  src/dashboard/inspector.cpp
  src/dashboard/generation_spread.cpp
  src/dashboard/genomes_window.cpp
)
target_include_directories(zelvane_window PUBLIC ${IMGUI_BACKENDS_DIR})
target_link_libraries(zelvane_window PUBLIC
  zelvane_actions zelvane_command_line PkgConfig::IMGUI PkgConfig::FREETYPE PkgConfig::SDL2_MIXER PkgConfig::SDL2 OpenGL::GL ${CMAKE_DL_LIBS}
  Threads::Threads)

add_executable(zelvane src/app/main.cpp)
target_link_libraries(zelvane PRIVATE zelvane_window)
zelvane_link_across_files(zelvane)

# The music installs into the data directory. The program looks for it there
# when its working folder has none, by a path relative to its own folder, so
# that an install whose prefix is chosen only at install time (cmake --install
# --prefix, DESTDIR) finds it too. Only an absolute data directory is compiled
# in as it is.
set(ZELVANE_DATA_DIR ${CMAKE_INSTALL_DATADIR}/zelvane)
if(IS_ABSOLUTE ${CMAKE_INSTALL_DATADIR} OR IS_ABSOLUTE ${CMAKE_INSTALL_BINDIR})
  set(ZELVANE_MUSIC_DIR ${CMAKE_INSTALL_FULL_DATADIR}/zelvane)
else()
  file(RELATIVE_PATH ZELVANE_MUSIC_DIR /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${ZELVANE_DATA_DIR})
endif()
target_compile_definitions(zelvane PRIVATE
  ZELVANE_VERSION="${PROJECT_VERSION}" ZELVANE_MUSIC_DIR="${ZELVANE_MUSIC_DIR}")
install(TARGETS zelvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES "assets/(16432).mp3" DESTINATION ${ZELVANE_DATA_DIR})
# The desktop's menu entry and its icon. The entry runs zelvane-start, which
# starts the program in ~/Zelvane with the installed experiments copied
# there when missing.
configure_file(assets/zelvane-start.in zelvane-start @ONLY)
install(PROGRAMS ${CMAKE_CURRENT_BINARY_DIR}/zelvane-start DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES assets/zelvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES assets/zelvane.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
