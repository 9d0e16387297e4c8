// base::ReadWholeStream: the one way a whole file comes into memory.
#include "base/WholeFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace base {

// Loads a file into a byte vector under a size limit set by the caller. ReadWholeFile opens and
// closes the path, and ReadWholeStream does the checking and reading and leaves its stream open.
// Failures after the opening go through one lambda, so no partial data gets out.
WholeFileStatus ReadWholeStream(std::FILE* file, std::size_t maxSize, std::vector<std::uint8_t>& out,
                                std::string* pError)
{
    out.clear();
    auto fail = [&](WholeFileStatus status, std::string why) {
        out.clear();
        // clear() alone would keep the capacity, so a refused large file would still hold its
        // memory.
        out.shrink_to_fit();
        if (pError)
            *pError = std::move(why);
        return status;
    };
    auto tooLarge = [&] {
        return fail(WholeFileStatus::TooLarge, "the file is larger than " + std::to_string(maxSize) + " bytes");
    };
    if (!file)
        return fail(WholeFileStatus::NotAFile, "no file");
    struct stat st {};
    if (::fstat(::fileno(file), &st) != 0)
        return fail(WholeFileStatus::NotAFile, std::string("cannot examine the file: ") + std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        return fail(WholeFileStatus::NotAFile, "a folder, not a file");
    if (S_ISREG(st.st_mode)) {
        if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxSize)
            return tooLarge();
        out.reserve(static_cast<std::size_t>(st.st_size));
    }
    // Read in chunks up to the end even for regular files: the size may change meanwhile,
    // and pipes and devices have none.
    constexpr std::size_t kChunk = 65536;
    // A short read marks the end: 100000 bytes arrive as 65536 and then 34464. A file of exactly
    // 65536 bytes needs a second pass that reads 0.
    for (;;) {
        const std::size_t old = out.size();
        const std::size_t want = kChunk;
        out.resize(old + want);
        const std::size_t got = std::fread(out.data() + old, 1, want, file);
        out.resize(old + got);
        // Checked before the short-read test, so a last chunk that crosses the limit is refused
        // instead of returned as Ok.
        if (out.size() > maxSize)
            return tooLarge();
        if (got < want) {
            if (std::ferror(file))
                return fail(WholeFileStatus::ReadError, std::string("cannot read the file: ") + std::strerror(errno));
            return WholeFileStatus::Ok;
        }
    }
}

WholeFileStatus ReadWholeFile(const char* path, std::size_t maxSize, std::vector<std::uint8_t>& out,
                              std::string* pError)
{
    out.clear();
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) {
        // A null path never reaches fopen, so errno would be stale; EINVAL stands in for it.
        if (pError)
            *pError = std::string("cannot open the file: ") + std::strerror(path ? errno : EINVAL);
        return WholeFileStatus::CannotOpen;
    }
    const WholeFileStatus status = ReadWholeStream(file, maxSize, out, pError);
    std::fclose(file);
    return status;
}

} // namespace base
