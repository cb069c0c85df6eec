// What the editor declares but does not do yet. Each fails loudly, through one helper.
#include <stdexcept>
#include <string>

#include "ide/app/project/SourceFile.h"
#include "ide/app/services/Syntax.h"
#include "ide/app/services/TextWindow.h"
#include "ide/editor/find/FileSets.h"
#include "ide/editor/find/FindEngine.h"

namespace {

// Gives members of KzTextWindow, KzPopupMenu and KzFunctionPopup bodies that throw
// std::logic_error, so code that uses them links but a call ends in an exception naming the
// member. The bodies go through this one helper, and because it is marked noreturn, those with a
// result type need no return statement. A member that gets a real body must lose its definition
// here, or the linker finds two.
[[noreturn]] void NotYetBuilt(const char* operation) {
  // The first operand must be a std::string, since two C strings can't be added; SetAnchor gives
  // "KzPopupMenu::SetAnchor is not built yet".
  throw std::logic_error(std::string(operation) + " is not built yet");
}

// The constructors below need a frame because the QoWindow base is initialized before their bodies
// run.
constexpr QoRect kUntitledFrame(70, 25, 640, 470);

}  // namespace

// When the body throws, the QoWindow base is already built, so the language runs the base's
// destructor but not KzTextWindow's own.
KzTextWindow::KzTextWindow(const char*) : QoWindow(kUntitledFrame, "", QO_DOCUMENT_WINDOW, 0) {
  NotYetBuilt("KzTextWindow::KzTextWindow");
}
KzTextWindow::KzTextWindow(QoEntry*, const char*)
    : QoWindow(kUntitledFrame, "", QO_DOCUMENT_WINDOW, 0) {
  NotYetBuilt("KzTextWindow::KzTextWindow");
}
KzTextWindow::KzTextWindow(const char*, const char*, int32_t)
    : QoWindow(kUntitledFrame, "", QO_DOCUMENT_WINDOW, 0) {
  NotYetBuilt("KzTextWindow::KzTextWindow");
}
void KzTextWindow::GetPrefs(QoMessage*) { NotYetBuilt("KzTextWindow::GetPrefs"); }
void KzTextWindow::SetPrefs(QoMessage*, bool) { NotYetBuilt("KzTextWindow::SetPrefs"); }
void KzTextWindow::SetRememberSelection(bool) { NotYetBuilt("KzTextWindow::SetRememberSelection"); }
bool KzTextWindow::RememberSelection() { NotYetBuilt("KzTextWindow::RememberSelection"); }
void KzTextWindow::SetDefaultDirectory(QoEntry*) {
  NotYetBuilt("KzTextWindow::SetDefaultDirectory");
}
void KzTextWindow::LoadEditorAddOns() { NotYetBuilt("KzTextWindow::LoadEditorAddOns"); }
void KzTextWindow::UnloadEditorAddOns() { NotYetBuilt("KzTextWindow::UnloadEditorAddOns"); }
// Throws before touching either pointer, so the caller's buffer and length keep their values.
int32_t KzTextWindow::CopyTextForTool(char*, int64_t*) {
  NotYetBuilt("KzTextWindow::CopyTextForTool");
}
void KzTextWindow::PushGoBackPosition() { NotYetBuilt("KzTextWindow::PushGoBackPosition"); }
bool KzTextWindow::SaveIfDirty(bool) { NotYetBuilt("KzTextWindow::SaveIfDirty"); }
status_t KzTextWindow::GetRef(entry_ref*) { NotYetBuilt("KzTextWindow::GetRef"); }
bool KzTextWindow::IsWindowForRef(const entry_ref&) { NotYetBuilt("KzTextWindow::IsWindowForRef"); }
bool KzTextWindow::HasSelection() { NotYetBuilt("KzTextWindow::HasSelection"); }

KzPopupMenu::KzPopupMenu(const char* name, bool radioMode, bool labelFromMarked)
    : QoPopUpMenu(name, radioMode, labelFromMarked) {
  NotYetBuilt("KzPopupMenu::KzPopupMenu");
}
void KzPopupMenu::SetAnchor(QoPoint) { NotYetBuilt("KzPopupMenu::SetAnchor"); }
std::optional<QoPoint> KzPopupMenu::ScreenLocation() { NotYetBuilt("KzPopupMenu::ScreenLocation"); }

void KzFunctionPopup::SetSortByName(bool) { NotYetBuilt("KzFunctionPopup::SetSortByName"); }
