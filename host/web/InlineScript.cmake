# Writes the page: index.html with the program's JavaScript written into it where the template
# says <!-- zorvex.js -->, so the page needs one request for the script fewer.
# cmake -DTEMPLATE=index.html -DSCRIPT=zorvex.js -DOUTPUT=page/index.html -P InlineScript.cmake
file(READ "${TEMPLATE}" page)
file(READ "${SCRIPT}" script)
string(FIND "${script}" "</script" closing)
if(NOT closing EQUAL -1)
  message(FATAL_ERROR "${SCRIPT} holds \"</script\": it cannot be written inside a <script> element")
endif()
string(FIND "${page}" "<!-- zorvex.js -->" marker)
if(marker EQUAL -1)
  message(FATAL_ERROR "${TEMPLATE} has no <!-- zorvex.js --> line for the script")
endif()
string(REPLACE "<!-- zorvex.js -->" "<script>${script}</script>" page "${page}")
file(WRITE "${OUTPUT}" "${page}")
