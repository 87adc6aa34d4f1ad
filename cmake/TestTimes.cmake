# What each test under Wine takes, and so how long it may take.
#
# kdl_test_times() gives every test of the directory it is called in its time from the table below:
# what it took, in seconds, in a whole run of tools/test on 2 processors (a machine of 2 cores, the
# smallest that runs it), or where that took longer, in a run of six at once on a machine of 8
# (many Wine sessions at once each run slower than two, sharing what the processors share;
# e2e_scaled: its run on 2 processors with a probe process a question). Three times that, and at
# least 30 s, is the test's own deadline (KDL_DEADLINE: past it the test fails, saying what it was
# waiting for, and keeps its evidence);
# CTest's timeout comes 60 s later, for the clean-up, so that no test is ended by CTest's. The
# times also make the longest tests start first (COST) on a machine that has no times of its own.
# A test missing from the table stops the configuration: measure it and add it. A test's second
# run under Wine 10 (NAME_wine10) takes what its run under Wine 8 does, within a second on 2 and on
# 8 processors, and has its time. The fault cases
# (faults_*) and the parts of the fault sample (faults_sample_*) each take the longest of their kind:
# whichever of them comes first to a path makes that path's record, once for the run, which the
# others then wait for; a case of two failures may also make the run of its first failure
# (faults_*_then_*, faults_*_twice: 70), and each part of the two-failure sample those of four.
set(kdl_test_times
  e2e_about=54
  e2e_about_wine10=54
  e2e_accessibility_144=18
  e2e_accessibility_144_wine10=18
  e2e_accessibility_96=33
  e2e_accessibility_96_wine10=33
  e2e_capture-faults=33
  e2e_failing-capture=27
  e2e_main-window=112
  e2e_main-window_wine10=112
  e2e_probe_selftest=58
  e2e_program=22
  e2e_release=31
  e2e_release_wine10=31
  e2e_scaled=42
  e2e_scaled_wine10=42
  e2e_soak=49
  e2e_tray=58
  e2e_tray_wine10=58
  e2e_uia_144_wine10=20
  e2e_uia_96_wine10=20
  faults_allocation_after_file_created=49
  faults_allocation_after_file_created_2=49
  faults_allocation_in_static_initialiser=49
  faults_allocation_in_tray_mode=49
  faults_allocation_while_closing=49
  faults_close_of_capture_file_fails=49
  faults_delayed_hide_does_not_take_twice=70
  faults_file_then_box_refused=70
  faults_file_then_box_text=70
  faults_find_resource_at_startup=49
  faults_first_exception_once_at_startup=49
  faults_first_exception_thread_at_startup=49
  faults_get_message_fails=49
  faults_hide_does_not_take=49
  faults_hide_does_not_take_twice=70
  faults_picture_decoding_at_startup=49
  faults_picture_reload_at_dpi_change=49
  faults_sample_1=154
  faults_sample_2=154
  faults_sample_3=154
  faults_sample_4=154
  faults_sample_5=154
  faults_sample_6=154
  faults_sample_7=154
  faults_sample_8=154
  faults_screen_metrics_at_capture=49
  faults_select_before_color_table_8bit=49
  faults_select_capture_canvas=49
  faults_select_capture_canvas_8bit=49
  faults_stretch_blt=49
  faults_taskbar_created_not_registered=49
  faults_timer_entry_allocation=49
  faults_two_sample_1=250
  faults_two_sample_2=250
  faults_two_sample_3=250
  faults_two_sample_4=250
  faults_window_procedure_allocation_at_hide=49
  faults_write_fails_after_headers=49
  faults_write_fails_then_delete_fails=49
  win_accessibility=25
  win_application=8
  win_binding=8
  win_capture_16=10
  win_capture_32=18
  win_capture_8=9
  win_capture_full_disk=9
  win_capture_names_taken=48
  win_capture_readonly=7
  win_display_scale_120=18
  win_display_scale_144=18
  win_display_scale_192=18
  win_display_scale_96=20
  win_failures=90
  win_faults=12
  win_faults_8=8
  win_faults_injection_apc=6
  win_faults_injection_thread=6
  win_forms=20
  win_high_contrast_black=9
  win_high_contrast_white=9
  win_icon_order=1
  win_imports=2
  win_imports_rejects_too_new=1
  win_imports_rejects_unlisted=1
  win_locale_ru=6
  win_locale_us=6
  win_manifest=1
  win_pictures=8
  win_prefix=16
  win_program_file=2
  win_program_icon=8
  win_timer=15
  win_tray=8
  win_vcl=8
  wine10_prefix=16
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
