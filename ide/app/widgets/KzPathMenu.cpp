#include "ide/app/widgets/KzPathMenu.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/app/Application.h"
#include "platform/interface/Bitmap.h"
#include "platform/interface/Screen.h"
#include "platform/interface/Window.h"
#include "platform/storage/Directory.h"
#include "platform/storage/Entry.h"
#include "platform/storage/Volume.h"

namespace {

constexpr QoRect kIconBounds(0, 0, 15, 15);
// The room that an icon takes before a label.
constexpr float kIconAdvance = 20;
constexpr rgb_color kPressedLabelColor = {160, 160, 160, 255};

QoMessage* FolderMessage(const entry_ref& folder) {
  auto* message = new QoMessage(QO_REFS_RECEIVED);
  message->AddRef("refs", &folder);
  return message;
}

}  // namespace

void AddParentFolderItems(QoEntry* file, QoMenu* menu) {
  entry_ref fileRef;
  if (file->GetRef(&fileRef) != QO_OK) return;
  QoEntry folder;
  for (status_t found = file->GetParent(&folder); found == QO_OK;
       found = folder.GetParent(&folder)) {
    entry_ref folderRef;
    if (folder.GetRef(&folderRef) != QO_OK) continue;
    if (QoDirectory(&folder).IsRootDirectory()) {
      menu->AddItem(new KzIconMenuItem(&folderRef, fileRef.device, FolderMessage(folderRef)));
      break;
    }
    menu->AddItem(new KzIconMenuItem(&folderRef, folder.Name().c_str(), FolderMessage(folderRef)));
  }
  menu->SetTargetForItems(menu);
}

void InvokePathItem(QoMenuItem* item) {
  if (!item || !item->Message()) return;
  const QoMessage message = *item->Message();
  QoMessage reply;
  if (message.what == QO_REFS_RECEIVED) {
    QoMessenger(kFileManagerSignature).SendMessage(&message, &reply);
  } else if (message.what == kOpenFileMessage) {
    QoMessenger(qo_app).SendMessage(&message, &reply);
  }
}

KzPathMenu::KzPathMenu(const char* name, const entry_ref* file) : QoMenu(name) {
  QoEntry entry(file);
  AddParentFolderItems(&entry, this);
}

KzPathPopup::KzPathPopup(const char* name, const entry_ref* file) : QoPopUpMenu(name) {
  QoEntry entry(file);
  AddParentFolderItems(&entry, this);
}

KzIconMenuItem::KzIconMenuItem(const entry_ref* file, const char* label, QoMessage* message,
                               char shortcut, uint32_t modifiers)
    : QoMenuItem(label, message, shortcut, modifiers) {
  SetIcon(file);
}

KzIconMenuItem::KzIconMenuItem(const entry_ref* file, const char* label, QoMenu* submenu,
                               QoMessage* message)
    : QoMenuItem(submenu, message) {
  if (label) SetLabel(label);
  SetIcon(file);
}

KzIconMenuItem::KzIconMenuItem(const entry_ref* root, int32_t device, QoMessage* message,
                               char shortcut, uint32_t modifiers)
    : QoMenuItem("", message, shortcut, modifiers),
      icon_(new QoBitmap(kIconBounds, QO_COLOR_8_BIT)) {
  QoVolume volume;
  const QoDirectory folder(root);
  std::string name;
  if (folder.GetVolume(&volume) == QO_OK || volume.SetTo(device) == QO_OK) {
    name = volume.Name();
    if (!name.empty()) SetLabel(name.c_str());
  }
  if (!name.empty() && get_device_icon(volume.DeviceName().c_str(), icon_) == QO_OK) return;
  if (name.empty()) SetLabel("boot");
  if (get_mini_icon(root, icon_) != QO_OK) {
    delete icon_;
    icon_ = nullptr;
  }
}

KzIconMenuItem::~KzIconMenuItem() { delete icon_; }

void KzIconMenuItem::SetIcon(const entry_ref* file) {
  delete icon_;
  icon_ = new QoBitmap(kIconBounds, QO_COLOR_8_BIT);
  if (get_mini_icon(file, icon_) != QO_OK) {
    delete icon_;
    icon_ = nullptr;
  }
}

void KzIconMenuItem::GetContentSize(float* width, float* height) {
  QoMenuItem::GetContentSize(width, height);
  if (!icon_) return;
  *width += kIconAdvance;
  *height = std::max(*height, kIconAdvance);
}

void KzIconMenuItem::DrawContent() {
  if (icon_) {
    QoMenu* menu = Menu();
    const QoPoint pen = menu->PenLocation();
    const drawing_mode mode = menu->DrawingMode();
    menu->SetDrawingMode(QO_OP_OVER);
    const QoRect frame = Frame();
    menu->DrawBitmap(icon_, QoPoint(pen.x, frame.top + std::floor((frame.Height() - 15) / 2)));
    menu->MovePenTo(pen.x + kIconAdvance, pen.y);
    menu->SetDrawingMode(mode);
  }
  QoMenuItem::DrawContent();
}

