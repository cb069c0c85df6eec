// The part of writing an object file that is the same for every target.
#include "common/host/compiler/CLObjectFile.h"

#include "common/host/CLFileOps.h"
#include "common/host/CLMain.h"
#include "common/host/CLMessages.h"

// Creates the object file, writes the pieces in the order given and closes it; each step passes
// its status through `require`, so the function returns only when the file is complete.
void CLObjectFile_Write(const FileRecord& file, type_code type,
                        std::initializer_list<ObjectFilePiece> pieces) {
  auto require = [&](status_t error, const char* failure) {
    if (!error) return;
    // Comes first because the calls below may not return.
    CLFileOps_DeleteFile(file.object);
    CLMain_ExitOnUserBreak();
    CLMain_ReportFileOSError(failure, file.objectName, error);
    CLMain_Exit(ExitStatus::SystemFailure);
  };

  CLMessages_Progress("Writing object file '%s'\n", file.objectName.c_str());
  FileRef object;
  require(CLGlue_CreateAndOpen(file.object, object, type), "could not open the object file");
  for (const ObjectFilePiece& piece : pieces) {
    require(CLFileOps_Write(object, piece.bytes.data(), piece.bytes.size()), piece.failure);
  }
  // A write error may show only at closing, so this status counts too.
  require(CLFileOps_Close(object), ObjectFilePiece().failure);
}
