# The on-screen keyboard: its bitmap, the keys as a user taps them through
# the headless host, a long random session, the desktop host under Xvfb, and
# the install.
find_package(GTest REQUIRED)
include(GoogleTest)

add_executable(keyboard_bitmap_test keyboard/bitmap_test.cpp)
target_link_libraries(keyboard_bitmap_test PRIVATE GTest::gtest_main)
target_compile_definitions(keyboard_bitmap_test PRIVATE VZ_KEYBOARD_BMP="${CMAKE_SOURCE_DIR}/res/keyboard.bmp")
gtest_discover_tests(keyboard_bitmap_test)

# The committed pictures are what mkkeyboard draws now.
if(TARGET vz_pictures)
  foreach(picture keyboard icon)
    add_test(NAME keyboard_picture_${picture}_current
             COMMAND ${CMAKE_COMMAND} -E compare_files ${CMAKE_BINARY_DIR}/pictures/${picture}.bmp
                     ${CMAKE_SOURCE_DIR}/res/${picture}.bmp)
  endforeach()
endif()

add_test(NAME keyboard_install
         COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/install-check
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/keyboard/install_check.cmake)

# Taps, pictures and the soak run, through the headless host.
if(TARGET vazuvevo2)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(KEYBOARD_TEST_PNG REQUIRED IMPORTED_TARGET libpng)
  add_executable(keyboard_test keyboard/keyboard_script.cpp keyboard/keys_test.cpp keyboard/pictures_test.cpp
                 support/step_host.cpp support/inprocess.cpp keyboard/repaint_test.cpp keyboard/editkeys_test.cpp
                 keyboard/soak_test.cpp keyboard/hittest_test.cpp ui/png_read.cpp support/headless.cpp $<TARGET_OBJECTS:vz_res>)
  target_include_directories(keyboard_test PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(keyboard_test PRIVATE VZ_CALCULATOR_PATH="$<TARGET_FILE:vazuvevo2>"
                             VZ_KEYBOARD_BMP="${CMAKE_SOURCE_DIR}/res/keyboard.bmp")
  target_link_libraries(keyboard_test PRIVATE vz_ui PkgConfig::KEYBOARD_TEST_PNG GTest::gtest_main)
  add_dependencies(keyboard_test vazuvevo2)
  gtest_discover_tests(keyboard_test DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endif()

# The desktop host under Xvfb, clicked with xdotool and read back by a
# screenshot against the headless host's picture of the same taps.
if(TARGET vazuvevo2)
  add_test(NAME keyboard_xvfb_test COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/keyboard/xvfb_test.sh $<TARGET_FILE:vazuvevo2>)
  set_tests_properties(keyboard_xvfb_test PROPERTIES LABELS xvfb TIMEOUT 120)
endif()
