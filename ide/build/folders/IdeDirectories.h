// How the IDE's folders are found, open to the build area's tests.
#pragma once

// Sets the IDE folder, its "tools" folder, the command-line programs folder and the temporary
// folder from the given paths; InitIDEDirectories passes the system's.
void InitIDEDirectoriesAt(const char* ideFolder, const char* programsFolder,
                          const char* temporaryFolder);
