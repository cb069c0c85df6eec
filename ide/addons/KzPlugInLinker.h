// What a linker add-on implements: a builder's operations, then its own, in this order.
#pragma once

#include "ide/addons/KzPlugInBuilder.h"
#include "platform/storage/EntryRef.h"

class KzPlugInLinker : public KzPlugInBuilder {
 public:
  // The linker's label in the target panel's menu.
  virtual const char* GetTargetName() = 0;
  // Appends the link command's arguments, strings made with malloc.
  virtual void BuildArgv(QoList* args) = 0;
  // The link output, an executable or a library.
  virtual void GetOutputRef(entry_ref* out) = 0;
  // Forwarded from KzProject::LinkerRequest; its meaning is the linker's.
  virtual void Request(int32_t what, int32_t value) = 0;
  // Whether the output can be run and debugged.
  virtual bool CanRun() = 0;
  // Starts the output for Run or Debug, normally through KzProject::Launch.
  virtual void Launch(bool debug) = 0;
};

// Gives the add-on's one linker; non-zero when it has none.
using MakePlugInLinkerFunc = status_t (*)(KzPlugInLinker** out);
constexpr const char kMakePlugInLinkerName[] = "MakePlugInLinker";
