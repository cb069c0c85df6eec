// The services that the command-line host offers to its plug-ins.
#pragma once

#include "common/host/plugin/PluginParamBlock.h"

extern const HostServiceTable kHostServices;
extern const HostCallbackTable kHostCallbacks;

// The block of the plug-in call in progress, on which the callbacks work.
extern PluginParamBlock* gCurrentParamBlock;

// Begins the messages of a source file: none is counted yet, and `name` is the file being compiled.
void CLServices_BeginFile(std::string_view name);

// The message services. A counted error beyond the maximum answers QO_ERROR.

// An error of one or two lines, counted; and the same as a warning.
status_t CLServices_ReportError(PluginParamBlock& block, std::string_view text,
                                std::string_view detail, MessageSource source);
status_t CLServices_ReportWarning(PluginParamBlock& block, std::string_view text,
                                  std::string_view detail, MessageSource source);
// A message with its source line, carets and place; counted unless it is a warning.
status_t CLServices_ReportMessageAtPosition(PluginParamBlock& block,
                                            const MessagePosition& position, std::string_view text,
                                            std::string_view sourceLine, MessageSource source);
// An error of one line, counted.
status_t CLServices_ReportErrorLine(PluginParamBlock& block, std::string_view text,
                                    MessageSource source);
// The same for a failure of the system, unless `error` is QO_OK.
status_t CLServices_ReportOSErrorLine(PluginParamBlock& block, std::string_view text,
                                      status_t error, MessageSource source);
// An error from no part in particular, of up to four lines; not counted.
status_t CLServices_ReportPascalStrings(PluginParamBlock& block,
                                        std::span<const std::string_view> lines);
// The same, of one line, for a failure of the system; counted.
status_t CLServices_ReportPascalOSError(PluginParamBlock& block, std::string_view text,
                                        status_t error);
