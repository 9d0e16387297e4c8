// The crash dialog's in-memory template (DLGTEMPLATEEX): the header, five items and their UTF-16 texts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace crash {

constexpr std::size_t TEMPLATE_SIZE = 8192;
constexpr int DIALOG_WIDTH = 240;
constexpr int DIALOG_HEIGHT = 175;
constexpr std::uint32_t DIALOG_STYLE = 0x80C808C8; // WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_CENTER|DS_MODALFRAME|DS_SHELLFONT
constexpr std::uint32_t DIALOG_EX_STYLE = 0x00000008; // WS_EX_TOPMOST
constexpr int ID_WRITE_DUMP = 1;
constexpr int ID_DONT_WRITE_DUMP = 7;

extern const char* const kTitle;
extern const char* const kFace;
extern const char* const kApology;

// Writes the dialog's template for an error message into `buffer` (`size` bytes, zeroed
// by the caller). The message goes to the edit box with each "\n" written as "\r\n";
// it is read in the ANSI code page, Windows-1252, as all narrow text of the engine. A
// message too long for the buffer is cut so that the rest of the template still fits:
// nothing is ever written past `size`. False when even an empty message does not fit.
bool BuildTemplate(const char* message, std::uint8_t* buffer, std::size_t size);

} // namespace crash
