# The project's one version (project(VERSION)), carried into a header, the Windows version
# resources and the Linux soname.

# Which build this is, as the DLL's properties and the tools' --version name it.
if(KEZ_MSVC_ABI)
    set(KEZ_ABI_NAME "Microsoft C++ ABI")
elseif(WIN32)
    set(KEZ_ABI_NAME "GNU C++ ABI, mingw-w64")
else()
    set(KEZ_ABI_NAME "GNU C++ ABI, ${CMAKE_SYSTEM_NAME}")
endif()

set(KEZ_VERSION_INCLUDE_DIR ${PROJECT_BINARY_DIR}/generated/version)
configure_file(${CMAKE_CURRENT_LIST_DIR}/kez_version.h.in ${KEZ_VERSION_INCLUDE_DIR}/kez_version.h @ONLY)

if(WIN32)
    enable_language(RC)
endif()

# kez_version_resource(target description): a VERSIONINFO resource in the target's file
# (Windows only; nothing elsewhere).
function(kez_version_resource target description)
    if(NOT WIN32)
        return()
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL SHARED_LIBRARY)
        set(KEZ_RC_FILETYPE 0x2L)
        set(suffix .dll)
    else()
        set(KEZ_RC_FILETYPE 0x1L)
        set(suffix .exe)
    endif()
    get_target_property(name ${target} OUTPUT_NAME)
    if(NOT name)
        set(name ${target})
    endif()
    set(KEZ_RC_NAME ${name})
    set(KEZ_RC_FILE ${name}${suffix})
    set(KEZ_RC_DESCRIPTION "${description}")
    set(rc ${PROJECT_BINARY_DIR}/generated/version/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/version_info.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
endfunction()
