# Runs at install time: writes marvento.desktop for the prefix being installed into.
# Expects desktop_template and desktop_work_file.
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)

# Exec: the path in double quotes, with \ " ` $ escaped inside them.
set(exec "${prefix}/Start")
foreach(special "\\" "\"" "`" "$")
    string(REPLACE "${special}" "\\${special}" exec "${exec}")
endforeach()
set(MARVENTO_EXEC "\"${exec}\"")
set(MARVENTO_PATH "${prefix}")
# Every value of a desktop file escapes its backslashes once more.
string(REPLACE "\\" "\\\\" MARVENTO_EXEC "${MARVENTO_EXEC}")
string(REPLACE "\\" "\\\\" MARVENTO_PATH "${MARVENTO_PATH}")

configure_file("${desktop_template}" "${desktop_work_file}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE
     FILES "${desktop_work_file}")
