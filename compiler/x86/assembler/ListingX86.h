// The machine-code listing: source lines, and each instruction with its number, offset and bytes.
// Without an open listing, every function does nothing.
#pragma once

#include <cstdint>
#include <string_view>

struct Encoding;
struct X86Instr;

// Creates the listing beside the main source file.
void ListingX86_Open();
// Whether there is a listing.
bool ListingX86_IsOpen();
// Writes the listing out and closes it.
void ListingX86_Close();

// Adds a text as it is.
void ListingX86_String(std::string_view text);
// Starts the code of a function, or of the static initializer for kNoReference.
void ListingX86_FunctionHeading(int32_t reference);
// Shows the source up to the line of a position in the current file.
void ListingX86_EchoSource(int32_t position);
// Shows an instruction whose fields are complete.
void ListingX86_Instruction(const X86Instr& instr, uint32_t offset, const Encoding& encoding);
