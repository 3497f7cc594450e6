# The Wayland host: libwayland-client, with the protocols it speaks generated
# at build time by wayland-scanner from wayland-protocols (their client
# headers and private code, in the build tree), and libdecor for the frame
# where the compositor draws none.
pkg_get_variable(VZ_WAYLAND_SCANNER wayland-scanner wayland_scanner)
pkg_get_variable(VZ_WAYLAND_PROTOCOLS wayland-protocols pkgdatadir)
if(NOT VZ_WAYLAND_SCANNER OR NOT VZ_WAYLAND_PROTOCOLS)
  message(FATAL_ERROR "the Wayland host needs wayland-scanner (libwayland-bin) and wayland-protocols")
endif()
set(VZ_WAYLAND_GENERATED ${CMAKE_CURRENT_BINARY_DIR}/wayland-protocols)
file(MAKE_DIRECTORY ${VZ_WAYLAND_GENERATED})
set(VZ_WAYLAND_PROTOCOL_FILES
  stable/xdg-shell/xdg-shell.xml
  stable/viewporter/viewporter.xml
  staging/fractional-scale/fractional-scale-v1.xml
  staging/xdg-activation/xdg-activation-v1.xml
  unstable/xdg-decoration/xdg-decoration-unstable-v1.xml
  unstable/xdg-output/xdg-output-unstable-v1.xml)
set(VZ_WAYLAND_PROTOCOL_SOURCES)
foreach(xml IN LISTS VZ_WAYLAND_PROTOCOL_FILES)
  get_filename_component(base ${xml} NAME_WE)
  set(header ${VZ_WAYLAND_GENERATED}/${base}-client-protocol.h)
  set(code ${VZ_WAYLAND_GENERATED}/${base}-protocol.c)
  add_custom_command(OUTPUT ${header} ${code}
    COMMAND ${VZ_WAYLAND_SCANNER} client-header ${VZ_WAYLAND_PROTOCOLS}/${xml} ${header}
    COMMAND ${VZ_WAYLAND_SCANNER} private-code ${VZ_WAYLAND_PROTOCOLS}/${xml} ${code}
    DEPENDS ${VZ_WAYLAND_PROTOCOLS}/${xml}
    COMMENT "wayland-scanner ${base}" VERBATIM)
  list(APPEND VZ_WAYLAND_PROTOCOL_SOURCES ${header} ${code})
endforeach()
# The generated code is C; the warnings it raises are the scanner's.
set_source_files_properties(${VZ_WAYLAND_PROTOCOL_SOURCES} PROPERTIES COMPILE_OPTIONS -w)

vz_desktop_module(vazuvevo2-wayland
  host/host_wayland.cpp
  host/wayland_clipboard.cpp
  host/wayland_decor.cpp
  host/wayland_input.cpp
  host/wayland_present.cpp
  ${VZ_WAYLAND_PROTOCOL_SOURCES})
target_include_directories(vazuvevo2-wayland PRIVATE ${VZ_WAYLAND_GENERATED})
# libdecor is loaded only where the compositor draws no frame
# (host/wayland_decor.cpp): its headers only.
target_include_directories(vazuvevo2-wayland PRIVATE ${LIBDECOR_INCLUDE_DIRS})
target_link_libraries(vazuvevo2-wayland PRIVATE PkgConfig::WAYLAND ${CMAKE_DL_LIBS})
