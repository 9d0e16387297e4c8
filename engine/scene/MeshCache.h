// The mesh cache: one process-wide list of built meshes, found by name space and mesh id.
//
// Entries hold their mesh and name space counted and live for the rest of the program
// (or until ClearMeshCache), so that every mesh node of one scene file that shows the
// same mesh id shares one Direct3D mesh.
#pragma once

#include "engine/core/String.h"

#include "d3dx9/D3DX9.h"

#include <cstddef>

class CNameSpace;

// The mesh of the first entry whose name space is pNameSpace (the same object; null
// matches only null) and whose mesh id equals meshId exactly; null, and no reference
// added, when there is none.
ID3DXMesh* FindCachedMesh(const CNameSpace* pNameSpace, const CString& meshId);
// Appends an entry (adding references to the mesh and the name space).
void AddCachedMesh(ID3DXMesh* pMesh, CNameSpace* pNameSpace, const CString& meshId);
std::size_t GetCachedMeshCount();
// Drops every entry: for tests, and for programs that end their device before exit.
void ClearMeshCache();
