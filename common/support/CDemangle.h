// Turns the linkage names of the PowerPC compiler back into C++ notation. A name that does not
// follow the scheme is copied unchanged, so neither function fails. The text is cut to fit the
// buffer and ends with a NUL; a buffer of size 0 is left alone.
#pragma once

#include <cstddef>
#include <string_view>

// A function or data name: "foo__3BarFi" gives "Bar::foo(int)".
void CDemangle_Name(std::string_view name, char* buffer, size_t size);

// A qualified class name ("Q21A1B") or the name of a template instance ("List<i>").
void CDemangle_ClassName(std::string_view name, char* buffer, size_t size);
