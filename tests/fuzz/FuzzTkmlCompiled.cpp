// Fuzz target: compiled markup. The first byte picks the form: odd, the rest is the
// file after "TKMC" as it stands (the zlib layer); even, the rest is the serialised
// tree, compressed here so that the tree reader sees well-formed streams.
#include "engine/error/Error.h"
#include "engine/markup/Document.h"
#include "engine/markup/TreeDump.h"

#include <cstdint>
#include <string>
#include <zlib.h>

namespace {

std::string SyncFlushed(const std::uint8_t* data, std::size_t size)
{
    z_stream stream{};
    if (deflateInit(&stream, 1) != Z_OK)
        return std::string();
    std::string out(deflateBound(&stream, size) + 64, '\0');
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_SYNC_FLUSH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::string file = "TKMC";
    if (data[0] & 1)
        file.append(reinterpret_cast<const char*>(data + 1), size - 1);
    else
        file += SyncFlushed(data + 1, size - 1);

    tkml::CTKMLDocument document;
    try {
        document.LoadFromMemory(file.data(), file.size(), nullptr);
    } catch (const qex::CErrorData&) {
        // Refused input leaves no half-built tree behind.
        if (document.GetRoot())
            __builtin_trap();
        return 0;
    }
    tkml::DumpTree(document.GetRoot());
    return 0;
}
