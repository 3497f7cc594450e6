# mkkeyboard draws the keyboard bitmap (resource 2001), the icon (resource
# 101) and the icon's PNG sizes for the desktop. The two .bmp files are kept
# in res/ and built into the program from there; the build draws them again
# into the build folder (a test compares the two) and draws the PNGs that
# the install puts into the icon theme, from 32 pixels up (the 16-pixel
# icon is drawn by hand: res/icon-16.png). `cmake --build B --target
# vz_update_pictures` copies freshly drawn .bmp files into res/.
add_executable(mkkeyboard ${CMAKE_CURRENT_LIST_DIR}/mkkeyboard.cpp)
target_include_directories(mkkeyboard PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(mkkeyboard PRIVATE PkgConfig::FREETYPE PkgConfig::FONTCONFIG PkgConfig::PNG)

set(VZ_PICTURES_DIR ${CMAKE_BINARY_DIR}/pictures)
set(VZ_ICON_SIZES 32 48 64 128 256)
set(VZ_PICTURE_OUTPUTS ${VZ_PICTURES_DIR}/keyboard.bmp ${VZ_PICTURES_DIR}/icon.bmp)
add_custom_command(
  OUTPUT ${VZ_PICTURES_DIR}/keyboard.bmp ${VZ_PICTURES_DIR}/icon.bmp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VZ_PICTURES_DIR}
  COMMAND mkkeyboard keyboard ${VZ_PICTURES_DIR}/keyboard.bmp
  COMMAND mkkeyboard icon ${VZ_PICTURES_DIR}/icon.bmp
  DEPENDS mkkeyboard
  VERBATIM)
foreach(size ${VZ_ICON_SIZES})
  add_custom_command(
    OUTPUT ${VZ_PICTURES_DIR}/icon-${size}.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VZ_PICTURES_DIR}
    COMMAND mkkeyboard png ${size} ${VZ_PICTURES_DIR}/icon-${size}.png
    DEPENDS mkkeyboard
    VERBATIM)
  list(APPEND VZ_PICTURE_OUTPUTS ${VZ_PICTURES_DIR}/icon-${size}.png)
endforeach()
add_custom_target(vz_pictures ALL DEPENDS ${VZ_PICTURE_OUTPUTS})

add_custom_target(vz_update_pictures
  COMMAND ${CMAKE_COMMAND} -E copy ${VZ_PICTURES_DIR}/keyboard.bmp ${VZ_PICTURES_DIR}/icon.bmp
          ${CMAKE_SOURCE_DIR}/res/
  DEPENDS ${VZ_PICTURES_DIR}/keyboard.bmp ${VZ_PICTURES_DIR}/icon.bmp
  VERBATIM)

foreach(size ${VZ_ICON_SIZES})
  install(FILES ${VZ_PICTURES_DIR}/icon-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME vazuvevo2.png)
endforeach()
