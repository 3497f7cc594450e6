# What the install puts beside the program: the device folder with the
# manual and its web page ("\Program Files\vazuvevo2\..." on the device),
# and the desktop entry. The icon's PNG sizes are drawn and installed by
# tools/keyboard.cmake.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/device/vazuvevo2.txt ${CMAKE_CURRENT_LIST_DIR}/device/vazuvevo2.html
        DESTINATION "${CMAKE_INSTALL_DATADIR}/vazuvevo2/device/Program Files/vazuvevo2")
install(FILES ${CMAKE_CURRENT_LIST_DIR}/vazuvevo2.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
