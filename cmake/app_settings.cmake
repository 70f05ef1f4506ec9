# Build settings of the application context: the outside origins the pages may reach and the
# updater's public key. They end up in a generated header read by src/host/app_context.cpp.
set(TOVRI_APP_VERSION ${PROJECT_VERSION})

set(TOVRI_IPC_ORIGIN "http://ipc.localhost" CACHE STRING
  "Origin of the shell's command channel as the web view sees it")
set(TOVRI_WEATHER_ORIGIN "https://api.open-meteo.com" CACHE STRING
  "Origin of the weather-forecast service")
set(TOVRI_AIR_QUALITY_ORIGIN "https://air-quality-api.open-meteo.com" CACHE STRING
  "Origin of the air-quality service")
set(TOVRI_SITE_ORIGIN "https://vandelcraftery.com" CACHE STRING
  "Origin of the maker's web site (also the update manifest's host)")
set(TOVRI_UPDATER_ENDPOINT "${TOVRI_SITE_ORIGIN}/downloads/latest.json" CACHE STRING
  "Address of the update manifest")
# Test builds only: the environment's TOVRI_UPDATER_ENDPOINT replaces the endpoint, so the tests
# point the updater at a server of their own. Release builds never read it.
option(TOVRI_UPDATER_ENDPOINT_FROM_ENV "Let TOVRI_UPDATER_ENDPOINT in the environment replace the endpoint" OFF)
if(TOVRI_UPDATER_ENDPOINT_FROM_ENV)
  set(TOVRI_UPDATER_ENDPOINT_FROM_ENV_VALUE true)
else()
  set(TOVRI_UPDATER_ENDPOINT_FROM_ENV_VALUE false)
endif()
# Base64 of a minisign public-key file. The default's private half was never kept: release
# builds set the maker's own key.
set(TOVRI_UPDATER_PUBKEY
  "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQkQxQkQyOTE1RkZBMkJEMgpSV1RTSy9wZmtkSWJ2ZFVGam01eVJQbnp1OEc2WG1KVmlTdGhvZzNqci9JT1VyK1VjWWdSNnFaKwo="
  CACHE STRING "Base64 text of the updater's minisign public-key file")

# An origin goes into the policy text as it stands: anything beyond scheme, host and port would
# change what the policy says.
foreach(setting TOVRI_IPC_ORIGIN TOVRI_WEATHER_ORIGIN TOVRI_AIR_QUALITY_ORIGIN TOVRI_SITE_ORIGIN)
  if(NOT ${setting} MATCHES "^https?://[A-Za-z0-9.-]+(:[0-9]+)?$")
    message(FATAL_ERROR "${setting} must be an origin such as https://example.com, not '${${setting}}'")
  endif()
endforeach()
string(LENGTH "${TOVRI_UPDATER_PUBKEY}" pubkey_length)
if(NOT TOVRI_UPDATER_PUBKEY MATCHES "^[A-Za-z0-9+/]+=*$" OR NOT pubkey_length EQUAL 152)
  message(FATAL_ERROR "TOVRI_UPDATER_PUBKEY must be the 152-character base64 text of a minisign public-key file")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/app_settings.hpp.in
  ${CMAKE_BINARY_DIR}/generated/app_settings.hpp @ONLY)
target_include_directories(tovri_core PRIVATE ${CMAKE_BINARY_DIR}/generated)
