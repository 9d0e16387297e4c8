// D3DX 9 stand-in, in one include.
//
// What is emulated: the maths (row vectors, as D3DX), the matrix stack, textures from
// JPEG (libjpeg-turbo), PNG (libpng) and BMP (our own reader) files in memory, sprites,
// meshes with attribute sorting and vertex-cache ordering (meshoptimizer), and the
// DirectX error texts. Everything draws through the Direct3D 9 stand-in's interfaces.
// Not emulated: effects, fonts, X files, shaders, other image formats.
#pragma once

#include "d3dx9/D3DX9Core.h"
#include "d3dx9/D3DX9Math.h"
#include "d3dx9/D3DX9Mesh.h"
#include "d3dx9/D3DX9Sprite.h"
#include "d3dx9/D3DX9Tex.h"
#include "d3dx9/DXErr.h"
