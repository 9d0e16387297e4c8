// The instruments a song's notes reach the note handler with, from the disk's own note data.
#pragma once

#include <set>
#include <string>

// Every instrument number of a non-empty note-data cell in a pattern that the order list
// plays; empty when the file is not an XM or IT module.
std::set<int> PlayedInstruments(const std::string& modulePath);
