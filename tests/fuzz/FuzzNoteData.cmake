# Readers of module files and note-data files.
disk_add_fuzz_target(xm_reader ${CMAKE_CURRENT_LIST_DIR}/FuzzXMReader.cpp LIBS disk)
disk_add_fuzz_target(it_reader ${CMAKE_CURRENT_LIST_DIR}/FuzzITReader.cpp LIBS disk)
disk_add_fuzz_target(notedata ${CMAKE_CURRENT_LIST_DIR}/FuzzNoteData.cpp LIBS disk)
