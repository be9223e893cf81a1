# Writes OUT, a C++ source that holds each file of FILES as a character array
# named after the file: ostrel2a.wsdl becomes kWsdl_ostrel2a.
set(text "// Generated from the WSDL texts of service/interface; do not edit.\n")
string(APPEND text "#include \"service/interface/WsdlTexts.h\"\n\n")
foreach(file ${FILES})
  get_filename_component(name ${file} NAME_WE)
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND text "extern const char kWsdl_${name}[];\nconst char kWsdl_${name}[] = {${bytes}0};\n")
endforeach()
file(WRITE ${OUT}.new "${text}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUT}.new ${OUT})
