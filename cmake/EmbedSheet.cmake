# Turns the sheet image into a C++ source file: cmake -DINPUT=... -DOUTPUT=... -P EmbedSheet.cmake
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
"// Made from assets/sheet.pcx by cmake/EmbedSheet.cmake; do not edit.
#include <array>
#include <cstdint>
#include <span>

#include \"graphics/sheet_decoder.h\"

namespace qv {

std::span<const std::uint8_t> SheetImage() {
    static constexpr std::array<std::uint8_t, ${size}> data{
${bytes}
    };
    return data;
}

}  // namespace qv
")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
