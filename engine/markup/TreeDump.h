// tkml::DumpTree: a markup tree as text, one line per tag, for tools and tests.
//
// Each line: two spaces per depth (the given tag at depth 0), the type name, then
// each parameter in list order as ` name="value"` with the value's AsText; in values
// backslash, double quote, line feed, tab and carriage return are written \\ \" \n \t
// \r. A null tree dumps as "(empty)".
#pragma once

#include <string>

namespace tkml {

class CTag;

std::string DumpTree(CTag* root);
// `text` with the escapes above.
std::string EscapeDumpText(const char* text);

} // namespace tkml
