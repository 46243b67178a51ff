# Install rules, in four components: runtime (the shared library), dev (headers, import
# library, host kit, CMake package and pkg-config files), tools, debug (separate debug files).
# Debian's multiarch folder (lib/x86_64-linux-gnu), which GNUInstallDirs picks by itself only
# for the prefix /usr, so that an install and the packages put the library in one place.
if(NOT WIN32 AND CMAKE_LIBRARY_ARCHITECTURE AND NOT KEZ_LIBDIR_CHOSEN)
    if(NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR} OR "$CACHE{CMAKE_INSTALL_LIBDIR}" STREQUAL "lib")
        set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH "Object code libraries" FORCE)
    endif()
    set(KEZ_LIBDIR_CHOSEN ON CACHE INTERNAL "")
endif()
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
include(${CMAKE_CURRENT_LIST_DIR}/debug_symbols.cmake)

# Headers under include/KezTrace2/, reachable both as <KezTrace2/trace/trace_log.h> and, as
# before, <trace/trace_log.h>. The host kit's sources go to the package's share folder.
set(KEZ_INCLUDE_DEST ${CMAKE_INSTALL_INCLUDEDIR}/KezTrace2)
set(KEZ_HOST_SOURCES_DEST ${CMAKE_INSTALL_DATADIR}/KezTrace2/host)
set(KEZ_CMAKE_DEST ${CMAKE_INSTALL_LIBDIR}/cmake/KezTrace2)
set(KEZ_PKGCONFIG_DEST ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS KezTrace2 EXPORT KezTrace2Targets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
if(WIN32)
    kez_install_debug_symbols(KezTrace2 FILE_NAME KezTrace2.dll DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
else()
    kez_install_debug_symbols(KezTrace2 FILE_NAME libKezTrace2.so.${PROJECT_VERSION}
        DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime)
endif()

install(FILES kez_api.h ${KEZ_VERSION_INCLUDE_DIR}/kez_version.h DESTINATION ${KEZ_INCLUDE_DEST} COMPONENT dev)
install(FILES trace/trace_log.h trace/trace_macros.h DESTINATION ${KEZ_INCLUDE_DEST}/trace COMPONENT dev)
install(FILES trace/internal/trace_format_check.h DESTINATION ${KEZ_INCLUDE_DEST}/trace/internal COMPONENT dev)
install(FILES report/report.h report/report_codes.h report/report_records.h report/report_solo_type.h report/need_temp_data.h
    report/sample_histogram.h DESTINATION ${KEZ_INCLUDE_DEST}/report COMPONENT dev)
install(FILES hooks/hooks.h DESTINATION ${KEZ_INCLUDE_DEST}/hooks COMPONENT dev)
# The README with the pictures it links, so that the links hold in the installed folder.
install(FILES README.md CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT runtime)
install(FILES tools/kez-report/record-page.png tools/kez-report/fleet-page.png tools/kez-report/fleet-page-breakdown.png
    DESTINATION ${CMAKE_INSTALL_DOCDIR}/tools/kez-report COMPONENT runtime)

# The examples' sources, a CMake project of their own that finds this install.
install(FILES examples/CMakeLists.txt examples/KezTraceCfg.ini examples/trace_to_file.cpp examples/call_report.cpp
    examples/async_recovery.cpp examples/msvc_host.cpp examples/msvc_runtime.cpp
    DESTINATION ${CMAKE_INSTALL_DATADIR}/KezTrace2/examples COMPONENT dev)

install(EXPORT KezTrace2Targets NAMESPACE KezTrace2:: DESTINATION ${KEZ_CMAKE_DEST} COMPONENT dev)
configure_package_config_file(cmake/KezTrace2Config.cmake.in
    ${PROJECT_BINARY_DIR}/KezTrace2Config.cmake INSTALL_DESTINATION ${KEZ_CMAKE_DEST})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KezTrace2ConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KezTrace2Config.cmake ${PROJECT_BINARY_DIR}/KezTrace2ConfigVersion.cmake
    DESTINATION ${KEZ_CMAKE_DEST} COMPONENT dev)

# pkg-config: the files find the prefix from where they lie, so the tree can be moved. With
# mingw-w64 the library is named by its import library's file, which "-lKezTrace2" misses
# under -static.
file(RELATIVE_PATH KEZ_PC_PREFIX_FROM_PCDIR /${KEZ_PKGCONFIG_DEST} /)
string(REGEX REPLACE "/$" "" KEZ_PC_PREFIX_FROM_PCDIR "${KEZ_PC_PREFIX_FROM_PCDIR}")
if(WIN32 AND NOT KEZ_MSVC_ABI)
    set(KEZ_PC_LIB "-l:KezTrace2.dll.a")
elseif(KEZ_MSVC_ABI)
    set(KEZ_PC_LIB "-lKezTrace2")
else()
    set(KEZ_PC_LIB "-lKezTrace2")
endif()
configure_file(cmake/KezTrace2.pc.in ${PROJECT_BINARY_DIR}/KezTrace2.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/KezTrace2.pc DESTINATION ${KEZ_PKGCONFIG_DEST} COMPONENT dev)

# Archives and packages of whatever was installed (scripts/package.sh).
include(${CMAKE_CURRENT_LIST_DIR}/packaging.cmake)
