# Installs the build into a fresh prefix and checks that everything a user
# needs lands in its standard place.
#   cmake -DBUILD_DIR=... -DPREFIX=... -P install_check.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${out}\n${err}")
endif()

set(device "${PREFIX}/share/vazuvevo2/device/Program Files/vazuvevo2")
set(expected
  "${PREFIX}/bin/vazuvevo2"
  "${PREFIX}/bin/vazuvevo2-eval"
  "${PREFIX}/share/man/man1/vazuvevo2.1.gz"
  "${PREFIX}/share/man/man1/vazuvevo2-eval.1.gz"
  "${device}/vazuvevo2.txt"
  "${device}/vazuvevo2.html"
  "${PREFIX}/share/applications/vazuvevo2.desktop"
  "${PREFIX}/share/metainfo/org.vazuvevo2.VazuVevo2.metainfo.xml"
  "${PREFIX}/share/icons/hicolor/scalable/apps/vazuvevo2.svg"
  "${PREFIX}/share/doc/vazuvevo2/copyright"
  "${PREFIX}/share/doc/vazuvevo2/changelog.gz")
foreach(size 16 32 48 64 128 256)
  list(APPEND expected "${PREFIX}/share/icons/hicolor/${size}x${size}/apps/vazuvevo2.png")
endforeach()
set(missing)
foreach(path IN LISTS expected)
  if(NOT EXISTS "${path}")
    list(APPEND missing "${path}")
  endif()
endforeach()
if(missing)
  string(REPLACE ";" "\n  " missing "${missing}")
  message(FATAL_ERROR "not installed:\n  ${missing}")
endif()

foreach(program vazuvevo2 vazuvevo2-eval)
  execute_process(COMMAND test -x "${PREFIX}/bin/${program}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${program} is not executable")
  endif()
endforeach()

# The desktop entry starts the installed program and names the themed icon.
file(STRINGS "${PREFIX}/share/applications/vazuvevo2.desktop" entry)
foreach(line "[Desktop Entry]" "Type=Application" "Exec=vazuvevo2" "Icon=vazuvevo2")
  list(FIND entry "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the desktop entry lacks \"${line}\"")
  endif()
endforeach()

# Each icon is a PNG of its own size: the IHDR width and height.
foreach(size 16 32 48 64 128 256)
  file(READ "${PREFIX}/share/icons/hicolor/${size}x${size}/apps/vazuvevo2.png" head LIMIT 24 HEX)
  string(SUBSTRING "${head}" 0 16 magic)
  string(SUBSTRING "${head}" 32 8 w)
  string(SUBSTRING "${head}" 40 8 h)
  math(EXPR w "0x${w}")
  math(EXPR h "0x${h}")
  if(NOT magic STREQUAL "89504e470d0a1a0a" OR NOT w EQUAL size OR NOT h EQUAL size)
    message(FATAL_ERROR "icon ${size}: not a ${size}x${size} PNG (${magic} ${w}x${h})")
  endif()
endforeach()

# The manual that Help > Manual opens is the one in the source tree.
file(READ "${device}/vazuvevo2.txt" manual)
string(FIND "${manual}" "registry.reg" at)
if(at LESS 0)
  message(FATAL_ERROR "the installed manual does not say where the settings are kept")
endif()
# The installed program finds its device folder beside its own bin folder,
# with no variable to tell it: it opens the installed manual and home page
# from the Help menu, under the prefix and again after the whole tree was
# moved elsewhere.
function(vz_check_help prefix)
  set(work ${prefix}-run)
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work}/config)
  file(MAKE_DIRECTORY ${work}/run)
  file(CHMOD ${work}/run DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  file(WRITE ${work}/script "menu Help/Manual\nprint opened\nmenu Help/Web\nprint opened\n")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=VAZUVEVO2_DEVICE_DIR VAZUVEVO2_HOST=headless
            VAZUVEVO2_SCRIPT=${work}/script VAZUVEVO2_REGISTRY=${work}/registry.reg XDG_RUNTIME_DIR=${work}/run
            XDG_CONFIG_HOME=${work}/config "${prefix}/bin/vazuvevo2"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(REMOVE_RECURSE ${work})
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the installed calculator failed (${status}): ${err}")
  endif()
  set(folder "${prefix}/share/vazuvevo2/device/Program Files/vazuvevo2")
  set(want "opened: ${folder}/vazuvevo2.txt\nopened: ${folder}/vazuvevo2.html\n")
  if(NOT out STREQUAL want)
    message(FATAL_ERROR "Help under ${prefix} opened:\n${out}\ninstead of:\n${want}")
  endif()
endfunction()
vz_check_help(${PREFIX})
file(REMOVE_RECURSE ${PREFIX}-moved)
file(RENAME ${PREFIX} ${PREFIX}-moved)
vz_check_help(${PREFIX}-moved)
file(REMOVE_RECURSE ${PREFIX}-moved)
file(REMOVE_RECURSE ${PREFIX})
