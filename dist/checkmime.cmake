# SPDX-License-Identifier: MIT
# Installs the card type and the desktop entry into a data folder of their own, as a package
# does, and fails unless a file named *.card is a card to the desktop, whose default application
# for it is the program, and vector and icon pictures are not the program's.
file(REMOVE_RECURSE ${DATA_DIR})
file(MAKE_DIRECTORY ${DATA_DIR}/mime/packages ${DATA_DIR}/applications ${DATA_DIR}/home)
configure_file(${MIME_TYPES} ${DATA_DIR}/mime/packages/${APP_ID}.xml COPYONLY)
configure_file(${DESKTOP_ENTRY} ${DATA_DIR}/applications/${APP_ID}.desktop COPYONLY)
execute_process(COMMAND ${UPDATE_MIME_DATABASE} ${DATA_DIR}/mime RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "update-mime-database failed: ${status}")
endif()
execute_process(COMMAND ${UPDATE_DESKTOP_DATABASE} ${DATA_DIR}/applications
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "update-desktop-database failed: ${status}")
endif()
# Greeting text that starts as a BMP does: the name decides, not the content.
file(WRITE ${DATA_DIR}/x.card "BM 新年快乐\n万事如意\n")

# The system's own types (text/plain) come after this folder; the user's are left out, and so is
# the running desktop, so that xdg-mime asks shared-mime-info's database.
set(environment --unset=XDG_CURRENT_DESKTOP --unset=DESKTOP_SESSION --unset=KDE_FULL_SESSION
    --unset=GNOME_DESKTOP_SESSION_ID XDG_DATA_HOME=${DATA_DIR}/home
    XDG_DATA_DIRS=${DATA_DIR}:/usr/local/share:/usr/share)
function(query expected)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${environment} ${XDG_MIME} query ${ARGN}
        OUTPUT_VARIABLE answer OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT answer STREQUAL expected)
        string(REPLACE ";" " " asked "${ARGN}")
        message(FATAL_ERROR "xdg-mime query ${asked}: \"${answer}\" (${status}), not \"${expected}\"")
    endif()
endfunction()
query(application/x-newyear-card filetype ${DATA_DIR}/x.card)
query(${APP_ID}.desktop default application/x-newyear-card)
foreach(type image/svg+xml image/x-icns image/vnd.microsoft.icon)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${environment} ${XDG_MIME} query default ${type}
        OUTPUT_VARIABLE answer OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(answer STREQUAL "${APP_ID}.desktop")
        message(FATAL_ERROR "${type} opens with the program")
    endif()
endforeach()
file(REMOVE_RECURSE ${DATA_DIR})
