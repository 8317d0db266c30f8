# Runs the layer check on a small tree and compares its verdict and message with the expected.
#   cmake -DCHECK=<check_layers.cmake> -DROOT=<tree> -DEXPECT=pass|fail -DMESSAGE=<regex> -P expect.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${ROOT} -P ${CHECK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(all "${out}${err}")
message("${all}")
if(EXPECT STREQUAL "pass" AND NOT rc EQUAL 0)
  message(FATAL_ERROR "the check refused a tree whose includes run down the layers")
elseif(EXPECT STREQUAL "fail" AND rc EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with an upward include")
endif()
if(MESSAGE AND NOT all MATCHES "${MESSAGE}")
  message(FATAL_ERROR "the check's output does not name the include: ${MESSAGE}")
endif()
