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
    ${DATADIR}/applications/org.ostrelle.NewyearCard.desktop
    ${DATADIR}/metainfo/org.ostrelle.NewyearCard.metainfo.xml
    ${MANDIR}/man1/newyear-card.1
    ${DATADIR}/icons/hicolor/48x48/apps/newyear-card.png
    ${DATADIR}/icons/hicolor/128x128/apps/newyear-card.png
    ${DATADIR}/icons/hicolor/256x256/apps/newyear-card.png
    ${BINDIR}/${SAMPLES_FROM_BINDIR}/contents/1.card
    ${BINDIR}/${SAMPLES_FROM_BINDIR}/bgimages/1.png
    ${BINDIR}/${SAMPLES_FROM_BINDIR}/fonts/font.TTF
    ${BINDIR}/${SAMPLES_FROM_BINDIR}/fonts/LICENSE-font.txt
)
foreach(file IN LISTS expected)
    if(NOT EXISTS ${PREFIX}/${file})
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
