# Reads the import table of each Windows program (objdump -p) and fails when it names a DLL that is
# not one of the system's known DLLs. Windows maps a known DLL from the system folder and never
# searches for it; any other DLL imported at load time is looked for beside the program first,
# before the program's first statement can restrict the search, so a planted copy would run.
#
#   cmake -DOBJDUMP=<objdump> -DPROGRAMS=<a.exe;b.exe> -P dll_imports_test.cmake
cmake_minimum_required(VERSION 3.25)

# The known DLLs of Windows 10 and 11 that a program of ours may import: the names listed under
# HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs, plus ntdll.dll, which every
# process has mapped before anything else. API-set names ("api-ms-win-...") are resolved by the
# loader's schema and never searched for. Lower case; imports are compared without case.
set(known_dlls
  advapi32.dll
  comdlg32.dll
  gdi32.dll
  imm32.dll
  kernel32.dll
  msvcrt.dll
  ntdll.dll
  ole32.dll
  oleaut32.dll
  rpcrt4.dll
  setupapi.dll
  shell32.dll
  shlwapi.dll
  user32.dll
  ws2_32.dll
)

set(failed FALSE)
foreach(program IN LISTS PROGRAMS)
  execute_process(COMMAND "${OBJDUMP}" -p "${program}"
    OUTPUT_VARIABLE table RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(SEND_ERROR "${OBJDUMP} -p ${program} failed: ${errors}")
    set(failed TRUE)
    continue()
  endif()
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${table}")
  if(NOT lines)
    message(SEND_ERROR "${program}: no import table found")
    set(failed TRUE)
  endif()
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^DLL Name: *" "" name "${line}")
    string(STRIP "${name}" name)
    string(TOLOWER "${name}" name)
    list(APPEND names "${name}")
    if(name MATCHES "^api-ms-win-")
      continue()
    endif()
    if(NOT name IN_LIST known_dlls)
      message(SEND_ERROR "${program} imports ${name} at load time, which is not a known DLL: "
        "resolve it at run time from the system folder (LoadLibraryExW with LOAD_LIBRARY_SEARCH_SYSTEM32)")
      set(failed TRUE)
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  message(STATUS "${program}: ${names}")
endforeach()
if(failed)
  message(FATAL_ERROR "a program imports a DLL that Windows may search for")
endif()
