// What several fuzz targets share: standard output silenced around code that prints
// progress lines (the mesh build's), so that a fuzzing run's output stays libFuzzer's.
#pragma once

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace fuzzsupport {

// Standard output to /dev/null while it lives.
class CQuiet {
public:
    CQuiet()
    {
        std::fflush(stdout);
        m_saved = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~CQuiet()
    {
        std::fflush(stdout);
        dup2(m_saved, 1);
        close(m_saved);
    }
    CQuiet(const CQuiet&) = delete;
    CQuiet& operator=(const CQuiet&) = delete;

private:
    int m_saved;
};

} // namespace fuzzsupport
