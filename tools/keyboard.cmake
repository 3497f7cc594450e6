# mkkeyboard draws the keyboard bitmap (resource 2001) at each scale, the
# icon (resource 101) in its sizes and the icon's PNG sizes for the desktop.
# The .bmp files are kept in res/; the program has the keyboard at scale 1
# and the icons built in from there, and draws the keyboard for the larger
# scales as mkkeyboard does (res/keyboard_picture.cpp), so res/ keeps the
# keyboard at scales 2 to 4 as the pictures that drawing must give. The
# build draws them all again into the build folder (a test compares the
# two) and draws the PNGs that the install puts into the icon theme, from 32 pixels up (the 16-pixel
# icon is drawn by hand: res/icon-16.png). `cmake --build B --target
# vz_update_pictures` copies freshly drawn .bmp files into res/, and
# `--target vz_update_keyboard_faces` cuts the keyboard's faces in res/
# anew (tools/keyboard_faces.sh) for changed legends.
add_executable(mkkeyboard ${CMAKE_CURRENT_LIST_DIR}/mkkeyboard.cpp)
target_include_directories(mkkeyboard PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(mkkeyboard PRIVATE vz_keyboard_picture PkgConfig::PNG)

set(VZ_PICTURES_DIR ${CMAKE_BINARY_DIR}/pictures)
set(VZ_ICON_SIZES 32 48 64 128 256)
# The pictures kept in res/: the keyboard at scales 1 to 4 (only scale 1
# built in) and the icon at 32 pixels and the sizes for the scales 2 to 4.
set(VZ_KEYBOARD_SCALES 2 3 4)
set(VZ_ICON_BMP_SIZES 64 96 128)
set(VZ_RES_PICTURES keyboard.bmp icon.bmp)
foreach(scale ${VZ_KEYBOARD_SCALES})
  list(APPEND VZ_RES_PICTURES keyboard-${scale}x.bmp)
endforeach()
foreach(size ${VZ_ICON_BMP_SIZES})
  list(APPEND VZ_RES_PICTURES icon-${size}.bmp)
endforeach()
set(VZ_RES_PICTURES ${VZ_RES_PICTURES} PARENT_SCOPE)

set(VZ_PICTURE_OUTPUTS)
add_custom_command(
  OUTPUT ${VZ_PICTURES_DIR}/keyboard.bmp ${VZ_PICTURES_DIR}/icon.bmp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VZ_PICTURES_DIR}
  COMMAND mkkeyboard keyboard ${VZ_PICTURES_DIR}/keyboard.bmp
  COMMAND mkkeyboard icon ${VZ_PICTURES_DIR}/icon.bmp
  DEPENDS mkkeyboard
  VERBATIM)
foreach(scale ${VZ_KEYBOARD_SCALES})
  add_custom_command(
    OUTPUT ${VZ_PICTURES_DIR}/keyboard-${scale}x.bmp
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VZ_PICTURES_DIR}
    COMMAND mkkeyboard keyboard ${VZ_PICTURES_DIR}/keyboard-${scale}x.bmp ${scale}
    DEPENDS mkkeyboard
    VERBATIM)
endforeach()
foreach(size ${VZ_ICON_BMP_SIZES})
  add_custom_command(
    OUTPUT ${VZ_PICTURES_DIR}/icon-${size}.bmp
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VZ_PICTURES_DIR}
    COMMAND mkkeyboard icon ${VZ_PICTURES_DIR}/icon-${size}.bmp ${size}
    DEPENDS mkkeyboard
    VERBATIM)
endforeach()
foreach(picture ${VZ_RES_PICTURES})
  list(APPEND VZ_PICTURE_OUTPUTS ${VZ_PICTURES_DIR}/${picture})
endforeach()
set(VZ_RES_PICTURE_FILES ${VZ_PICTURE_OUTPUTS})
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

add_custom_target(vz_update_keyboard_faces
  COMMAND ${CMAKE_SOURCE_DIR}/tools/keyboard_faces.sh $<TARGET_FILE:mkkeyboard> ${CMAKE_SOURCE_DIR}/res
  DEPENDS mkkeyboard
  VERBATIM)

add_custom_target(vz_update_pictures
  COMMAND ${CMAKE_COMMAND} -E copy ${VZ_RES_PICTURE_FILES} ${CMAKE_SOURCE_DIR}/res/
  DEPENDS ${VZ_RES_PICTURE_FILES}
  VERBATIM)

foreach(size ${VZ_ICON_SIZES})
  install(FILES ${VZ_PICTURES_DIR}/icon-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME vazuvevo2.png)
endforeach()
