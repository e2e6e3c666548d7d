# A host plug-in: a DLL with the given extension in the plug-in folder, exports from its .def,
# with the module state every plug-in has (instance handle, string table), its settings and the
# image buttons of its rollout, with what its rollout procedure shares with the other plug-in.
function(add_host_plugin target extension)
    add_library(${target} SHARED
        ${PROJECT_SOURCE_DIR}/core/plugin_module.cpp
        ${PROJECT_SOURCE_DIR}/core/plugin_settings.cpp
        ${PROJECT_SOURCE_DIR}/core/dialog_images.cpp
        ${PROJECT_SOURCE_DIR}/core/about_dialog.cpp
        ${PROJECT_SOURCE_DIR}/core/rollout_dlg_proc.cpp
        ${ARGN})
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        SUFFIX ".${extension}"
        RUNTIME_OUTPUT_DIRECTORY ${TAVRIN_PLUGIN_DIR}
        LIBRARY_OUTPUT_DIRECTORY ${TAVRIN_PLUGIN_DIR})
    target_link_libraries(${target} PRIVATE hostsdk comctl32 shell32)
    tavrin_split_debug(${target})
    # The resource script embeds the bitmaps: a redrawn bitmap rebuilds it.
    file(GLOB bitmaps CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/*.bmp)
    foreach(source ${ARGN})
        if(source MATCHES "\\.rc$")
            set_source_files_properties(${source} PROPERTIES OBJECT_DEPENDS "${bitmaps}")
        endif()
    endforeach()
endfunction()
