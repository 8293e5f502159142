# Runs during `cmake --install`: writes the desktop entry with its Exec key
# naming the installed program, then installs it. Set by the caller:
#   ORVANTA_DESKTOP_TEMPLATE  the entry with @ORVANTA_DESKTOP_EXEC@ in place of the Exec value
#   ORVANTA_DESKTOP_OUTPUT    where to write the filled-in entry
#   ORVANTA_BINDIR            the program's folder, relative to the prefix or absolute
#   ORVANTA_APPLICATIONS_DIR  the entry's folder, relative to the prefix or absolute
#
# The Exec value is the program's path as one quoted argument, escaped as the
# desktop entry specification reads it back: inside the quotes \ " ` $ take a
# backslash, then every backslash is doubled by the string escapes, and a
# percent sign is written %%. A path with a control character cannot be named.

if(IS_ABSOLUTE "${ORVANTA_BINDIR}")
  set(orvanta_program "${ORVANTA_BINDIR}/orvanta")
else()
  get_filename_component(orvanta_prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
  set(orvanta_program "${orvanta_prefix}/${ORVANTA_BINDIR}/orvanta")
endif()
cmake_path(NORMAL_PATH orvanta_program)

string(ASCII 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 127 orvanta_controls)
if(orvanta_program MATCHES "[${orvanta_controls}]")
  message(FATAL_ERROR "The program's path holds a control character, which a desktop entry cannot name: ${orvanta_program}")
endif()

set(orvanta_exec "${orvanta_program}")
string(REPLACE [[\]] [[\\\\]] orvanta_exec "${orvanta_exec}")
string(REPLACE [["]] [[\\"]] orvanta_exec "${orvanta_exec}")
string(REPLACE [[`]] [[\\`]] orvanta_exec "${orvanta_exec}")
string(REPLACE [[$]] [[\\$]] orvanta_exec "${orvanta_exec}")
string(REPLACE [[%]] [[%%]] orvanta_exec "${orvanta_exec}")
set(ORVANTA_DESKTOP_EXEC "\"${orvanta_exec}\"")

configure_file("${ORVANTA_DESKTOP_TEMPLATE}" "${ORVANTA_DESKTOP_OUTPUT}" @ONLY)

if(IS_ABSOLUTE "${ORVANTA_APPLICATIONS_DIR}")
  set(orvanta_destination "${ORVANTA_APPLICATIONS_DIR}")
else()
  set(orvanta_destination "${CMAKE_INSTALL_PREFIX}/${ORVANTA_APPLICATIONS_DIR}")
endif()
file(INSTALL DESTINATION "${orvanta_destination}" TYPE FILE FILES "${ORVANTA_DESKTOP_OUTPUT}")
