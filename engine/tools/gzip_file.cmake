# Compresses one file as Debian wants it: gzip at its best compression, without the name and
# time stamp (so the same input gives the same bytes).   cmake -DIN=FILE -DOUT=FILE.gz -P ...
execute_process(COMMAND gzip -9 -n -c ${IN} OUTPUT_FILE ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "gzip_file: cannot compress ${IN}")
endif()
