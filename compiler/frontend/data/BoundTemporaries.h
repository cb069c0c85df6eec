// A temporary to which a reference variable is bound lives as long as the reference. The expression
// parser doesn't know that, so the temporary is looked for in the finished initializer.
#pragma once

struct ExprNode;
struct ObjectRecord;

// Gives the temporary that `address` points into an object of its own, if it has a destructor. The
// caller sees to the destruction of that object, which is returned; null when there is none.
// For a static reference, the temporaries without destructor become static as well.
ObjectRecord* CInit_KeepBoundTemporary(ExprNode* address, bool isStatic);
