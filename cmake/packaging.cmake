# CPack: scripts/package.sh makes the Windows zip (both DLL builds side by side), the Linux
# tarball and the .deb packages from these settings.
set(CPACK_PACKAGE_NAME KezTrace2)
set(CPACK_PACKAGE_VENDOR "KezTrace2 developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Trace log and call-quality report for video-call hosts")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_COMPONENTS_ALL runtime dev tools debug)
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_COMPONENT_TOOLS_DEPENDS runtime)
set(CPACK_COMPONENT_DEBUG_DEPENDS runtime)

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME win32)
else()
    set(CPACK_GENERATOR TGZ DEB)
endif()
# The archives hold everything in one file; the .deb is split by component.
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_DEB_COMPONENT_INSTALL ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "KezTrace2 developers <keztrace2@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# The tools link libKezTrace2.so.MAJOR, which the runtime package brings.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libkeztrace2-${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libkeztrace2-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME keztrace2-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION devel)
# The README queries the loaded calls with sqlite3 and reads the manual pages with man.
set(CPACK_DEBIAN_TOOLS_PACKAGE_RECOMMENDS sqlite3)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SUGGESTS "man-db, bash-completion")
set(CPACK_DEBIAN_DEBUG_PACKAGE_NAME libkeztrace2-${PROJECT_VERSION_MAJOR}-dbg)
set(CPACK_DEBIAN_DEBUG_PACKAGE_SECTION debug)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "KezTrace2 trace log and call-quality report, shared library")
set(CPACK_COMPONENT_DEV_DESCRIPTION "KezTrace2 headers, CMake package, pkg-config files and host kit")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "KezTrace2 tools: kez-report, kez-cfg and the demo host kez-demo")
set(CPACK_COMPONENT_DEBUG_DESCRIPTION "KezTrace2 debug information of the library and the tools")

# Each .deb carries Debian's copyright and changelog files in its own doc folder.
if(NOT WIN32)
    foreach(component runtime dev tools debug)
        string(TOUPPER ${component} upper)
        set(doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
        install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright DESTINATION ${doc} COMPONENT ${component})
        install(FILES ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz DESTINATION ${doc} COMPONENT ${component})
    endforeach()
    find_program(KEZ_GZIP gzip REQUIRED)
    file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/debian)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
        COMMAND ${KEZ_GZIP} -9nc ${PROJECT_SOURCE_DIR}/cmake/debian/changelog > ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
        DEPENDS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog)
    add_custom_target(kez_debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz)
endif()

include(CPack)
