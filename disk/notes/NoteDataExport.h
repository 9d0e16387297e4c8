// Writing note-data (".pd") files from XM and IT modules.
#pragma once

class CITModule;
class CXMModule;

#include "engine/core/ByteBuffer.h"

// Builds the note data of the module at modulePath (read once, by the reader its
// signature names) and writes it to noteDataPath. A module of neither format writes
// nothing. False when nothing was written (not a module we read, or the file could not
// be written).
bool ExportNoteData(const char* modulePath, const char* noteDataPath);

// Encode and write one module's note data; false when the file could not be written.
bool EncodeNoteData(const CXMModule& module, const char* noteDataPath);
bool EncodeNoteData(const CITModule& module, const char* noteDataPath);

// The uncompressed payload, as the two variants above compress and write it.
CByteBuffer BuildNoteDataPayload(const CXMModule& module);
CByteBuffer BuildNoteDataPayload(const CITModule& module);
// The payload compressed as a whole note-data file.
CByteBuffer CompressNoteData(const CByteBuffer& payload);
