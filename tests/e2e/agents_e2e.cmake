# The pet with the real Claude Code and Codex against loopback stand-ins of their model
# services, one pet per agent: plain, question, choice, permission, failure, interrupt and a
# relink after the executable moved.
tovri_e2e_cases(agents_e2e.py agents_e2e CASES claude codex TIMEOUT 600)
