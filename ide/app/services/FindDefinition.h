// Find Definition: the dialog that asks for a name, the thread that searches the project for it,
// and the lookup of a name in the browse data that a compiler wrote for one file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ide/app/support/KzString.h"
#include "ide/app/support/KzThread.h"
#include "platform/interface/Window.h"

class KzProjectView;
class KzTextView;
class QoButton;

constexpr uint32_t kFindDefinition = FourCC("FDef");  // string "Text", pointer "TextWindow"
constexpr uint32_t kFindDefinitionClosed = FourCC("FDCl");

class KzFindDefinitionWindow : public QoWindow {
 public:
  // The dialog "Find Definition", centred on the screen; its messages go to `owner`.
  explicit KzFindDefinitionWindow(QoLooper* owner);

  void MessageReceived(QoMessage* message) override;
  // Hides the dialog and tells the owner, which destroys it.
  bool QuitRequested() override;

 private:
  KzTextView* nameField_ = nullptr;
  QoButton* findButton_ = nullptr;
  QoLooper* owner_;
};

// The thread "finddefinition": one search of the project for a name, after which it deletes itself.
class KzFindDefinitionTask : public KzThread {
 public:
  // Made suspended; the project view starts it. `textWindow` is the window that asked, or null.
  KzFindDefinitionTask(const char* name, KzProjectView* project, QoWindow* textWindow);
  ~KzFindDefinitionTask() override;

  int32_t Execute() override;

 private:
  KzProjectView* project_;
  QoWindow* textWindow_;
  KzString name_;
};

// Whether the browse data of one file define `name` there. `length` is that of the data, which come
// from tools and project files and are read only within it. On a hit, `offset` is the definition's
// start in the file and `isFunction` tells a function from a data object. With `includeStatics`
// definitions local to the file count too.
bool FindDefinitionInBrowseData(const void* data, size_t length, const char* name,
                                bool includeStatics, int32_t* offset, bool* isFunction);
