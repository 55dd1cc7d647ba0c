#pragma once
#include <cstdio>

// Switches a standard stream to binary mode, so that no byte is translated on the
// way in or out. Does nothing where the platform has no text mode.
void set_binary_mode(std::FILE* stream);
