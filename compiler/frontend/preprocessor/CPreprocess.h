// Preprocessing as an end in itself.
#pragma once

struct ByteBuffer;

// Writes the unit's tokens as text, with a NUL after it.
void CPreprocess_Run(ByteBuffer& out);
