// Prints the pages' content-security policy as the shell sends it, for the browser page tests.
#include <cstdio>

#include "lib/app_context.hpp"

int main() {
  std::fputs(tovri::content_security_policy().c_str(), stdout);
  return 0;
}
