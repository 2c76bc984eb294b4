# Writes the Debian copyright file (machine-readable format): the stanzas of
# engine/packaging/copyright.head, then one License stanza a licence, its text taken from the
# same licence files that kr --licenses prints.
#   cmake -DHEAD=copyright.head -DPROJECT=LICENSE -DFONT=font8x8-NOTICE.txt -DOUT=copyright -P ...
file(READ ${HEAD} out)

# A licence text as a stanza body: every line indented, a blank line written " .".
function(stanza_body text var)
  string(REGEX REPLACE "\n+$" "" text "${text}")
  string(REPLACE "\n\n" "\n.\n" text "${text}")
  string(REPLACE "\n\n" "\n.\n" text "${text}")
  string(REPLACE "\n" "\n " text "${text}")
  set(${var} " ${text}\n" PARENT_SCOPE)
endfunction()

# The project's licence is the Expat (MIT) licence: its grant and disclaimer follow the title and
# copyright lines of LICENSE.
file(READ ${PROJECT} mit)
string(FIND "${mit}" "Permission is hereby granted" at)
if(at LESS 0)
  message(FATAL_ERROR "gen_copyright: ${PROJECT} holds no MIT grant")
endif()
string(SUBSTRING "${mit}" ${at} -1 mit)
stanza_body("${mit}" body)
string(APPEND out "\nLicense: Expat\n${body}")

file(READ ${FONT} font)
stanza_body("${font}" body)
string(APPEND out "\nLicense: public-domain\n${body}")

file(WRITE ${OUT} "${out}")
