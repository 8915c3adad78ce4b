# Fails when a file of the core includes SDL: only the window backend (platform/sdl/) may.
# cmake -DROOT=<source dir> -P CoreIncludesNoSdl.cmake
file(GLOB_RECURSE files
  ${ROOT}/intro/*.h ${ROOT}/intro/*.cpp ${ROOT}/gfx/*.h ${ROOT}/gfx/*.cpp
  ${ROOT}/pcx/*.h ${ROOT}/pcx/*.cpp ${ROOT}/keyboard/*.h ${ROOT}/keyboard/*.cpp
  ${ROOT}/platform/*.h ${ROOT}/platform/*.cpp ${ROOT}/tools/*.h ${ROOT}/tools/*.cpp)
set(offenders "")
foreach(file ${files})
  if(file MATCHES "/platform/sdl/")
    continue()
  endif()
  file(STRINGS ${file} hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]SDL")
  if(hits)
    list(APPEND offenders ${file})
  endif()
endforeach()
if(offenders)
  message(FATAL_ERROR "SDL included outside platform/sdl/: ${offenders}")
endif()
