# What the install puts beside the program: the device folder with the
# manual and its web page ("\Program Files\vazuvevo2\..." on the device),
# the desktop entry, the AppStream metadata, the scalable icon and the
# 16-pixel icon drawn pixel by pixel for its size. The larger PNG sizes
# are drawn and installed by tools/keyboard.cmake.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/device/vazuvevo2.txt ${CMAKE_CURRENT_LIST_DIR}/device/vazuvevo2.html
        DESTINATION "${CMAKE_INSTALL_DATADIR}/vazuvevo2/device/Program Files/vazuvevo2")
install(FILES ${CMAKE_CURRENT_LIST_DIR}/vazuvevo2.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/org.vazuvevo2.VazuVevo2.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/vazuvevo2.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/icon-16.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/16x16/apps
        RENAME vazuvevo2.png)
