// Fuzz target: the XM and IT readers of the MO3 writer, then the writer and its compressor.
#include "tools/mo3/ModuleError.h"
#include "tools/mo3/ModuleReader.h"
#include "tools/mo3/Mo3Compressor.h"
#include "tools/mo3/Mo3Writer.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const std::vector<std::uint8_t> copy = mo3::WriteMo3(mo3::ReadModule(data, size));
        // The music data must decode to the size the header announces.
        const std::uint32_t musicSize = copy[4] | (copy[5] << 8) | (copy[6] << 16) | (static_cast<std::uint32_t>(copy[7]) << 24);
        const std::uint32_t packedSize = copy[8] | (copy[9] << 8) | (copy[10] << 16) | (static_cast<std::uint32_t>(copy[11]) << 24);
        if (mo3::DecompressMusicData(copy.data() + 12, packedSize, musicSize).size() != musicSize)
            std::abort();
    } catch (const mo3::CModuleError&) {
    }
    return 0;
}
