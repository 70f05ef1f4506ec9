# The pet's timekeeping: weather notices from loopback stand-ins of the weather services (the
# origins this build was given), the focus timer, and the statistics across a restart.
tovri_e2e_cases(pet_timekeeping_e2e.py pet_timekeeping_e2e CASES rain failures focus stats)
foreach(case rain failures focus stats)
  set_property(TEST pet_timekeeping_e2e_${case} APPEND PROPERTY ENVIRONMENT
    "TOVRI_E2E_WEATHER_ORIGIN=${TOVRI_WEATHER_ORIGIN}"
    "TOVRI_E2E_AIR_QUALITY_ORIGIN=${TOVRI_AIR_QUALITY_ORIGIN}")
endforeach()
# The weather stand-ins listen on the fixed ports this build was given: one case at a time.
set_tests_properties(pet_timekeeping_e2e_rain pet_timekeeping_e2e_failures PROPERTIES
  RESOURCE_LOCK weather_ports)
