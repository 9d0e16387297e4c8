// The message of the engine error a call raises, or "(nothing raised)".
#pragma once

#include "engine/error/Error.h"

#include <functional>
#include <string>

namespace rendertest {

inline std::string ErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const qex::CErrorData& error) {
        return error.m_strMessage.c_str();
    }
    return "(nothing raised)";
}

} // namespace rendertest
