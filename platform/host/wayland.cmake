# The Wayland host: libwayland-client, with the protocols it speaks generated
# at build time by wayland-scanner from wayland-protocols, and libdecor for
# decorations where the compositor draws none.
vz_desktop_module(vazuvevo2-wayland host/host_wayland.cpp)
target_link_libraries(vazuvevo2-wayland PRIVATE PkgConfig::WAYLAND PkgConfig::LIBDECOR)
