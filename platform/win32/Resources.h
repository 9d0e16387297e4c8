// Win32 stand-in for the program's compiled-in resources, found by numeric id.
//
// Resource data is linked into the program as byte arrays (bitmaps as whole BMP files)
// and registered during static initialisation; LoadImageA and friends look them up.
#pragma once

#include <cstddef>

struct Win32Resource {
    int id;
    const unsigned char* data;
    std::size_t size;
};

// Adds `count` resources; a later registration of the same id replaces the earlier one.
void Win32RegisterResources(const Win32Resource* resources, std::size_t count);
// The resource with the id, or null.
const Win32Resource* Win32FindResource(int id);
