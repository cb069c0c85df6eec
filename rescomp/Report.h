// The three forms of message. Each gives the scanner's present position.
#pragma once

// Ends the program with status 1.
[[noreturn]] void panic(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Shows a text and the last token. The run goes on.
void line_report(const char* text);
// The same, but the run will have failed.
void line_error(const char* text);

void warning(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Whether every report reached the standard output; false, after saying so, when one was lost.
// The reports are part of the result, so the run has then failed.
bool reports_written();

// Makes the run fail for a reason that the caller has shown.
void count_error();
int error_count();
