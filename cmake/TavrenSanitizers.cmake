# -DTAVREN_SANITIZE=ON builds everything with ASan and UBSan; UBSan findings abort so tests fail on them.
if(TAVREN_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
