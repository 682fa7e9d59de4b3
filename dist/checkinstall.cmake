# SPDX-License-Identifier: MIT
# Installs a build into PREFIX and fails unless every file a user or desktop needs is in place and
# the desktop entry starts the program in the installed samples.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
    RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
set(expected
    ${BINDIR}/newyear-card
    ${DATADIR}/applications/${APP_ID}.desktop
    ${DATADIR}/mime/packages/${APP_ID}.xml
    ${DATADIR}/metainfo/${APP_ID}.metainfo.xml
    ${MANDIR}/man1/newyear-card.1
    ${DATADIR}/icons/hicolor/scalable/apps/${APP_ID}.svg
    ${DATADIR}/newyear-card/contents/1.card
    ${DATADIR}/newyear-card/bgimages/1.png
    ${DATADIR}/newyear-card/fonts/font.TTF
    ${DATADIR}/newyear-card/fonts/LICENSE-font.txt
    ${DATADIR}/newyear-card/icon/icon.png
)
foreach(size IN LISTS ICON_SIZES)
    list(APPEND expected ${DATADIR}/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
endforeach()
foreach(file IN LISTS expected)
    if(NOT EXISTS ${PREFIX}/${file})
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
# A launcher starts Exec= in Path=: that must be the samples of this very installation.
file(STRINGS ${PREFIX}/${DATADIR}/applications/${APP_ID}.desktop paths REGEX "^Path=")
if(NOT paths STREQUAL "Path=${PREFIX}/${DATADIR}/newyear-card")
    message(FATAL_ERROR "the desktop entry's working directory is not the samples: ${paths}")
endif()
file(REMOVE_RECURSE ${PREFIX})
