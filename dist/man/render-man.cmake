# Renders a manual page written in a small Markdown dialect into man(7) roff.
#
#   cmake -DSOURCE=page.1.md -DOUTPUT=page.1 -DVERSION=1.0.0 -DDATE=2026-12-22 \
#         -DAPP_ID=org.example.App -P render-man.cmake
#
# The dialect, one construct per line:
#   % NAME(SECTION) | Manual title      the title line, first in the file
#   # HEADING                           a section heading
#   text lines                          a paragraph; a blank line ends it
#   term line, then ":   text"          a tagged paragraph (an option and what it does);
#                                       further lines indented by 4 spaces continue the text
#   - text                              a bulleted item
#   four spaces, then text              a verbatim example line
# and within a line: `code` in bold (hyphens kept as minus signs), **bold**, *italic*.
# @PROJECT_VERSION@ is replaced by VERSION, @FERN_APP_ID@ by APP_ID. In the NAME section, " - "
# becomes the dash that whatis(1) and apropos(1) look for.

cmake_minimum_required(VERSION 3.25)

foreach(var SOURCE OUTPUT VERSION DATE APP_ID)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "render-man.cmake needs -D${var}=...")
  endif()
endforeach()

file(READ "${SOURCE}" text)
string(REPLACE "@PROJECT_VERSION@" "${VERSION}" text "${text}")
string(REPLACE "@FERN_APP_ID@" "${APP_ID}" text "${text}")
# CMake lists split on semicolons and treat brackets specially; park them while we work by lines.
string(REPLACE ";" "<SEMI>" text "${text}")
string(REPLACE "[" "<LBR>" text "${text}")
string(REPLACE "]" "<RBR>" text "${text}")
string(REPLACE "\\" "\\e" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

# Inline markup to roff font changes.
function(render_inline input result)
  set(s "${input}")
  # Code spans first, so that stars inside them stay literal.
  set(out "")
  while(s MATCHES "^([^`]*)`([^`]*)`(.*)$")
    set(before "${CMAKE_MATCH_1}")
    set(code "${CMAKE_MATCH_2}")
    set(s "${CMAKE_MATCH_3}")
    string(REPLACE "-" "\\-" code "${code}")
    string(REPLACE "*" "<STAR>" code "${code}")
    string(APPEND out "${before}\\fB${code}\\fR")
  endwhile()
  string(APPEND out "${s}")
  # Bold spans name commands and options: their hyphens are minus signs too, so that they copy
  # and search as typed.
  while(out MATCHES "^(.*)\\*\\*([^*]+)\\*\\*(.*)$")
    set(bold "${CMAKE_MATCH_2}")
    string(REPLACE "-" "\\-" bold "${bold}")
    set(out "${CMAKE_MATCH_1}\\fB${bold}\\fR${CMAKE_MATCH_3}")
  endwhile()
  string(REGEX REPLACE "\\*([^*]+)\\*" "\\\\fI\\1\\\\fR" out "${out}")
  string(REPLACE "<STAR>" "*" out "${out}")
  # A line that starts with a period or apostrophe would be read as a request.
  if(out MATCHES "^[.']")
    set(out "\\&${out}")
  endif()
  set(${result} "${out}" PARENT_SCOPE)
endfunction()

set(roff "")
set(section "")
set(in_paragraph FALSE)   # inside running text that needs no new request
set(in_verbatim FALSE)
set(pending_term "")
list(LENGTH lines count)
math(EXPR last "${count} - 1")

foreach(i RANGE 0 ${last})
  list(GET lines ${i} line)
  string(REGEX REPLACE "[ \t\r]+$" "" line "${line}")

  if(in_verbatim AND NOT line MATCHES "^    ")
    string(APPEND roff ".fi\n.RE\n")
    set(in_verbatim FALSE)
  endif()

  if(line MATCHES "^% ([^ (]+)\\(([0-9])\\) *\\| *(.*)$")
    string(TOUPPER "${CMAKE_MATCH_1}" title)
    string(APPEND roff ".TH ${title} ${CMAKE_MATCH_2} \"${DATE}\" \"${CMAKE_MATCH_1} ${VERSION}\" \"${CMAKE_MATCH_3}\"\n")
  elseif(line STREQUAL "")
    if(NOT pending_term STREQUAL "")
      message(FATAL_ERROR "${SOURCE}:${i}: a term line must be followed by a ':   ' line")
    endif()
    set(in_paragraph FALSE)
  elseif(line MATCHES "^# (.+)$")
    set(section "${CMAKE_MATCH_1}")
    string(APPEND roff ".SH ${section}\n")
    set(in_paragraph FALSE)
  elseif(line MATCHES "^:   (.*)$")
    if(pending_term STREQUAL "")
      message(FATAL_ERROR "${SOURCE}:${i}: a ':   ' line needs a term line before it")
    endif()
    render_inline("${CMAKE_MATCH_1}" body)
    string(APPEND roff ".TP\n${pending_term}\n${body}\n")
    set(pending_term "")
    set(in_paragraph TRUE)
  elseif(line MATCHES "^- (.*)$")
    render_inline("${CMAKE_MATCH_1}" body)
    string(APPEND roff ".IP \\(bu 2\n${body}\n")
    set(in_paragraph TRUE)
  elseif(line MATCHES "^    (.*)$" AND in_paragraph)
    # Continuation of a tagged paragraph or bulleted item.
    render_inline("${CMAKE_MATCH_1}" body)
    string(APPEND roff "${body}\n")
  elseif(line MATCHES "^    (.*)$")
    if(NOT in_verbatim)
      string(APPEND roff ".PP\n.RS 4\n.nf\n")
      set(in_verbatim TRUE)
    endif()
    set(body "${CMAKE_MATCH_1}")
    string(REPLACE "-" "\\-" body "${body}")
    if(body MATCHES "^[.']")
      set(body "\\&${body}")
    endif()
    string(APPEND roff "${body}\n")
  else()
    math(EXPR next "${i} + 1")
    set(next_line "")
    if(next LESS count)
      list(GET lines ${next} next_line)
    endif()
    render_inline("${line}" body)
    if(next_line MATCHES "^:   ")
      set(pending_term "${body}")
    else()
      if(section STREQUAL "NAME")
        # The page's own name is a command: its hyphens are minus signs as well.
        string(FIND "${body}" " - " dash)
        if(dash GREATER 0)
          string(SUBSTRING "${body}" 0 ${dash} name)
          math(EXPR rest "${dash} + 3")
          string(SUBSTRING "${body}" ${rest} -1 summary)
          string(REPLACE "-" "\\-" name "${name}")
          set(body "${name} \\- ${summary}")
        endif()
      endif()
      if(NOT in_paragraph)
        # Right after a heading no paragraph request is needed; elsewhere start a new one.
        if(NOT roff MATCHES "\\.SH [^\n]*\n$")
          string(APPEND roff ".PP\n")
        endif()
        set(in_paragraph TRUE)
      endif()
      string(APPEND roff "${body}\n")
    endif()
  endif()
endforeach()
if(in_verbatim)
  string(APPEND roff ".fi\n.RE\n")
endif()

string(REPLACE "<SEMI>" ";" roff "${roff}")
string(REPLACE "<LBR>" "[" roff "${roff}")
string(REPLACE "<RBR>" "]" roff "${roff}")
file(WRITE "${OUTPUT}" "${roff}")
