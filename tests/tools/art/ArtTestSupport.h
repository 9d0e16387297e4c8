// Shared helpers of the art tests: the compiled-in resources, decoded.
#pragma once

#include "tools/artgen/Bitmap.h"
#include "disk/skin/SkinLayout.h"
#include "win32/Resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace arttest {

inline std::vector<std::uint8_t> ResourceBytes(int id)
{
    const Win32Resource* resource = Win32FindResource(id);
    if (!resource)
        return {};
    return std::vector<std::uint8_t>(resource->data, resource->data + resource->size);
}

// Decodes a compiled-in resource; a missing one fails the test at the caller.
inline artgen::CArtBitmap Resource(int id)
{
    const std::vector<std::uint8_t> bytes = ResourceBytes(id);
    EXPECT_FALSE(bytes.empty()) << "resource " << id << " is not registered";
    if (bytes.empty())
        return artgen::CArtBitmap::Rgb(1, 1, 0);
    return artgen::DecodeBmp(bytes.data(), bytes.size());
}

// Inside a mask: anything but pure white, as SetRegionFromMask reads it.
inline bool Inside(const artgen::CArtBitmap& mask, int x, int y)
{
    return x >= 0 && y >= 0 && x < mask.Width() && y < mask.Height() && mask.Pixel(x, y) != 0xFFFFFF;
}

} // namespace arttest
