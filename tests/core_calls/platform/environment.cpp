// Reads the environment: the guard names this file.
#include <cstdlib>

const char* Home() { return std::getenv("HOME"); }
