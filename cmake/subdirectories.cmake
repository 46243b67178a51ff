# kez_add_subdirectories([EXCLUDE regex]): adds every folder of the current source folder
# that has a CMakeLists.txt, in name order, so that a new area needs no line elsewhere.
function(kez_add_subdirectories)
    cmake_parse_arguments(A "" "EXCLUDE" "" ${ARGN})
    file(GLOB dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
    if(A_EXCLUDE)
        list(FILTER dirs EXCLUDE REGEX "${A_EXCLUDE}")
    endif()
    foreach(d IN LISTS dirs)
        if(IS_DIRECTORY ${d} AND EXISTS ${d}/CMakeLists.txt)
            add_subdirectory(${d})
        endif()
    endforeach()
endfunction()
