// Pattern-initialised data, the packed form of a PEF data section.
#pragma once

#include "common/support/ByteBuffer.h"

// The instructions that expand to exactly these bytes.
ByteBuffer LinkPPC_PackData(ByteSpan image);
