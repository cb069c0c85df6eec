// Browse data: where each name of a unit is declared, for the IDE's "find definition".
// Offsets are byte offsets in a file's text.
#pragma once

#include <cstdint>

struct DeclInfo;
struct MacroRecord;
struct MemberVar;
struct NameEntry;
struct NameSpace;
struct ObjectRecord;
struct PrepFileRecord;
struct StructMember;
struct StructType;
struct TemplateInfo;

// Starts the unit's stream.
void CBrowse_Setup();
// Ends the stream and hands it to the host.
void CBrowse_Finish();
// Frees what the host did not take.
void CBrowse_Cleanup();

// The record of an aggregate stays open while its members are parsed. A nested aggregate keeps the
// outer one's place here.
struct BrowseSaveSlot {
  int32_t outerDepth;
};

// Opens the record of the class that the declaration defines.
void CBrowse_BeginClass(const DeclInfo& declaration, BrowseSaveSlot& slot);
// These add a member to the open class record.
void CBrowse_AddMemberVar(const MemberVar* member, int32_t start, int32_t end);
void CBrowse_AddMemberFunction(ObjectRecord* function, int32_t start, int32_t end);
void CBrowse_AddStaticMember(ObjectRecord* object, int32_t start, int32_t end);
// Closes the class record.
void CBrowse_EndClass(int32_t end, BrowseSaveSlot& slot);

// The same for a C structure or union.
void CBrowse_BeginStruct(const DeclInfo& declaration, const StructType* type, BrowseSaveSlot& slot);
void CBrowse_AddStructMember(const StructMember* member, int32_t start, int32_t end);
void CBrowse_EndStruct(int32_t end, BrowseSaveSlot& slot);

// These record one declaration. `file` was current when it began; `startFile` holds `start`.
void CBrowse_NewTypedef(NameSpace* space, NameEntry* name, const PrepFileRecord* file,
                        const PrepFileRecord* startFile, int32_t start, int32_t end);
void CBrowse_NewEnum(NameSpace* space, NameEntry* name, const PrepFileRecord* file,
                     const PrepFileRecord* startFile, int32_t start, int32_t end);
void CBrowse_NewEnumerator(NameSpace* space, NameEntry* name, const PrepFileRecord* file,
                           const PrepFileRecord* startFile, int32_t start, int32_t end);
void CBrowse_NewFunction(ObjectRecord* function, const PrepFileRecord* file,
                         const PrepFileRecord* startFile, int32_t start, int32_t end);
void CBrowse_NewDataObject(ObjectRecord* object, const PrepFileRecord* file,
                           const PrepFileRecord* startFile, int32_t start, int32_t end);
void CBrowse_NewMacro(const MacroRecord* macro, const PrepFileRecord* file, int32_t start,
                      int32_t end);
void CBrowse_NewTemplate(const TemplateInfo* info);
