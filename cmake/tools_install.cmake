# What every program under tools/ gets without a line of its own: a version resource on
# Windows, an install into bin/ (component "tools") and separate debug information.

# The executables defined under tools/, at any depth.
function(kez_collect_executables dir out)
    set(found)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
        get_target_property(type ${t} TYPE)
        if(type STREQUAL EXECUTABLE)
            list(APPEND found ${t})
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(d IN LISTS subdirs)
        kez_collect_executables(${d} sub)
        list(APPEND found ${sub})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

kez_collect_executables(${PROJECT_SOURCE_DIR}/tools kez_tools)
foreach(t IN LISTS kez_tools)
    kez_version_resource(${t} "${t}, KezTrace2 (${KEZ_ABI_NAME})")
    # The demo host is shipped too; the other tools install themselves.
    if(t STREQUAL kez-demo)
        install(TARGETS kez-demo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
        install(FILES ${PROJECT_SOURCE_DIR}/tools/kez-demo/KezTraceCfg.ini
            DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT tools)
    endif()
    if(NOT WIN32)
        # The demo links the shared library: found beside bin/ wherever the tree is unpacked.
        set_target_properties(${t} PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
    endif()
    kez_install_debug_symbols(${t} FILE_NAME ${t}${CMAKE_EXECUTABLE_SUFFIX} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
endforeach()
