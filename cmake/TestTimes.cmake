# What each test under Wine takes, and so how long it may take.
#
# kdl_test_times() gives every test of the directory it is called in its time from the table below:
# what it took, in seconds, on 2 processors in a whole run of tools/test (a brand-new machine of 2
# cores, the slowest that runs it). Three times that, and at least 30 s, is the test's own deadline
# (KDL_DEADLINE: past it the test fails, saying what it was waiting for, and keeps its evidence);
# CTest's timeout comes 60 s later, for the clean-up, so that no test is ended by CTest's. The
# times also make the longest tests start first (COST) on a machine that has no times of its own.
# A test missing from the table stops the configuration: measure it and add it.
set(kdl_test_times
  e2e_about=200
  e2e_accessibility_144=30
  e2e_accessibility_96=60
  e2e_capture-faults=130
  e2e_failing-capture=110
  e2e_main-window=330
  e2e_probe_selftest=24
  e2e_program=50
  e2e_release=60
  e2e_scaled=170
  e2e_soak=150
  e2e_tray=230
  faults_allocation_after_file_created=17
  faults_allocation_after_file_created_2=16
  faults_allocation_in_static_initialiser=12
  faults_allocation_in_tray_mode=33
  faults_allocation_while_closing=13
  faults_close_of_capture_file_fails=17
  faults_find_resource_at_startup=21
  faults_get_message_fails=16
  faults_picture_decoding_at_startup=20
  faults_picture_reload_at_dpi_change=41
  faults_sample_1=90
  faults_sample_2=90
  faults_sample_3=90
  faults_sample_4=90
  faults_sample_5=90
  faults_sample_6=90
  faults_sample_7=90
  faults_sample_8=90
  faults_screen_metrics_at_capture=16
  faults_select_before_color_table_8bit=33
  faults_select_capture_canvas=16
  faults_select_capture_canvas_8bit=35
  faults_stretch_blt=16
  faults_taskbar_created_not_registered=54
  faults_timer_entry_allocation=33
  faults_window_procedure_allocation_at_hide=31
  faults_write_fails_after_headers=13
  faults_write_fails_then_delete_fails=12
  win_application=5
  win_capture_16=6
  win_capture_32=10
  win_capture_8=6
  win_capture_full_disk=4
  win_capture_names_taken=29
  win_capture_readonly=3
  win_display_scale_120=14
  win_display_scale_144=14
  win_display_scale_192=14
  win_display_scale_96=14
  win_failures=52
  win_faults=4
  win_faults_8=4
  win_faults_injection_apc=3
  win_faults_injection_thread=3
  win_forms=15
  win_high_contrast_black=3
  win_high_contrast_white=3
  win_icon_order=1
  win_imports=1
  win_imports_rejects_too_new=1
  win_imports_rejects_unlisted=1
  win_locale_ru=4
  win_locale_us=4
  win_manifest=1
  win_pictures=4
  win_prefix=14
  win_program_file=1
  win_program_icon=4
  win_timer=9
  win_tray=3
  win_vcl=5
)

function(kdl_test_times)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(name IN LISTS tests)
    set(measured "")
    foreach(entry IN LISTS kdl_test_times)
      if(entry MATCHES "^${name}=([0-9]+)$")
        set(measured ${CMAKE_MATCH_1})
      endif()
    endforeach()
    if(measured STREQUAL "")
      message(FATAL_ERROR "No time for the test ${name} in cmake/TestTimes.cmake: measure it on 2 processors")
    endif()
    math(EXPR deadline "${measured} * 3")
    if(deadline LESS 30)
      set(deadline 30)
    endif()
    math(EXPR timeout "${deadline} + 60")
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "KDL_DEADLINE=${deadline}" "KDL_TEST_NAME=${name}")
    set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout} COST ${measured})
  endforeach()
endfunction()
