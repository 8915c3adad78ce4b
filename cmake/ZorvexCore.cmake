# The core's sources (everything but the window backend and the entry point) with the logo
# built into them as a constant array; shared by the main build and the fuzzer's.
function(zorvex_core_sources root out)
  set(logo ${CMAKE_BINARY_DIR}/generated/logo_image.cpp)
  add_custom_command(
    OUTPUT ${logo}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${root}/pcx/logo.pcx -DOUTPUT=${logo}
            -DNAMESPACE=pcx -DFUNCTION=LogoImage -DHEADER=pcx/pcx.h
            -P ${root}/cmake/EmbedFile.cmake
    DEPENDS ${root}/pcx/logo.pcx ${root}/cmake/EmbedFile.cmake
    COMMENT "Embedding pcx/logo.pcx")
  file(GLOB sources CONFIGURE_DEPENDS
    ${root}/platform/*.cpp ${root}/host/*.cpp ${root}/gfx/*.cpp ${root}/keyboard/*.cpp ${root}/pcx/*.cpp
    ${root}/intro/*.cpp)
  list(REMOVE_ITEM sources ${root}/host/main.cpp)
  set(${out} ${sources} ${logo} PARENT_SCOPE)
endfunction()
