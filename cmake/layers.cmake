# velomar_layer(<folder> SOURCES <file>... [BELOW <library>...])
#
# The static library velomar_<folder> of one folder of src/, linked to the
# libraries of the layers below it and to nothing else.
#
# Archives resolve nothing by themselves, and the program links every library,
# so a call from one folder into a folder beside it or above it would link
# unnoticed. Each library therefore also gets a link check, the program
# velomar_<folder>_layer_check: every object of the library, whether used or not,
# linked with the libraries below it alone. A call that crosses the layers the
# wrong way is an undefined reference there, and the build stops.
function(velomar_layer folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;BELOW")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_SOURCES)
    message(FATAL_ERROR "velomar_layer(${folder}): SOURCES <file>... [BELOW <library>...]")
  endif()
  set(library velomar_${folder})
  add_library(${library} STATIC ${arg_SOURCES})
  target_link_libraries(${library} PUBLIC ${arg_BELOW} PRIVATE velomar_options)

  set(stub ${CMAKE_BINARY_DIR}/velomar_layer_check.cpp)
  if(NOT EXISTS ${stub})
    file(WRITE ${stub} "int main() { return 0; }\n")
  endif()
  add_executable(${library}_layer_check ${stub})
  target_link_libraries(${library}_layer_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>" velomar_options)
endfunction()
