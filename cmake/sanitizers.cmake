if(KEZ_SANITIZE)
    add_compile_options(-fsanitize=${KEZ_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${KEZ_SANITIZE})
endif()