KzPictureMenuField::KzPictureMenuField(QoRect frame, const char* name, const char* label,
                                       QoPicture* picture, QoPopUpMenu* menu, uint32_t resizingMode)
    : QoView(frame, name, resizingMode, QO_WILL_DRAW | QO_NAVIGABLE),
      picture_(picture),
      menu_(menu),
      divider_(frame.Width() / 2),
      menuFrame_(divider_, 0, frame.Width(), frame.Height()) {
  SetLabel(label);
}

KzPictureMenuField::~KzPictureMenuField() {
  free(label_);
  delete picture_;
  delete menu_;
}

void KzPictureMenuField::Draw(QoRect update) {
  if (update.left <= divider_) DrawLabel();
  if (picture_ && update.Intersects(menuFrame_)) DrawPicture(picture_, {divider_ + 2, 2});
  if (IsFocus()) DrawFocusMark(true);
}

void KzPictureMenuField::MouseDown(QoPoint) { ShowMenu(); }

void KzPictureMenuField::KeyDown(const char* bytes, int32_t numBytes) {
  if (IsFocus() && (bytes[0] == QO_ENTER || bytes[0] == QO_SPACE)) ShowMenu();
  QoView::KeyDown(bytes, numBytes);
}

void KzPictureMenuField::MakeFocus(bool focus) {
  if (Window()) DrawFocusMark(focus);
  QoView::MakeFocus(focus);
}

void KzPictureMenuField::SetLabel(const char* label) {
  free(label_);
  label_ = label ? strdup(label) : nullptr;
}

void KzPictureMenuField::SetDivider(float x) {
  divider_ = x;
  menuFrame_.OffsetTo(x, 0);
}

void KzPictureMenuField::SetMenuFrame(QoRect frame) {
  frame.right += 3;
  frame.bottom += 3;
  menuFrame_ = frame.OffsetToCopy(divider_, 0);
}

void KzPictureMenuField::ShowMenu() {
  if (!menu_) return;
  const QoRect area = LabelArea();
  const rgb_color low = LowColor();
  SetLowColor(kPressedLabelColor);
  FillRect(area, QO_SOLID_LOW);
  DrawLabel();
  DrawFocusMark(false);
  Flush();

  QoRect clickToOpen = Bounds();
  clickToOpen.right = divider_ - 1;
  menu_->Go(ConvertToScreen(QoPoint(divider_ + 2, 2)), true, ConvertToScreen(clickToOpen));

  SetLowColor(low);
  FillRect(area, QO_SOLID_LOW);
  DrawLabel();
  if (IsFocus()) DrawFocusMark(true);
}

void KzPictureMenuField::DrawLabel() {
  if (!label_) return;
  const font_height height = Font().Height();
  DrawString(label_, {4, 2 + std::ceil(height.ascent) + std::ceil(height.leading)});
}

QoRect KzPictureMenuField::LabelArea() const {
  const font_height height = Font().Height();
  const QoRect bounds = Bounds();
  return {bounds.left, bounds.top, divider_ - 1,
          std::ceil(height.ascent) + std::ceil(height.descent) + std::ceil(height.leading) + 2};
}

// The mark lies on this view, so it is removed in the view's own colour.
void KzPictureMenuField::DrawFocusMark(bool shown) {
  const rgb_color high = HighColor();
  const rgb_color background = ViewColor() == QO_TRANSPARENT_COLOR ? ColorBehind() : ViewColor();
  SetHighColor(shown ? keyboard_navigation_color() : background);
  StrokeRect(menuFrame_);
  SetHighColor(high);
}

KzPictureMenuBar::KzPictureMenuBar(QoRect frame, const char* name, QoPicture* enabledPicture,
                                   QoPicture* disabledPicture, uint32_t resizingMode,
                                   menu_layout layout, bool resizeToFit)
    : QoMenuBar(frame, name, resizingMode, layout, resizeToFit),
      enabledPicture_(enabledPicture),
      disabledPicture_(disabledPicture) {}

KzPictureMenuBar::~KzPictureMenuBar() {
  delete enabledPicture_;
  delete disabledPicture_;
}

void KzPictureMenuBar::Draw(QoRect update) {
  if (IsEnabled() && enabledPicture_) {
    DrawPicture(enabledPicture_, {0, 0});
  } else if (disabledPicture_) {
    DrawPicture(disabledPicture_, {0, 0});
  } else {
    FillRect(update);
  }
}

void KzPictureMenuBar::MouseDown(QoPoint where) {
  if (IsEnabled()) QoMenuBar::MouseDown(where);
}
