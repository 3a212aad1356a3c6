#pragma once
// The name a person sees for an entry's file or address.
#include <string>

// The file part of a name, in wide characters: a file reached by its short name shows the name
// it has on the disk; an address shows its own last part.
std::wstring ShownRealName(const std::string& fileOrAddress);
