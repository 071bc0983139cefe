# Builds the two layering probes in the build folder BUILD: the one that keeps to its layers must
# build, the one that includes a backend header from a subsystem must fail on that include.
function(build target result output)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target ${target}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${result} ${rc} PARENT_SCOPE)
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

build(layering_probe_layers rc out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "The probe that keeps to its layers does not build:\n${out}")
endif()
build(layering_probe_backend rc out)
if(rc EQUAL 0)
  message(FATAL_ERROR "src/coloring can include platform/sdl/sdl_render_device.h")
endif()
if(NOT out MATCHES "sdl_render_device.h")
  message(FATAL_ERROR "The backend probe failed, but not on its include:\n${out}")
endif()
message(STATUS "platform/sdl/... is out of reach of src/coloring")
