# The system a source file is for is in its name: *_win32.cpp (Windows), *_posix.cpp (Linux),
# *_msvc.cpp (the Microsoft-ABI runtime stand-ins, with *_win32.cpp). A file without one of
# these suffixes builds everywhere only when it is named in COMMON, so a misnamed file stops
# the configuration instead of building on every target unnoticed.
#
# kez_platform_sources(PREFIX DIR COMMON file...) sets PREFIX_common, PREFIX_win32,
# PREFIX_posix and PREFIX_msvc in the caller's scope (full paths).
function(kez_platform_sources prefix dir)
    cmake_parse_arguments(A "" "" "COMMON" ${ARGN})
    file(GLOB all CONFIGURE_DEPENDS ${dir}/*.cpp)
    foreach(kind common win32 posix msvc)
        set(${kind})
    endforeach()
    foreach(f IN LISTS all)
        get_filename_component(name ${f} NAME)
        if(name MATCHES "_(win32|posix|msvc)\\.cpp$")
            list(APPEND ${CMAKE_MATCH_1} ${f})
        elseif(name IN_LIST A_COMMON)
            list(APPEND common ${f})
        else()
            message(FATAL_ERROR "${f}: a platform file is named *_win32.cpp, *_posix.cpp or *_msvc.cpp; "
                                "one that builds everywhere is listed as COMMON in ${CMAKE_CURRENT_LIST_FILE}")
        endif()
    endforeach()
    foreach(name IN LISTS A_COMMON)
        if(NOT EXISTS ${dir}/${name})
            message(FATAL_ERROR "${dir}/${name} is listed as COMMON but does not exist")
        endif()
    endforeach()
    foreach(kind common win32 posix msvc)
        set(${prefix}_${kind} ${${kind}} PARENT_SCOPE)
    endforeach()
endfunction()

# kez_portable_sources(VAR DIR): the sources of a folder that builds unchanged everywhere;
# a file named for one system there is a mistake.
function(kez_portable_sources var dir)
    file(GLOB all CONFIGURE_DEPENDS ${dir}/*.cpp)
    foreach(f IN LISTS all)
        if(f MATCHES "_(win32|posix|msvc)\\.cpp$")
            message(FATAL_ERROR "${f}: system-specific files belong in platform/")
        endif()
    endforeach()
    set(${var} ${all} PARENT_SCOPE)
endfunction()

# Every library source that the Windows builds compile, for the check that they compile in
# MSVC mode (tests/source_rules).
function(kez_add_windows_library_sources)
    set_property(GLOBAL APPEND PROPERTY KEZ_WINDOWS_LIBRARY_SOURCES ${ARGN})
endfunction()
