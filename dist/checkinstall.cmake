# SPDX-License-Identifier: MIT
# Installs a build into PREFIX and fails unless every file a user or desktop needs is in place,
# the samples where the program looks for them from its own folder.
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
    ${BINDIR}/${SAMPLES_FROM_BINDIR}/contents/1.card
    ${BINDIR}/${SAMPLES_FROM_BINDIR}/bgimages/1.png
    ${BINDIR}/${SAMPLES_FROM_BINDIR}/fonts/font.TTF
    ${BINDIR}/${SAMPLES_FROM_BINDIR}/fonts/LICENSE-font.txt
)
foreach(size IN LISTS ICON_SIZES)
    list(APPEND expected ${DATADIR}/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
endforeach()
foreach(file IN LISTS expected)
    if(NOT EXISTS ${PREFIX}/${file})
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
