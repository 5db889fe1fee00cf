# The portable ZIP for Windows, `cpack -G ZIP` after the build: openframe-panel
# and openframe-cli with everything windeployqt puts beside them (the Qt DLLs,
# the platform and style plugins, the compiler's runtime) and LICENSE. Only
# for a Windows build with Qt; never tried on the Linux machines that build
# and test this project (docs/windows.md).
find_program(OPENFRAME_WINDEPLOYQT windeployqt
    HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}" "${QT6_INSTALL_PREFIX}/bin")
if(NOT OPENFRAME_WINDEPLOYQT)
    message(WARNING "windeployqt not found: the ZIP would lack the Qt DLLs. "
        "Set OPENFRAME_WINDEPLOYQT to Qt's bin\\windeployqt.exe.")
    return()
endif()

# Run on the installed programs, so it fills the directory CPack zips.
install(CODE "
    set(openframe_bin \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    execute_process(
        COMMAND \"${OPENFRAME_WINDEPLOYQT}\" --release --no-translations --compiler-runtime
            \"\${openframe_bin}/openframe-panel.exe\" \"\${openframe_bin}/openframe-cli.exe\"
        COMMAND_ERROR_IS_FATAL ANY)
")
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION .)
set(CPACK_GENERATOR ZIP)
# The programs sit in bin\ of a folder named after the version.
set(CPACK_PACKAGE_FILE_NAME "openframe-panel-${PROJECT_VERSION}-windows-x64")
