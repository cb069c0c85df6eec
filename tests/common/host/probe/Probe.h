// A plug-in that stands in for the compiler, so that the host can be tested by itself.
#pragma once

#include <cstdio>

#include "common/host/plugin/PluginHost.h"

// Prints a field of `panel` as "name=value".
#define SHOW(field) std::printf("%s=%d\n", #field, int(panel.field))

// Prints the panel of the target's code generator.
void Probe_ShowCodeGen(PluginContext& context);
