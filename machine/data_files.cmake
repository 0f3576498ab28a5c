# The seven data files' names, read from machine/data_files.h, where the demo has them, so that
# the build and the web page name the same files: pelomar_data_file_names, in the table's order.
set(pelomar_data_files_header ${CMAKE_CURRENT_LIST_DIR}/data_files.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${pelomar_data_files_header})
file(STRINGS ${pelomar_data_files_header} pelomar_data_file_lines
  REGEX "^inline constexpr std::string_view [a-z0-9_]+ = \"[^\"]+\";$")
set(pelomar_data_file_names)
foreach(line IN LISTS pelomar_data_file_lines)
  string(REGEX REPLACE "^.* = \"([^\"]+)\";$" "\\1" name "${line}")
  list(APPEND pelomar_data_file_names ${name})
endforeach()
list(LENGTH pelomar_data_file_names pelomar_data_file_count)
if(NOT pelomar_data_file_count EQUAL 7)
  message(FATAL_ERROR "found ${pelomar_data_file_count} data file names in "
    "${pelomar_data_files_header}, not seven")
endif()

# Writes a JavaScript file that defines DATA_FILES, the names as the web page fetches them.
function(pelomar_write_data_files_js output)
  list(JOIN pelomar_data_file_names "\", \"" joined)
  file(CONFIGURE OUTPUT ${output} CONTENT
    "\"use strict\";\n// The seven data files, from machine/data_files.h.\nconst DATA_FILES = [\"${joined}\"];\n"
    @ONLY)
endfunction()
