# The module readers and the writer of MO3 copies.
disk_add_fuzz_target(mo3_modules ${CMAKE_CURRENT_LIST_DIR}/FuzzMo3Modules.cpp LIBS mo3)

# The mo3 library is built without coverage instrumentation; compiling its sources
# into the libFuzzer program gives the fuzzer its feedback (the program's own objects
# come first at link time, so the library's copies are not pulled in).
if(DISK_FUZZ)
  file(GLOB DISK_FUZZ_MO3_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/mo3/*.cpp)
  target_sources(mo3_modules_fuzzer PRIVATE ${DISK_FUZZ_MO3_SOURCES})
endif()

# The IT sample decompressor on its own: compressed blocks of every layout.
disk_add_fuzz_target(it_sample ${CMAKE_CURRENT_LIST_DIR}/FuzzItSample.cpp LIBS mo3)
if(DISK_FUZZ)
  target_sources(it_sample_fuzzer PRIVATE ${CMAKE_SOURCE_DIR}/tools/mo3/ItSampleDecompressor.cpp)
endif()
