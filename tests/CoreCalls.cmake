# Fails when the core (intro/ gfx/ pcx/ keyboard/ platform/) reaches past the stand-in PC: the C
# library's or the system's input and output, the environment, or a clock. What the program
# writes goes to the machine's DOS services, and time is the VGA's frames; the host alone
# decides where output goes and how time passes.
# cmake -DROOT=<source dir> -P CoreCalls.cmake
file(GLOB_RECURSE files
  ${ROOT}/intro/*.h ${ROOT}/intro/*.cpp ${ROOT}/gfx/*.h ${ROOT}/gfx/*.cpp
  ${ROOT}/pcx/*.h ${ROOT}/pcx/*.cpp ${ROOT}/keyboard/*.h ${ROOT}/keyboard/*.cpp
  ${ROOT}/platform/*.h ${ROOT}/platform/*.cpp)
# A name not preceded by part of another name or a member access (a.write(), p->read()).
set(start "(^|[^A-Za-z0-9_.>])")
set(io "printf|fprintf|vprintf|vfprintf|dprintf|puts|fputs|putchar|fputc|putc|perror|getchar|gets|fgets|fgetc|getc|scanf|fscanf|fopen|freopen|fdopen|fclose|fread|fwrite|fflush|fseek|ftell|popen|open|close|read|write|pread|pwrite|ioctl|isatty")
set(env "getenv|secure_getenv|setenv|unsetenv|putenv")
set(clock "time|clock|clock_gettime|gettimeofday|timespec_get|nanosleep|usleep|sleep")
set(forbidden
  "${start}(${io}|${env}|${clock})[ \t]*\\("
  "std::(cout|cerr|clog|cin|chrono|this_thread)"
  "(steady_clock|system_clock|high_resolution_clock)"
  "^[ \t]*#[ \t]*include[ \t]*<(cstdio|stdio\\.h|iostream|fstream|ctime|time\\.h|chrono|thread|unistd\\.h|fcntl\\.h|sys/)")
set(offenders "")
foreach(file ${files})
  # One list item a line: the semicolons and brackets of the code stand in for themselves.
  file(READ ${file} content)
  string(REPLACE ";" "<semicolon>" content "${content}")
  string(REPLACE "[" "<open>" content "${content}")
  string(REPLACE "]" "<close>" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    # What a comment says is not a call.
    string(REGEX REPLACE "//.*$" "" code "${line}")
    foreach(pattern ${forbidden})
      if(code MATCHES "${pattern}")
        file(RELATIVE_PATH name ${ROOT} ${file})
        string(STRIP "${code}" code)
        list(APPEND offenders "${name}:${number}: ${code}")
        break()
      endif()
    endforeach()
  endforeach()
endforeach()
if(offenders)
  list(JOIN offenders "\n  " text)
  string(REPLACE "<semicolon>" ";" text "${text}")
  string(REPLACE "<open>" "[" text "${text}")
  string(REPLACE "<close>" "]" text "${text}")
  message(FATAL_ERROR "The core reaches past the stand-in PC (I/O, environment or clock):\n  ${text}")
endif()
