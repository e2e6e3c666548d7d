# A host plug-in: a DLL with the given extension in the plug-in folder, exports from its .def.
function(add_host_plugin target extension)
    add_library(${target} SHARED ${ARGN})
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        SUFFIX ".${extension}"
        RUNTIME_OUTPUT_DIRECTORY ${TAVRIN_PLUGIN_DIR}
        LIBRARY_OUTPUT_DIRECTORY ${TAVRIN_PLUGIN_DIR})
    target_link_libraries(${target} PRIVATE hostsdk)
endfunction()
