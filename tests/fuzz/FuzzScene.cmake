# Scene loading: markup in, a loaded, prepared, updated and drawn scene out.
disk_add_fuzz_target(scene ${CMAKE_CURRENT_LIST_DIR}/FuzzScene.cpp LIBS engine)

# The scene sources (nodes, import, mesh build) compiled into the libFuzzer program for its
# coverage feedback; their objects come first, so the library's copies are not pulled in.
if(DISK_FUZZ)
  file(GLOB DISK_FUZZ_SCENE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/engine/scene/*.cpp)
  target_sources(scene_fuzzer PRIVATE ${DISK_FUZZ_SCENE_SOURCES})
endif()
