# Writes the manual page orvane(1), compressed, from what `orvane help` prints, so the page and the
# program's own usage never disagree. Run with cmake -P after the executable is linked:
#
#   -DORVANE=<executable> -DVERSION=<version> -DDATE=<YYYY-MM-DD> -DGZIP=<gzip> -DOUTPUT=<orvane.1.gz>
#
# The usage is read by its layout: a summary line ("Orvane: …"), a "usage:" line, commands indented
# by two spaces with their description from column 36 (a command too long for its column has the
# description alone on the next, more deeply indented line), and closing paragraphs at the margin.
foreach(variable ORVANE VERSION DATE GZIP OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "ManPage.cmake needs -D${variable}=…")
  endif()
endforeach()

execute_process(COMMAND "${ORVANE}" help OUTPUT_VARIABLE usage RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR usage STREQUAL "")
  message(FATAL_ERROR "`${ORVANE} help` failed (${status})")
endif()

# Text set as roff: a backslash is printed by \e, a hyphen that starts an option must be a minus
# sign to be copied and pasted from the page, and a line must not start with a control character.
function(roff text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|[ [(])-" "\\1\\\\-" text "${text}")
  string(REPLACE "\\--" "\\-\\-" text "${text}")
  if(text MATCHES "^[.']")
    set(text "\\&${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(summary "")
set(synopsis "")
set(commands "")
set(notes "")
set(pending "")
# CMake lists split at semicolons: keep them as text through the loop.
string(REPLACE ";" "\\;" usage "${usage}")
string(REPLACE "\n" ";" lines "${usage}")
foreach(line IN LISTS lines)
  string(REPLACE "\\;" ";" line "${line}")
  if(line MATCHES "^usage: *(.*)$")
    set(synopsis "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^   +([^ ].*)$")
    roff("${CMAKE_MATCH_1}" text)
    string(APPEND commands "${pending}${text}\n")
    set(pending "")
  elseif(line MATCHES "^  [^ ]")
    string(LENGTH "${line}" length)
    string(SUBSTRING "${line}" 35 1 gap)
    if(length GREATER 36 AND gap STREQUAL " ")
      string(SUBSTRING "${line}" 2 33 command)
      string(SUBSTRING "${line}" 36 -1 description)
      string(STRIP "${command}" command)
      roff("${command}" command)
      roff("${description}" description)
      string(APPEND commands ".TP\n.B ${command}\n${description}\n")
    else()
      string(STRIP "${line}" command)
      roff("${command}" command)
      set(pending ".TP\n.B ${command}\n")
    endif()
  elseif(line MATCHES "^[^ ]")
    if(summary STREQUAL "" AND line MATCHES "^[^:]+: *(.*[^.])\\.?$")
      set(summary "${CMAKE_MATCH_1}")
    else()
      roff("${line}" text)
      string(APPEND notes "${text}\n")
    endif()
  endif()
endforeach()
if(summary STREQUAL "" OR synopsis STREQUAL "" OR commands STREQUAL "" OR NOT pending STREQUAL "")
  message(FATAL_ERROR "`${ORVANE} help` is not laid out as ManPage.cmake reads it:\n${usage}")
endif()
roff("${summary}" summary)
# "orvane <command> [options]": the program in bold, the words the reader replaces in italics.
roff("${synopsis}" synopsis)
string(REGEX REPLACE "^orvane" "\\\\fBorvane\\\\fR" synopsis "${synopsis}")
string(REGEX REPLACE "<([^>]+)>" "\\\\fI\\1\\\\fR" synopsis "${synopsis}")

string(CONCAT page
  ".TH ORVANE 1 \"${DATE}\" \"Orvane ${VERSION}\" \"User Commands\"\n"
  ".SH NAME\n"
  "orvane \\- ${summary}\n"
  ".SH SYNOPSIS\n"
  "\\fBorvane\\fR\n"
  ".br\n"
  "${synopsis}\n"
  ".SH DESCRIPTION\n"
  "Started without a command, as the application menu starts it, \\fBorvane\\fR opens its desktop\n"
  "application, which needs a display (\\fBDISPLAY\\fR or \\fBWAYLAND_DISPLAY\\fR).\n"
  "Given a command, it works on the command line.\n"
  ".PP\n"
  "${notes}"
  ".SH COMMANDS\n"
  "${commands}")

get_filename_component(folder "${OUTPUT}" DIRECTORY)
string(REGEX REPLACE "\\.gz$" "" plain "${OUTPUT}")
file(MAKE_DIRECTORY "${folder}")
file(WRITE "${plain}" "${page}")
# -n: no name or time stamp inside, so the same page compresses to the same bytes (as Debian asks).
execute_process(COMMAND "${GZIP}" -9n -f "${plain}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GZIP} failed on ${plain}")
endif()
