// Direct3D 9 stand-in: the device's state tables with Direct3D 9's documented defaults.
#pragma once

#include <array>

#include "d3d9/D3D9Types.h"

namespace d3d9 {

constexpr DWORD kRenderStateCount = 256;  // D3DRS ids are below this
constexpr DWORD kSamplerStateCount = 14;  // D3DSAMP ids 1..13
constexpr DWORD kStageStateCount = 33;    // D3DTSS ids 1..32
constexpr DWORD kStageCount = 8;          // texture stages
constexpr DWORD kSamplerCount = 16;       // pixel samplers; D3DDMAPSAMPLER and vertex samplers follow
constexpr DWORD kAllSamplerCount = kSamplerCount + 5;

// Ids that Direct3D 9 defines; the others are refused by Set and Get.
bool IsRenderStateId(DWORD id);
bool IsSamplerStateId(DWORD id);
bool IsStageStateId(DWORD id);

// Maps a sampler number (0..15, D3DDMAPSAMPLER, D3DVERTEXTEXTURESAMPLER0..3) to a table
// row; -1 for any other number.
int SamplerSlot(DWORD sampler);

struct CStateTables {
    std::array<DWORD, kRenderStateCount> render{};
    std::array<std::array<DWORD, kSamplerStateCount>, kAllSamplerCount> sampler{};
    std::array<std::array<DWORD, kStageStateCount>, kStageCount> stage{};

    // The defaults of a newly created device. ZENABLE depends on whether the device has
    // an automatic depth buffer.
    void SetDefaults(bool bAutoDepthStencil);
};

}  // namespace d3d9
