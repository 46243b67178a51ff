# What every program under tools/ gets without a line of its own: a version resource on
# Windows, an install into bin/ (component "tools") and separate debug information.

# The executables defined under tools/, at any depth, but for the build's own helpers (the
# property KEZ_BUILD_HELPER set), which are neither shipped nor given a manual page.
function(kez_collect_executables dir out)
    set(found)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
        get_target_property(type ${t} TYPE)
        get_target_property(helper ${t} KEZ_BUILD_HELPER)
        if(type STREQUAL EXECUTABLE AND NOT helper)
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

# Manual pages made from each tool's --help and --version (help2man), and bash completion;
# only where the tools run on the build machine.
if(NOT WIN32 AND NOT CMAKE_CROSSCOMPILING)
    find_program(KEZ_HELP2MAN help2man)
    find_program(KEZ_GZIP gzip)
    set(kez_man_pages)
    set(kez_man_name_kez-report "decode KezTrace2 call-report records")
    set(kez_man_name_kez-cfg "explain a KezTraceCfg.ini as KezTrace2 reads it")
    set(kez_man_name_kez-demo "simulate a video call traced and reported through KezTrace2")
    foreach(t IN LISTS kez_tools)
        install(FILES ${PROJECT_SOURCE_DIR}/cmake/kez-tools.bash-completion
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${t} COMPONENT tools)
        if(NOT KEZ_HELP2MAN OR NOT KEZ_GZIP)
            continue()
        endif()
        set(page ${PROJECT_BINARY_DIR}/man/${t}.1.gz)
        add_custom_command(OUTPUT ${page}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
            COMMAND ${KEZ_HELP2MAN} --no-info --no-discard-stderr --section=1 --source=KezTrace2
                    "--name=${kez_man_name_${t}}"
                    --output=${PROJECT_BINARY_DIR}/man/${t}.1 $<TARGET_FILE:${t}>
            COMMAND ${KEZ_GZIP} -9nf ${PROJECT_BINARY_DIR}/man/${t}.1
            DEPENDS ${t}
            COMMENT "Manual page of ${t}")
        list(APPEND kez_man_pages ${page})
        install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
    endforeach()
    if(kez_man_pages)
        add_custom_target(kez_man_pages ALL DEPENDS ${kez_man_pages})
    endif()
endif()
