# Readers of outside bytes in the window stand-in: bitmap resources and dialog templates.
disk_add_fuzz_target(win32_bmp ${CMAKE_CURRENT_LIST_DIR}/FuzzWin32Bmp.cpp LIBS platform_win32)
disk_add_fuzz_target(win32_dialog ${CMAKE_CURRENT_LIST_DIR}/FuzzWin32Dialog.cpp LIBS platform_win32)
