# Fills in a manual page: @PROJECT_VERSION@, and @ZORVEX_SETTINGS@ with the settings entries
# that make-manual wrote from the settings table.
# cmake -DINPUT=<page>.in -DOUTPUT=<page> -DSETTINGS=<entries> -DPROJECT_VERSION=<version>
#       -P ManualPage.cmake
file(READ ${SETTINGS} ZORVEX_SETTINGS)
string(REGEX REPLACE "\n$" "" ZORVEX_SETTINGS "${ZORVEX_SETTINGS}")
configure_file(${INPUT} ${OUTPUT} @ONLY)
