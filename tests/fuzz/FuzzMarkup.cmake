# Fuzz targets of the markup readers: text syntax and compiled markup.
disk_add_fuzz_target(tkml_text ${CMAKE_CURRENT_SOURCE_DIR}/FuzzTkmlText.cpp LIBS engine)
disk_add_fuzz_target(tkml_compiled ${CMAKE_CURRENT_SOURCE_DIR}/FuzzTkmlCompiled.cpp LIBS engine)

# The engine library itself is built without coverage instrumentation; compiling the
# markup sources into the libFuzzer programs gives the fuzzer its feedback. Their
# objects come first at link time, so the library's copies are not pulled in. The byte
# buffer and the compressor of the compiled form sit in lower floors of the engine.
if(DISK_FUZZ)
  file(GLOB DISK_FUZZ_MARKUP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/engine/markup/*.cpp)
  list(APPEND DISK_FUZZ_MARKUP_SOURCES
    ${CMAKE_SOURCE_DIR}/engine/core/ByteBuffer.cpp ${CMAKE_SOURCE_DIR}/engine/app/Compressor.cpp)
  foreach(target tkml_text_fuzzer tkml_compiled_fuzzer)
    target_sources(${target} PRIVATE ${DISK_FUZZ_MARKUP_SOURCES})
  endforeach()
endif()
