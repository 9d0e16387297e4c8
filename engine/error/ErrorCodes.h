// The error-code table: fixed texts for (group, code) pairs.
#pragma once

namespace qex {

// The table's text for group and code, or null when there is no entry.
const char* FindErrorCodeText(int group, int code);

} // namespace qex
