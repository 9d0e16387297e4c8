// mo3::CModuleError: a module that cannot be read, or cannot be copied without loss.
#pragma once

#include <stdexcept>
#include <string>

namespace mo3 {

class CModuleError : public std::runtime_error {
public:
    explicit CModuleError(const std::string& message) : std::runtime_error(message) {}
};

// Throws CModuleError with a printf-style message.
[[noreturn]] void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace mo3
