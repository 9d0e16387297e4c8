# The image readers of the D3DX stand-in (textures come from these files).
disk_add_fuzz_target(image_bmp ${CMAKE_CURRENT_LIST_DIR}/FuzzImageBmp.cpp LIBS platform_d3dx9)
disk_add_fuzz_target(image_jpeg ${CMAKE_CURRENT_LIST_DIR}/FuzzImageJpeg.cpp LIBS platform_d3dx9)
disk_add_fuzz_target(image_png ${CMAKE_CURRENT_LIST_DIR}/FuzzImagePng.cpp LIBS platform_d3dx9)

# The library is built without coverage instrumentation; compiling the readers into the
# libFuzzer programs gives the fuzzer its feedback.
if(DISK_FUZZ)
  foreach(target image_bmp_fuzzer image_jpeg_fuzzer image_png_fuzzer)
    target_sources(${target} PRIVATE
      ${CMAKE_SOURCE_DIR}/platform/d3dx9/ImageBmp.cpp
      ${CMAKE_SOURCE_DIR}/platform/d3dx9/ImageDecoder.cpp
      ${CMAKE_SOURCE_DIR}/platform/d3dx9/ImageJpeg.cpp
      ${CMAKE_SOURCE_DIR}/platform/d3dx9/ImagePng.cpp)
  endforeach()
endif()
