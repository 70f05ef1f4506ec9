# End-to-end tests of the hook listener and its files against other local users: the real
# executable under Xvfb, the other user through setpriv (skipped where that cannot be had).
tovri_e2e_cases(listener_e2e.py listener_e2e CASES flood message_flood reactions port_file planted_links)
