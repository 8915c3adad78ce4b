# Fails when a file includes a backend's library outside that backend: SDL belongs to the
# window (host/sdl/) and emscripten to the page (host/web/) alone.
# cmake -DROOT=<source dir> -P BackendIncludes.cmake
file(GLOB_RECURSE files
  ${ROOT}/intro/*.h ${ROOT}/intro/*.cpp ${ROOT}/gfx/*.h ${ROOT}/gfx/*.cpp
  ${ROOT}/pcx/*.h ${ROOT}/pcx/*.cpp ${ROOT}/keyboard/*.h ${ROOT}/keyboard/*.cpp
  ${ROOT}/platform/*.h ${ROOT}/platform/*.cpp ${ROOT}/host/*.h ${ROOT}/host/*.cpp
  ${ROOT}/tools/*.h ${ROOT}/tools/*.cpp ${ROOT}/tests/*.h ${ROOT}/tests/*.cpp
  ${ROOT}/bench/*.h ${ROOT}/bench/*.cpp ${ROOT}/fuzz/*.h ${ROOT}/fuzz/*.cpp)
set(offenders "")
foreach(file ${files})
  if(NOT file MATCHES "/host/sdl/")
    file(STRINGS ${file} hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]SDL")
    if(hits)
      list(APPEND offenders "${file} (SDL)")
    endif()
  endif()
  if(NOT file MATCHES "/host/web/")
    file(STRINGS ${file} hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]emscripten")
    if(hits)
      list(APPEND offenders "${file} (emscripten)")
    endif()
  endif()
endforeach()
if(offenders)
  message(FATAL_ERROR "A backend's library included outside its backend: ${offenders}")
endif()
