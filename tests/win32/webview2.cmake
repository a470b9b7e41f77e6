# The WebView2 host as far as it goes without a runtime: the registry lookup,
# the failure when no runtime is found, the slots of the interfaces it calls,
# and which ends of a navigation hide the view. One ctest test for the whole
# executable, which runs under Wine through the cross-compiling emulator.
add_executable(qv_webview2_tests webview2_layout_test.cpp navigation_end_test.cpp)
target_link_libraries(qv_webview2_tests PRIVATE qv_win32_webview2 GTest::gtest_main qv_warnings)
add_test(NAME win32.webview2 COMMAND qv_webview2_tests)
set_tests_properties(win32.webview2 PROPERTIES TIMEOUT 120 FIXTURES_REQUIRED wine RESOURCE_LOCK wine-desktop)
