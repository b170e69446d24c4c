# cmake -DMARKDOWN=<file.md> -DOUTPUT=<file.cpp> -P extract_fragments.cmake
#
# Writes the ```cpp blocks of a Markdown file, in order, into one C++ source,
# each behind a #line directive so that a compiler error names the line of
# the Markdown file. The output is rewritten only when it changes. A file
# without any C++ block is an error: the test would check nothing.
cmake_minimum_required(VERSION 3.25)

if(NOT MARKDOWN OR NOT OUTPUT)
  message(FATAL_ERROR "usage: cmake -DMARKDOWN=<file.md> -DOUTPUT=<file.cpp> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()

file(READ "${MARKDOWN}" text)
# Another spelling of the language would be skipped unnoticed.
string(REGEX MATCH "```[ \t]*([Cc]\\+\\+|[Cc]xx|CPP|Cpp)[ \t]*\n" other "${text}")
if(other)
  string(STRIP "${other}" other)
  message(FATAL_ERROR "${MARKDOWN}: write C++ blocks as ```cpp, not ${other}")
endif()
set(open_fence "```cpp\n")
set(close_fence "\n```")
string(LENGTH "${open_fence}" open_length)
set(source "// Generated from ${MARKDOWN} by extract_fragments.cmake; edit the Markdown file.\n")
set(fragments 0)
set(line 1)  # line of the Markdown file at the start of the rest of the text
while(TRUE)
  string(FIND "${text}" "${open_fence}" start)
  if(start EQUAL -1)
    break()
  endif()
  # Lines up to and including the opening fence.
  math(EXPR body_start "${start} + ${open_length}")
  string(SUBSTRING "${text}" 0 ${body_start} before)
  string(REGEX MATCHALL "\n" newlines "${before}")
  list(LENGTH newlines count)
  math(EXPR line "${line} + ${count}")
  string(SUBSTRING "${text}" ${body_start} -1 text)

  string(FIND "${text}" "${close_fence}" end)
  if(end EQUAL -1)
    message(FATAL_ERROR "${MARKDOWN}:${line}: C++ block without a closing fence")
  endif()
  string(SUBSTRING "${text}" 0 ${end} body)
  string(APPEND source "\n#line ${line} \"${MARKDOWN}\"\n${body}\n")
  math(EXPR fragments "${fragments} + 1")

  string(REGEX MATCHALL "\n" newlines "${body}")
  list(LENGTH newlines count)
  math(EXPR line "${line} + ${count}")
  string(SUBSTRING "${text}" ${end} -1 text)
endwhile()

if(fragments EQUAL 0)
  message(FATAL_ERROR "${MARKDOWN}: no C++ block")
endif()
file(WRITE "${OUTPUT}.new" "${source}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
