# Header-only libraries from Debian, copied into the build tree: the Windows build must not
# see the rest of the Linux /usr/include.
set(third_party_include ${CMAKE_BINARY_DIR}/third_party/include)
foreach(item fast_float CLI stb nlohmann)
    if(NOT EXISTS /usr/include/${item})
        message(FATAL_ERROR "/usr/include/${item} is missing: run the setup script at the root")
    endif()
    file(COPY /usr/include/${item} DESTINATION ${third_party_include})
endforeach()
# The glTF library is one header beside the others.
if(NOT EXISTS /usr/include/tiny_gltf.h)
    message(FATAL_ERROR "/usr/include/tiny_gltf.h is missing: run the setup script at the root")
endif()
file(COPY /usr/include/tiny_gltf.h DESTINATION ${third_party_include})
add_library(third_party_headers INTERFACE)
target_include_directories(third_party_headers SYSTEM INTERFACE ${third_party_include})
