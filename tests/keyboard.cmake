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
