# The console test program of the Windows build (serial/win32, transfer/installer/win32, the window rules and
# their helpers), run under Wine by scripts/test-windows.sh.
# GoogleTest is built here from Debian's sources for the target; the host build uses the
# installed package instead.
set(VESKA_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build for the target")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${VESKA_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

add_executable(veska_windows_tests
  support/win32/far_end.cpp
  support/win32/wine_gaps.cpp
  support/win32/scripted_driver.cpp
  serial/win32/com_device_test.cpp
  serial/win32/driver_behaviour_test.cpp
  serial/win32/read_driver_test.cpp
  serial/win32/com_port_test.cpp
  serial/win32/contract_line_win32.cpp
  serial/device_contract_test.cpp
  serial/win32/port_list_test.cpp
  transfer/installer/win32/code_page_test.cpp
  transfer/installer/win32/installer_file_test.cpp
  text/utf8_test.cpp
  text/utf16_test.cpp
  transfer/transfer_texts_test.cpp
  window/rules_test.cpp
)
target_link_libraries(veska_windows_tests PRIVATE veska_window_core veska_transfer veska_serial GTest::gtest_main ws2_32)
# Another process that asks the system whether a test's window is taken for hung; it sits beside
# the test program, which starts it.
add_executable(hung_window_probe support/win32/hung_window_probe.cpp)
add_dependencies(veska_windows_tests hung_window_probe)
# The test helpers' headers that do not need a pseudo-terminal.
target_include_directories(veska_windows_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support
                           ${PROJECT_SOURCE_DIR}/tests/support/win32 ${PROJECT_SOURCE_DIR}/tests/serial)

# Run under Wine (the toolchain's emulator) by scripts/test-windows.sh, which sets up the prefix,
# the far end of the line (VESKA_FAR_END) and the ports it registered (VESKA_REGISTERED_PORTS).
# They share one prefix and one line, so they run one at a time. The code-page tests run once
# per ANSI code page; Wine takes it from the locale.
set(VESKA_CODE_PAGE_TESTS "Win32CodePage.*:Win32SystemErrorText.*")
add_test(NAME windows.tests COMMAND veska_windows_tests "--gtest_filter=-${VESKA_CODE_PAGE_TESTS}")
add_test(NAME windows.code_page_1252 COMMAND veska_windows_tests "--gtest_filter=${VESKA_CODE_PAGE_TESTS}")
add_test(NAME windows.code_page_932 COMMAND veska_windows_tests "--gtest_filter=${VESKA_CODE_PAGE_TESTS}")
set_tests_properties(windows.tests windows.code_page_1252 windows.code_page_932 PROPERTIES RUN_SERIAL TRUE TIMEOUT 600)
set_tests_properties(windows.tests windows.code_page_1252 PROPERTIES ENVIRONMENT "LC_ALL=en_US.UTF-8;VESKA_EXPECT_ACP=1252")
set_tests_properties(windows.code_page_932 PROPERTIES ENVIRONMENT "LC_ALL=ja_JP.UTF-8;VESKA_EXPECT_ACP=932")

# The same tests under UTF-8 (65001) as the ANSI code page. Wine does not take that one from the
# locale or the registry, but from the program's manifest (activeCodePage, honoured by Windows 10
# and 11 too), so this copy of the code-page tests carries such a manifest.
add_executable(veska_code_page_utf8_tests transfer/installer/win32/code_page_test.cpp transfer/installer/win32/utf8_code_page.rc)
set_source_files_properties(transfer/installer/win32/utf8_code_page.rc PROPERTIES OBJECT_DEPENDS
                            ${CMAKE_CURRENT_SOURCE_DIR}/transfer/installer/win32/utf8_code_page.manifest)
target_link_libraries(veska_code_page_utf8_tests PRIVATE veska_transfer GTest::gtest_main)
add_test(NAME windows.code_page_65001 COMMAND veska_code_page_utf8_tests)
set_tests_properties(windows.code_page_65001 PROPERTIES RUN_SERIAL TRUE TIMEOUT 600
                     ENVIRONMENT "LC_ALL=en_US.UTF-8;VESKA_EXPECT_ACP=65001")

# The Win32 front end's own tests: the real window and dialog driven with messages, and one run
# of the real program from start to exit. They need a display (the script starts one) and sit
# beside veskasend.exe, which the end-to-end test starts.
add_executable(veska_front_end_tests
  app/win32/front_end_test_support.cpp
  app/win32/main_window_test.cpp
  app/win32/lamp_control_test.cpp
  app/win32/setup_dialog_test.cpp
  app/win32/end_to_end_test.cpp
  support/win32/far_end.cpp
  $<TARGET_OBJECTS:veska_win32_resources>
)
target_link_libraries(veska_front_end_tests PRIVATE veska_win32_front_end GTest::gtest_main ws2_32)
target_include_directories(veska_front_end_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/win32)
set_target_properties(veska_front_end_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/app/win32)
add_dependencies(veska_front_end_tests veskasend)

add_test(NAME windows.front_end COMMAND veska_front_end_tests "--gtest_filter=-EndToEnd.*")
add_test(NAME windows.end_to_end COMMAND veska_front_end_tests "--gtest_filter=EndToEnd.*")
# The layout once more on a screen of 144 dots per inch: the script sets the prefix's density
# and runs the tests labelled dpi144 on their own.
add_test(NAME windows.front_end_144dpi COMMAND veska_front_end_tests
         "--gtest_filter=Win32MainWindowTest.*:Win32SetupDialogTest.*:Win32LampTest.*")
set_tests_properties(windows.front_end windows.end_to_end windows.front_end_144dpi PROPERTIES RUN_SERIAL TRUE TIMEOUT 600)
set_tests_properties(windows.front_end PROPERTIES ENVIRONMENT "VESKA_EXPECT_DPI=96")
set_tests_properties(windows.front_end_144dpi PROPERTIES ENVIRONMENT "VESKA_EXPECT_DPI=144" LABELS dpi144)

# veskasend-cli.exe as a script starts it: a transfer to the far end behind COM7 (exact bytes,
# the pauses, exit status 0) and --list-ports naming the ports the script registered. The
# program's path is the test's argument.
add_executable(veska_cli_end_to_end_tests cli/win32/cli_end_to_end_test.cpp cli/win32/stop_requests_test.cpp
               support/win32/far_end.cpp)
target_link_libraries(veska_cli_end_to_end_tests PRIVATE veska_cli veska_serial GTest::gtest ws2_32)
target_include_directories(veska_cli_end_to_end_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/win32)
add_dependencies(veska_cli_end_to_end_tests veskasend-cli)
add_test(NAME windows.cli_end_to_end COMMAND veska_cli_end_to_end_tests $<TARGET_FILE:veskasend-cli>
         "--gtest_filter=-CliNonAsciiName.*")
# Non-ASCII file names on the command line (VESKÄ.BAS, インストーラ.BAS) under ANSI code page 1252,
# which Wine gives the script's C.UTF-8 locale. Wine turns a file's name into a Linux one in the
# locale's character set, so such names need a UTF-8 locale that the machine has; these machines
# have no ja_JP.UTF-8, so code page 932 is not tried with them.
add_test(NAME windows.cli_non_ascii_names COMMAND veska_cli_end_to_end_tests $<TARGET_FILE:veskasend-cli>
         "--gtest_filter=CliNonAsciiName.*")
set_tests_properties(windows.cli_end_to_end windows.cli_non_ascii_names PROPERTIES RUN_SERIAL TRUE TIMEOUT 600)
set_tests_properties(windows.cli_non_ascii_names PROPERTIES ENVIRONMENT "VESKA_EXPECT_ACP=1252")
