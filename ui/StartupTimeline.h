#pragma once
// A record of when each start-up step happened, for the start-up benchmark: when the
// environment names a file in PVL_STARTUP_TIMES, every note appends a line "<system time in
// 100 ns units> <what>" to it; otherwise a note costs one check.
#include <string>

void NoteStartupStep(const std::string& what);
