# The mesh build: the text decoding of the mesh arrays, and the whole build (markup in,
# an optimised mesh on a REF device out).
disk_add_fuzz_target(mesh_text ${CMAKE_CURRENT_LIST_DIR}/FuzzMeshText.cpp LIBS engine)
disk_add_fuzz_target(mesh_build ${CMAKE_CURRENT_LIST_DIR}/FuzzMeshBuild.cpp LIBS engine)

# The mesh build's own sources compiled into the libFuzzer programs, as the other areas do.
if(DISK_FUZZ)
  file(GLOB DISK_FUZZ_MESH_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/engine/scene/MeshText.cpp ${CMAKE_SOURCE_DIR}/engine/scene/MeshBuild*.cpp)
  target_sources(mesh_text_fuzzer PRIVATE ${CMAKE_SOURCE_DIR}/engine/scene/MeshText.cpp)
  target_sources(mesh_build_fuzzer PRIVATE ${DISK_FUZZ_MESH_SOURCES} ${CMAKE_SOURCE_DIR}/platform/d3dx9/MeshOptimize.cpp)
endif()
