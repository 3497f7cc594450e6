# The layer's libraries for the web build (included by
# platform/CMakeLists.txt under Emscripten): the same sources, with the
# browser's forms of the system parts: the registry's store in local
# storage, single instance through the page, no fontconfig, SDL or libpng,
# and the web host as the process entry. FreeType comes from VZ_FREETYPE_DIR,
# built by web.sh from Debian's source with emcc.
set(VZ_FREETYPE_DIR "" CACHE PATH "FreeType built for WebAssembly (include/ and lib/)")

add_library(vz_platform_core STATIC
  core/codepage.cpp
  core/hive.cpp
  core/rect.cpp
  core/registry.cpp
  core/registry_web.cpp
  core/resource.cpp
  core/strings.cpp)
target_include_directories(vz_platform_core PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(vz_platform_core PUBLIC vz_res_registry)

add_library(vz_platform_gdi STATIC
  gdi/bitmap.cpp
  gdi/gdi.cpp
  gdi/text.cpp)
target_include_directories(vz_platform_gdi PUBLIC ${VZ_FREETYPE_DIR}/include/freetype2)
target_include_directories(vz_platform_gdi PRIVATE ${CMAKE_SOURCE_DIR}/web/sdl_shim)
target_link_libraries(vz_platform_gdi PUBLIC vz_platform_core ${VZ_FREETYPE_DIR}/lib/libfreetype.a)

add_library(vz_platform_wm STATIC
  wm/accelerator.cpp
  wm/clipboard.cpp
  wm/message.cpp
  wm/nohost.cpp
  wm/paint.cpp
  wm/screen.cpp
  wm/timer.cpp
  wm/window.cpp)
target_link_libraries(vz_platform_wm PUBLIC vz_platform_gdi)

add_library(vz_platform_controls STATIC
  controls/button.cpp
  controls/controls.cpp
  controls/edit.cpp
  controls/edit_text.cpp
  controls/static.cpp)
target_link_libraries(vz_platform_controls PUBLIC vz_platform_wm)

add_library(vz_platform_shell STATIC
  shell/dialog.cpp
  shell/donebutton.cpp
  shell/instance_web.cpp
  shell/menubar.cpp
  shell/shell.cpp)
target_compile_definitions(vz_platform_shell PRIVATE VZ_DEVICE_DIR="${VZ_DEVICE_DIR}")
target_link_libraries(vz_platform_shell PUBLIC vz_platform_wm)

add_library(vz_platform_host STATIC
  host/host_headless.cpp
  host/platform.cpp)
target_link_libraries(vz_platform_host PUBLIC vz_platform_controls vz_platform_shell)

add_library(vz_platform INTERFACE)
target_link_libraries(vz_platform INTERFACE vz_platform_host)

add_library(vz_platform_main OBJECT host/host_web.cpp)
target_link_libraries(vz_platform_main PUBLIC vz_platform)
