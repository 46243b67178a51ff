include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KEZ_INCLUDE_DEST ${CMAKE_INSTALL_INCLUDEDIR}/KezTrace2)
set(KEZ_CMAKE_DEST ${CMAKE_INSTALL_LIBDIR}/cmake/KezTrace2)

install(TARGETS KezTrace2 EXPORT KezTrace2Targets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

install(FILES kez_api.h DESTINATION ${KEZ_INCLUDE_DEST})
install(FILES trace/trace_log.h DESTINATION ${KEZ_INCLUDE_DEST}/trace)
install(FILES report/report.h report/report_codes.h report/report_records.h report/report_solo_type.h report/need_temp_data.h
    report/sample_histogram.h DESTINATION ${KEZ_INCLUDE_DEST}/report)
install(FILES hooks/hooks.h DESTINATION ${KEZ_INCLUDE_DEST}/hooks)

install(EXPORT KezTrace2Targets NAMESPACE KezTrace2:: DESTINATION ${KEZ_CMAKE_DEST})
configure_package_config_file(cmake/KezTrace2Config.cmake.in
    ${PROJECT_BINARY_DIR}/KezTrace2Config.cmake INSTALL_DESTINATION ${KEZ_CMAKE_DEST})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KezTrace2ConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KezTrace2Config.cmake ${PROJECT_BINARY_DIR}/KezTrace2ConfigVersion.cmake
    DESTINATION ${KEZ_CMAKE_DEST})

configure_file(cmake/KezTrace2.pc.in ${PROJECT_BINARY_DIR}/KezTrace2.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/KezTrace2.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
