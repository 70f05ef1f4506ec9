# Self-update against a loopback update server, from an installation in a temporary prefix.
if(TOVRI_UPDATER_ENDPOINT_FROM_ENV)
  tovri_e2e_cases(update_e2e.py update_e2e CASES install_and_restart bad_updates TIMEOUT 240)
endif()
