// Writing compiled markup: "TKMC" and the tag tree serialised and zlib-compressed.
#include "engine/markup/CompiledWriter.h"

#include "engine/app/Compressor.h"
#include "engine/error/Error.h"
#include "engine/markup/MarkupLimits.h"
#include "engine/markup/Tag.h"
#include "win32/Files.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace tkml {

namespace {

// Stores no length: the NUL is the only delimiter, and the reader's ReadText takes the bytes up to
// it.
void AppendText(std::string& out, const std::string& text)
{
    out.append(text);
    out.push_back('\0');
}

// Low byte first on any host: 0x01020304 is appended as 04 03 02 01.
void AppendWord(std::string& out, std::uint32_t word)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((word >> shift) & 0xFF));
}

// Works depth first, each child nested whole before its parent's final NUL. A tag "ab" without
// parameters or children becomes 61 62 00 00 00: name, end of parameters, end of children.
void SerialiseTag(std::string& out, CTag& tag, int level)
{
    // The root is level 0, so the deepest level accepted is MAX_NESTING - 1, the same bound
    // ReadTag applies.
    if (level >= MAX_NESTING)
        qex::RaiseErrorF("Markup nesting exceeds %d levels.", MAX_NESTING);
    if (tag.GetTypeName().empty())
        qex::RaiseError("A tag without a type name cannot be compiled.");
    AppendText(out, tag.GetTypeName());
    for (int i = 0; i < tag.GetParameterCount(); ++i) {
        CParameter* parameter = tag.GetParameter(i);
        if (!parameter)
            continue;
        // An empty name would start with the zero byte that the reader takes as the end of the
        // parameter list.
        if (parameter->m_strName.empty())
            qex::RaiseErrorF("A parameter without a name (in tag %s) cannot be compiled.", tag.GetTypeName().c_str());
        CVariant& value = parameter->m_value;
        const std::uint32_t type = value.GetType();
        if (type == VAR_BINARY || type >= VAR_TYPE_COUNT)
            qex::RaiseErrorF("The value of parameter %s (in tag %s) cannot be compiled.", parameter->m_strName.c_str(),
                             tag.GetTypeName().c_str());
        AppendText(out, parameter->m_strName);
        if (type == VAR_TEXT) {
            out.push_back('s');
            AppendText(out, value.AsText());
        } else {
            out.push_back('v');
            std::uint32_t words[6];
            value.GetRaw(words);
            for (std::uint32_t word : words)
                AppendWord(out, word);
        }
    }
    out.push_back('\0');
    for (CTag* child : tag.GetChildren())
        SerialiseTag(out, *child, level + 1);
    out.push_back('\0');
    // Tested as each tag ends, children before parents, so an oversized tree is refused before its
    // remaining siblings are serialised.
    if (out.size() > MAX_COMPILED_SIZE)
        qex::RaiseErrorF("Compiled markup expands beyond %u bytes.", MAX_COMPILED_SIZE);
}

} // namespace

CByteBuffer WriteCompiledMarkup(CTag& root)
{
    std::string serialised;
    SerialiseTag(serialised, root, 0);
    if (serialised.size() > MAX_COMPILED_SIZE)
        qex::RaiseErrorF("Compiled markup expands beyond %u bytes.", MAX_COMPILED_SIZE);
    CCompressor compressor;
    compressor.Init(9);
    // The final false selects compression; ReadCompiledMarkup passes true to expand.
    CByteBuffer packed = compressor.Process(serialised.data(), static_cast<std::uint32_t>(serialised.size()), false);
    CByteBuffer file;
    file.Reserve(4 + packed.GetSize());
    // The magic stays outside the compressed stream, since the reader is handed only the bytes
    // after it.
    file.Append("TKMC", 4);
    file.Append(packed.GetData(), packed.GetSize());
    return file;
}

void SaveCompiledMarkup(CTag& root, const char* path)
{
    // Built before the file is opened: "wb" truncates, so a tree that raises here leaves an
    // existing file untouched.
    CByteBuffer file = WriteCompiledMarkup(root);
    FILE* out = Win32Fopen(path, "wb");
    if (!out)
        qex::RaiseErrorF("Cannot open %s for writing.", path ? path : "(null)");
    bool written = std::fwrite(file.GetData(), 1, file.GetSize(), out) == file.GetSize();
    // Closing flushes buffered bytes, so a write failure may first show here; it also runs after a
    // short fwrite, releasing the file before the raise.
    if (std::fclose(out) != 0)
        written = false;
    if (!written)
        qex::RaiseErrorF("Cannot write %s.", path);
}

} // namespace tkml
