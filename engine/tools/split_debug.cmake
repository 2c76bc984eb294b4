# Keeps a program's debugging information apart, as Debian's -dbgsym packages hold it: the
# sections objcopy keeps with --only-keep-debug, at .build-id/NN/REST.debug under OUT, the path
# a debugger looks up from the build id. OUT is emptied first, so it holds only this build's.
#   cmake -DBIN=build/kr -DOUT=build/dbgsym/kr -DOBJCOPY=objcopy -DREADELF=readelf -P ...
execute_process(COMMAND ${READELF} -n ${BIN} OUTPUT_VARIABLE notes RESULT_VARIABLE rc)
string(REGEX MATCH "Build ID: ([0-9a-f]+)" id "${notes}")
if(NOT rc EQUAL 0 OR NOT CMAKE_MATCH_1)
  message(FATAL_ERROR "split_debug: ${BIN} has no build id")
endif()
set(id ${CMAKE_MATCH_1})
string(SUBSTRING ${id} 0 2 head)
string(SUBSTRING ${id} 2 -1 rest)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/.build-id/${head})
execute_process(COMMAND ${OBJCOPY} --only-keep-debug --compress-debug-sections ${BIN}
                        ${OUT}/.build-id/${head}/${rest}.debug RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE_RECURSE ${OUT})
  message(FATAL_ERROR "split_debug: objcopy failed on ${BIN}")
endif()
