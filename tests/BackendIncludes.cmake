# Fails when a file includes a backend's library outside that backend: SDL belongs to the
# window (host/sdl/), emscripten to the page (host/web/), chafa and libtelnet to the terminal
# (host/term/) alone.
# cmake -DROOT=<source dir> -P BackendIncludes.cmake
file(GLOB_RECURSE files
  ${ROOT}/intro/*.h ${ROOT}/intro/*.cpp ${ROOT}/gfx/*.h ${ROOT}/gfx/*.cpp
  ${ROOT}/pcx/*.h ${ROOT}/pcx/*.cpp ${ROOT}/keyboard/*.h ${ROOT}/keyboard/*.cpp
  ${ROOT}/platform/*.h ${ROOT}/platform/*.cpp ${ROOT}/host/*.h ${ROOT}/host/*.cpp
  ${ROOT}/host/*/*.h ${ROOT}/host/*/*.cpp
  ${ROOT}/tools/*.h ${ROOT}/tools/*.cpp ${ROOT}/tests/*.h ${ROOT}/tests/*.cpp
  ${ROOT}/bench/*.h ${ROOT}/bench/*.cpp ${ROOT}/fuzz/*.h ${ROOT}/fuzz/*.cpp)
# Each backend's library: the header names that include it and the one folder they belong to.
set(backends "SDL|/host/sdl/" "emscripten|/host/web/" "chafa|/host/term/" "libtelnet|/host/term/")
set(offenders "")
foreach(file ${files})
  foreach(backend ${backends})
    string(REPLACE "|" ";" parts "${backend}")
    list(GET parts 0 header)
    list(GET parts 1 folder)
    if(NOT file MATCHES "${folder}")
      file(STRINGS ${file} hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]${header}")
      if(hits)
        list(APPEND offenders "${file} (${header})")
      endif()
    endif()
  endforeach()
endforeach()
if(offenders)
  message(FATAL_ERROR "A backend's library included outside its backend: ${offenders}")
endif()
