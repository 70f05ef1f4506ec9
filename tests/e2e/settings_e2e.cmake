# The settings window: agent linking through the real dialog, preferences, launch at login and
# screenshots of every pane. Screenshots go to e2e-artifacts/ in the build.
tovri_e2e_cases(settings_e2e.py settings_e2e CASES windows agents not_json prefs autostart screens TIMEOUT 180)
