# The pet's sounds heard through a private PulseAudio server under Xvfb.
add_test(NAME pet_e2e_sound
  COMMAND ${TOVRI_XVFB_RUN} -a -s "-screen 0 1280x800x24"
    ${TOVRI_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/pet_sound_e2e.py sound $<TARGET_FILE:tovri>)
set_tests_properties(pet_e2e_sound PROPERTIES RESOURCE_LOCK xvfb_display TIMEOUT 120)
