if(KEZ_SANITIZE)
    # The library is built without RTTI, so UBSan's vptr check (which needs type information
    # for every polymorphic class) cannot run; every other check does.
    set(kez_sanitize_flags -fsanitize=${KEZ_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    if(KEZ_SANITIZE MATCHES "undefined")
        list(APPEND kez_sanitize_flags -fno-sanitize=vptr)
    endif()
    add_compile_options(${kez_sanitize_flags})
    # GCC's flow analysis sees the sanitizers' added branches and then warns of uninitialized
    # members inside the standard library's own std::function and std::regex: shown, not fatal.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        add_compile_options(-Wno-error=maybe-uninitialized)
    endif()
    add_link_options(-fsanitize=${KEZ_SANITIZE})
endif()
