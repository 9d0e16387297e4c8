# Fuzz targets of the text path: font files through FreeType into fonts, and text laid out
# by DrawTextEx (wrapping, justifying, centring, the ellipsis) with every flag and width.
disk_add_fuzz_target(font_file ${CMAKE_CURRENT_SOURCE_DIR}/FuzzFontFile.cpp LIBS engine)
disk_add_fuzz_target(text_layout ${CMAKE_CURRENT_SOURCE_DIR}/FuzzTextLayout.cpp LIBS engine)
