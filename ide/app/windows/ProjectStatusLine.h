// The two small classes of the project window: its status line, which shows build captions and
// the file count and, when clicked, the folders of the project file; and the scripting handler of
// one file of the project, through which a client adds a file before it, removes it, or reads its
// dependencies.
#pragma once

#include <cstdint>

#include "ide/app/scripting/ScriptHandler.h"
#include "platform/interface/Controls.h"

class KzProjectView;
class KzProjectWindow;
class KzSourceFileLine;

class KzProjectInfoView : public QoStringView {
 public:
  KzProjectInfoView(KzProjectWindow* window, QoRect frame, const char* text, uint32_t resizingMode);

  void Draw(QoRect update) override;
  void MouseDown(QoPoint where) override;

 private:
  KzProjectWindow* projectWindow;
};

class KzProjectFileHandler : public LazyScriptHandler {
 public:
  // `line` may be null: the handler of the property itself, which adds at `fileIndex`.
  KzProjectFileHandler(KzSourceFileLine* line, KzProjectView* view, int32_t fileIndex);

  status_t PerformScriptAction(QoMessage* message, QoMessage** reply, bool* deferred) override;
  ScriptHandler* GetSubHandler(const char* property, int32_t form, const void* data) override;

 private:
  int32_t fileIndex;
  KzSourceFileLine* fileLine;
  KzProjectView* projectView;
};
