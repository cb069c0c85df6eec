// Editor add-ons: images in "plugins/Editor_add_ons" beside the application, each with an entry
// "perform_edit" that changes a text window's text through a KzTextAddOn. Every change one run
// makes is one undo step.
#include <cstring>
#include <mutex>
#include <string>

#include "ide/addons/KzTextAddOn.h"
#include "ide/app/services/Folders.h"
#include "ide/app/services/Syntax.h"
#include "ide/app/services/TextWindow.h"
#include "ide/app/support/KzList.h"
#include "platform/app/Application.h"
#include "platform/interface/Menu.h"
#include "platform/kernel/Image.h"
#include "platform/storage/Directory.h"
#include "platform/storage/Entry.h"
#include "platform/storage/Path.h"

namespace {

// Each item of the Add-ons menu carries this code. TextWindow.cpp declares the same value and
// hands the message to RunEditorAddOn, so the two must stay equal.
constexpr uint32_t kRunAddOn = FourCC("eaon");

struct edit_add_on {
  image_id image;
  // Points into the loaded image, so it may be called only until UnloadEditorAddOns unloads that
  // image.
  perform_edit_func perform_edit;
  char name[256];
};

// Loaded before any text window exists and unloaded after the last; read by window threads.
std::mutex addOnsLock;
// The list is made on first use and not destroyed at exit, so it does not depend on the order of
// static destruction. Callers hold addOnsLock for as long as they use the reference.
KzList<edit_add_on*>& AddOns() {
  static KzList<edit_add_on*>* list = new KzList<edit_add_on*>(10);
  return *list;
}

// The text window's source view, as an add-on sees it.
class TextAddOn : public KzTextAddOn {
 public:
  TextAddOn(KzTextWindow* window, KzIDETextView* view, bool editable)
      : window_(window), view_(view), editable_(editable) {}

  const char* Text() override { return view_->Text(); }
  int32_t TextLength() override { return view_->TextLength(); }
  void GetSelection(int32_t* start, int32_t* end) override { view_->GetSelection(start, end); }
  // In a window that is not editable, Select, Delete and Insert do nothing and report nothing. An
  // add-on learns of this through IsEditable.
  void Select(int32_t start, int32_t end) override {
    if (editable_) view_->Select(start, end);
  }
  void Delete() override {
    if (editable_) view_->AddOnDelete();
  }
  // The text must be non-null and zero-terminated here, since its length is measured before the
  // other overload takes over.
  void Insert(const char* text) override { Insert(text, int32_t(strlen(text))); }
  void Insert(const char* text, int32_t length) override {
    if (editable_ && text && length > 0) view_->AddOnInsert(text, length);
  }
  QoWindow* Window() override { return window_; }
  status_t GetRef(entry_ref& ref) override { return window_->GetRef(&ref); }
  bool IsEditable() override { return editable_; }

 private:
  KzTextWindow* window_;
  KzIDETextView* view_;
  bool editable_;
};

}  // namespace

void KzTextWindow::LoadEditorAddOns() {
  entry_ref app;
  if (!qo_app || qo_app->GetAppRef(&app) != QO_OK) return;
  QoEntry appEntry(&app);
  QoDirectory appFolder, plugins, folder;
  if (appEntry.GetParent(&appFolder) != QO_OK ||
      OpenSubdirectory(&appFolder, "plugins", &plugins) != QO_OK ||
      OpenSubdirectory(&plugins, "Editor_add_ons", &folder) != QO_OK) {
    return;
  }
  // Held over the whole loop, so a window building its menu sees the list before loading or after
  // it, not half filled.
  const std::lock_guard guard(addOnsLock);
  QoEntry item;
  while (folder.GetNextEntry(&item, false) == QO_OK) {
    if (!item.IsFile() || item.IsSymLink()) continue;
    QoPath path;
    if (item.GetPath(&path) != QO_OK) continue;
    const image_id image = load_add_on(path.Path());
    if (image < 0) continue;
    void* entry = nullptr;
    // An image without the entry is unloaded at once and gets no record, so a listed add-on has a
    // function to call.
    if (get_image_symbol(image, "perform_edit", &entry) != QO_OK || !entry) {
      unload_add_on(image);
      continue;
    }
    auto* addOn = new edit_add_on{image, reinterpret_cast<perform_edit_func>(entry), {}};
    snprintf(addOn->name, sizeof addOn->name, "%s", item.Name().c_str());
    AddOns().AddItem(addOn);
  }
}

void KzTextWindow::UnloadEditorAddOns() {
  const std::lock_guard guard(addOnsLock);
  KzList<edit_add_on*>& addOns = AddOns();
  // Goes from the end, so taking an item out does not shift those still to be visited.
  for (int32_t i = addOns.CountItems() - 1; i >= 0; i--) {
    edit_add_on* addOn = addOns.RemoveItem(i);
    unload_add_on(addOn->image);
    delete addOn;
  }
}

QoMenu* KzTextWindow::BuildAddOnsMenu() {
  const std::lock_guard guard(addOnsLock);
  KzList<edit_add_on*>& addOns = AddOns();
  // With a null result BuildViews adds no menu at all.
  if (addOns.CountItems() == 0) return nullptr;
  auto* menu = new QoMenu("Add-ons");
  for (int32_t i = 0; i < addOns.CountItems(); i++) {
    auto* message = new QoMessage(kRunAddOn);
    // The item holds the image's number, not a pointer to its record. RunEditorAddOn looks the
    // number up again and returns -1 if it is not listed.
    message->AddInt32("image", addOns.ItemAt(i)->image);
    message->AddString("name", addOns.ItemAt(i)->name);
    menu->AddItem(new QoMenuItem(addOns.ItemAt(i)->name, message));
  }
  return menu;
}

status_t KzTextWindow::RunEditorAddOn(QoMessage* message) {
  int32_t image;
  if (message->FindInt32("image", &image) != QO_OK) return -1;
  perform_edit_func perform = nullptr;
  {
    // Only the lookup is locked. The function is copied out and called after the lock is released,
    // so a slow add-on does not hold up other windows.
    const std::lock_guard guard(addOnsLock);
    KzList<edit_add_on*>& addOns = AddOns();
    for (int32_t i = 0; i < addOns.CountItems(); i++) {
      if (addOns.ItemAt(i)->image == image) perform = addOns.ItemAt(i)->perform_edit;
    }
  }
  if (!perform) return -1;
  // Lives on the stack for this one call, so an add-on must not keep the pointer it is given.
  TextAddOn addOn(this, textView, writable);
  textView->BeginAddOnRecord();
  const int32_t status = perform(&addOn);
  // Closes the record before the status is passed on, so a run that reports failure also ends its
  // undo step.
  textView->EndAddOnRecord();
  return status;
}
