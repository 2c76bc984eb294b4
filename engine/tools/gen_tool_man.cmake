# Writes the manual page of one of kr's tools from its own usage text (TOOL --help).
#   cmake -DTOOL=path/kr-verify -DNAME=kr-verify -DVERSION=0.0.10 -DOUT=kr-verify.1 -P ...
# The first line of the usage text is "NAME - what it does"; the rest stands as it is printed.
execute_process(COMMAND ${TOOL} --help OUTPUT_VARIABLE text RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR text STREQUAL "")
  message(FATAL_ERROR "gen_tool_man: ${TOOL} --help failed")
endif()

# roff: backslashes doubled, every minus a real minus, no line starting with a dot or an apostrophe.
function(roff text var)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

string(FIND "${text}" "\n" eol)
string(SUBSTRING "${text}" 0 ${eol} first)
math(EXPR rest_at "${eol} + 1")
string(SUBSTRING "${text}" ${rest_at} -1 rest)
string(REGEX REPLACE "\n+$" "" rest "${rest}")
string(FIND "${first}" " - " dash)
if(dash LESS 0)
  message(FATAL_ERROR "gen_tool_man: the first line of ${TOOL} --help is not \"NAME - summary\"")
endif()
math(EXPR summary_at "${dash} + 3")
string(SUBSTRING "${first}" ${summary_at} -1 summary)
roff("${summary}" summary)
roff("${NAME}" name)
roff("${rest}" rest)
string(TOUPPER "${NAME}" upper)

set(page ".TH ${upper} 1 \"\" \"kr ${VERSION}\" \"kr tools\"\n")
string(APPEND page ".SH NAME\n${name} \\- ${summary}\n")
string(APPEND page ".SH SYNOPSIS\n.nf\n${rest}\n.fi\n")
string(APPEND page ".SH SEE ALSO\n.BR kr (6)\n")
file(WRITE ${OUT} "${page}")
