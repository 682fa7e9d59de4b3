# SPDX-License-Identifier: MIT
# Included by the top-level CMakeLists.txt when building for Windows, in its scope, where the
# program's target is.
# Windows starts a window program without a console, and cmd.exe neither waits for it nor gets
# its exit status. So the window's program is built for the window subsystem, and the same sources
# are built again for the console as newyear-card.com beside it: cmd.exe and PowerShell take
# `.com` before `.exe` for a bare `newyear-card`, while the Start menu and "Open with" name the
# window's `.exe`.
set_target_properties(newyear-card PROPERTIES WIN32_EXECUTABLE ON)
add_executable(newyear-card-console main.cpp)
set_target_properties(newyear-card-console PROPERTIES OUTPUT_NAME newyear-card SUFFIX .com)
target_link_libraries(newyear-card-console PRIVATE window cli project_warnings product_qt_guards)

# The program's icon, made from the desktop icons.
enable_language(RC)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(windows_icon ${PROJECT_BINARY_DIR}/newyear-card.ico)
set(icon_pngs)
foreach(size 16 24 32 48 64 128 256)
    list(APPEND icon_pngs ${PROJECT_SOURCE_DIR}/dist/icons/${size}/${app_id}.png)
endforeach()
add_custom_command(OUTPUT ${windows_icon}
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/makeicon.py ${windows_icon}
        ${icon_pngs}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/makeicon.py ${icon_pngs})
configure_file(${CMAKE_CURRENT_LIST_DIR}/newyear-card.rc.in newyear-card.rc @ONLY)
set_source_files_properties(${PROJECT_BINARY_DIR}/newyear-card.rc PROPERTIES
    OBJECT_DEPENDS ${windows_icon})
target_sources(newyear-card PRIVATE ${PROJECT_BINARY_DIR}/newyear-card.rc)
target_sources(newyear-card-console PRIVATE ${PROJECT_BINARY_DIR}/newyear-card.rc)
