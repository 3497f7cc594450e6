# The X11 host: XCB with MIT-SHM, XKB and xkbcommon-x11.
vz_desktop_module(vazuvevo2-x11 host/host_x11.cpp host/x11_clipboard.cpp host/x11_icon.cpp
                   host/x11_keyboard.cpp host/x11_present.cpp)
target_link_libraries(vazuvevo2-x11 PRIVATE PkgConfig::XCB)
