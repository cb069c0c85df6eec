/*
 * Draws the project window's status line, opens the path popup from it, and answers scripts about
 * one project file. The view takes its text from QoStringView and adds the edges itself. The
 * script handler holds a position, for adding, and a line, for removing and reading; a read that
 * has to look its file up stores the line it found. Dependencies are answered through a
 * KzEntryRefHandler built from a fresh list of refs.
 */
#include "ide/app/windows/ProjectStatusLine.h"

#include <string_view>

#include "ide/app/project/KzProjectView.h"
#include "ide/app/project/SourceFileLine.h"
#include "ide/app/support/IdeStatus.h"
#include "ide/app/widgets/KzPathMenu.h"
#include "ide/app/windows/ProjectWindow.h"
#include "platform/app/AppDefs.h"
#include "platform/app/List.h"
#include "platform/app/Message.h"
#include "platform/kernel/FourCC.h"

namespace {

constexpr rgb_color kTopEdge = {152, 152, 152, 255};
constexpr rgb_color kHighlight = {255, 255, 255, 255};
constexpr rgb_color kBottomEdge = {176, 176, 176, 255};
constexpr rgb_color kCorner = {216, 216, 216, 255};

// A new list of the entry_refs of a line's dependencies that can be located.
QoList* DependencyRefs(KzSourceFileLine* line) {
  auto* refs = new QoList(50);
  line->GetDependencyRefs(refs);
  return refs;
}

}  // namespace

KzProjectInfoView::KzProjectInfoView(KzProjectWindow* window, QoRect frame, const char* text,
                                     uint32_t resizingMode)
    : QoStringView(frame, "infoview", text, resizingMode, QO_WILL_DRAW), projectWindow(window) {}

void KzProjectInfoView::Draw(QoRect /*update*/) {
  const QoRect b = Bounds();
  AddLine(QoPoint(b.left, b.top), QoPoint(b.right, b.top), kTopEdge);
  AddLine(QoPoint(b.left, b.bottom), QoPoint(b.left, b.top + 1), kHighlight);
  AddLine(QoPoint(b.left, b.top + 1), QoPoint(b.right, b.top + 1), kHighlight);
  AddLine(QoPoint(b.right, b.bottom), QoPoint(b.left, b.bottom), kBottomEdge);
  // The order counts where lines meet: the bottom edge runs over the lower end of the left
  // highlight, and this single point then gives the corner its own shade.
  AddLine(QoPoint(b.left, b.bottom), QoPoint(b.left, b.bottom), kCorner);
  DrawString(Text(), QoPoint(4, b.bottom - 2));
}

void KzProjectInfoView::MouseDown(QoPoint /*where*/) {
  entry_ref ref;
  // Without a window or a project file there is no path to show, so the click does nothing.
  if (!projectWindow || projectWindow->GetRef(&ref) != QO_OK) return;
  KzPathPopup popup("", &ref);
  // The window's height plus 3, added to its top left on the screen, puts the popup just below the
  // window's lower left corner.
  const QoPoint corner(0, projectWindow->Bounds().bottom + 3);
  const QoPoint where = projectWindow->Frame().LeftTop() + corner;
  if (QoMenuItem* item = popup.Go(where, true)) KzPathPopup::InvokeItem(item);
}

KzProjectFileHandler::KzProjectFileHandler(KzSourceFileLine* line, KzProjectView* view,
                                           int32_t index)
    : LazyScriptHandler(-1, "filehandler"), fileIndex(index), fileLine(line), projectView(view) {}

ScriptHandler* KzProjectFileHandler::GetSubHandler(const char* property, int32_t form,
                                                   const void* data) {
  if (std::string_view(property) == "dependencies" && form == kFormDirect) {
    // With no line there are no dependencies to list, so the handler answers with itself, and
    // PerformScriptAction can still find the file from the message.
    if (!fileLine) return Reference();
    return new KzEntryRefHandler("", DependencyRefs(fileLine));
  }
  return ScriptHandler::GetSubHandler(property, form, data);
}

status_t KzProjectFileHandler::PerformScriptAction(QoMessage* message, QoMessage** reply,
                                                   bool* deferred) {
  switch (message->what) {
    case FourCC("cre+"): return projectView->CreateFileByScript(message, *reply, fileIndex);
    case FourCC("del-"): return projectView->RemoveFileByScript(message, *reply, fileLine);
    case FourCC("get?"): {
      // With "data", the file it names; without, the handler's own file.
      type_code type;
      // Only the presence of the field counts here, not its type. A handler without a line must
      // take this path as well, since DependencyRefs uses the line without a check.
      if (message->GetInfo(kScriptDataField, &type) == QO_OK || !fileLine) {
        KzProjectLine* line = nullptr;
        if (status_t status = projectView->FindLineFromData(message, &line); status != QO_OK) {
          return status;
        }
        // Set only after the lookup succeeded, so a failed one leaves the handler on its earlier
        // file. From here on a removal through this handler acts on the line found.
        fileLine = static_cast<KzSourceFileLine*>(line);
      }
      auto* dependencies = new KzEntryRefHandler("", DependencyRefs(fileLine));
      dependencies->PerformScriptAction(message, reply, deferred);
      // Drops the reference this method got by creating the handler, once the handler has dealt
      // with the message.
      dependencies->Release();
      return QO_OK;
    }
    default: return kStatusVerbNotHandled;
  }
}
