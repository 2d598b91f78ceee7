# Reads the PE header of the installer (objdump -p) and fails unless it names the GUI subsystem:
# a console program would open a console window on a double-click, and for the elevated child and
# the uninstaller's temporary copy.
#
#   cmake -DOBJDUMP=<objdump> -DPROGRAM=<kavrel.exe> -P gui_subsystem_test.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${OBJDUMP}" -p "${PROGRAM}"
  OUTPUT_VARIABLE header RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed: ${errors}")
endif()
string(REGEX MATCH "Subsystem[ \t]+[0-9a-fA-F]+[ \t]+\\([^)\r\n]*\\)" subsystem "${header}")
if(NOT subsystem)
  message(FATAL_ERROR "${PROGRAM}: no subsystem in its PE header")
endif()
message(STATUS "${PROGRAM}: ${subsystem}")
# 2 is IMAGE_SUBSYSTEM_WINDOWS_GUI, 3 the console.
if(NOT subsystem MATCHES "Subsystem[ \t]+0*2[ \t]")
  message(FATAL_ERROR "${PROGRAM} is not a GUI program: ${subsystem}")
endif()
