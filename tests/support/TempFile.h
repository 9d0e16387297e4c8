// Files written under the test process's own temporary folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testmodules {

// Writes bytes to a file under the test's temporary folder (removed when the process
// ends) and returns its path.
std::string WriteTempFile(const std::string& name, const std::vector<std::uint8_t>& bytes);

} // namespace testmodules
