# Writes a C++ source holding the bytes of one file as a read-only array.
#   cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DSYMBOL=<name> -P EmbedFile.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR byteCount "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Break the initialiser into lines of 32 bytes so compilers and editors stay comfortable.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
     "// Generated from ${INPUT} by EmbedFile.cmake; do not edit.\n"
     "#include <cstddef>\n\n"
     "namespace korvel::fonts::data {\n"
     "extern const unsigned char ${SYMBOL}[];\n"
     "extern const std::size_t ${SYMBOL}Size;\n"
     "const unsigned char ${SYMBOL}[] = {\n${bytes}\n};\n"
     "const std::size_t ${SYMBOL}Size = ${byteCount};\n"
     "} // namespace korvel::fonts::data\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
