# The module readers and the writer of MO3 copies.
disk_add_fuzz_target(mo3_modules ${CMAKE_CURRENT_LIST_DIR}/FuzzMo3Modules.cpp LIBS mo3)
