# The optimised build keeps the debug information of each module the host loads in a file of its
# own, FOLDER/.debug/NAME.debug, which gdb finds through the module's debug link. Wine reads
# every section of a module into memory as it loads it: left in place, the debug sections were
# nine tenths of host.exe and hostsdk.dll, some 45 MB of every job's memory and of its start.
function(tavrin_split_debug target)
    if(NOT CMAKE_OBJCOPY OR CMAKE_BUILD_TYPE STREQUAL "Debug")
        return()
    endif()
    set(module $<TARGET_FILE:${target}>)
    set(debug $<TARGET_FILE_DIR:${target}>/.debug/$<TARGET_FILE_NAME:${target}>.debug)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${target}>/.debug
        COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${module} ${debug}
        COMMAND ${CMAKE_OBJCOPY} --strip-debug --add-gnu-debuglink=${debug} ${module}
        VERBATIM)
endfunction()
