// Menus of the IDE: the folders that hold a file, as a submenu or a pop-up, each of which opens its
// folder in the desktop's file manager; items with a file's icon; and a field and a menu bar that
// show pictures.
#pragma once

#include "platform/interface/Menu.h"
#include "platform/storage/EntryRef.h"

class QoBitmap;
class QoEntry;

constexpr uint32_t kOpenFileMessage = FourCC("OpFi");
constexpr const char* kFileManagerSignature = "application/x-vnd.Qo-CARN";

// Adds an item for each folder above the file, the nearest first, up to its volume's root, each
// with a QO_REFS_RECEIVED message of "refs" to its folder; the menu becomes their target.
void AddParentFolderItems(QoEntry* file, QoMenu* menu);
// Carries out a chosen item: QO_REFS_RECEIVED goes to the file manager and 'OpFi' to the
// application. No item, no message, or another code does nothing.
void InvokePathItem(QoMenuItem* item);

class KzPathMenu : public QoMenu {
 public:
  KzPathMenu(const char* name, const entry_ref* file);

  static void InvokeItem(QoMenuItem* item) { InvokePathItem(item); }
};

// It shows the marked item's label.
class KzPathPopup : public QoPopUpMenu {
 public:
  KzPathPopup(const char* name, const entry_ref* file);

  static void InvokeItem(QoMenuItem* item) { InvokePathItem(item); }
};

// A menu item with a 16 by 16 icon before its label.
class KzIconMenuItem : public QoMenuItem {
 public:
  // With the file's icon.
  KzIconMenuItem(const entry_ref* file, const char* label, QoMessage* message, char shortcut = 0,
                 uint32_t modifiers = 0);
  // Opens a submenu; a label replaces the submenu's name.
  KzIconMenuItem(const entry_ref* file, const char* label, QoMenu* submenu,
                 QoMessage* message = nullptr);
  // A volume's root folder, named after the volume ("boot" when it has no name).
  KzIconMenuItem(const entry_ref* root, int32_t device, QoMessage* message, char shortcut = 0,
                 uint32_t modifiers = 0);
  ~KzIconMenuItem() override;

  // Takes the file's icon; none when it has none.
  void SetIcon(const entry_ref* file);
  // Null when the item has no icon.
  const QoBitmap* Icon() const { return icon_; }

 protected:
  void GetContentSize(float* width, float* height) override;
  void DrawContent() override;

 private:
  QoBitmap* icon_ = nullptr;
};

// A label at the left and a picture at the right, which opens a pop-up menu when clicked, or when
// Enter or Space is pressed while it has the focus. It owns the picture and the menu.
class KzPictureMenuField : public QoView {
 public:
  KzPictureMenuField(QoRect frame, const char* name, const char* label, QoPicture* picture,
                     QoPopUpMenu* menu, uint32_t resizingMode = QO_FOLLOW_LEFT_TOP);
  ~KzPictureMenuField() override;

  void Draw(QoRect update) override;
  void MouseDown(QoPoint where) override;
  void KeyDown(const char* bytes, int32_t numBytes) override;
  void MakeFocus(bool focus = true) override;

  // Null for none.
  virtual void SetLabel(const char* label);
  // Where the picture area begins.
  virtual void SetDivider(float x);
  // The picture's size, to which the picture area is fitted.
  void SetMenuFrame(QoRect frame);

  const char* Label() const { return label_; }
  QoPopUpMenu* Menu() const { return menu_; }
  float Divider() const { return divider_; }
  QoRect MenuFrame() const { return menuFrame_; }

 private:
  void ShowMenu();
  void DrawLabel();
  // The bounds left of the divider, as high as a line of the font.
  QoRect LabelArea() const;
  void DrawFocusMark(bool shown);

  char* label_ = nullptr;
  QoPicture* picture_;
  QoPopUpMenu* menu_;
  float divider_;
  QoRect menuFrame_;
};

// A menu bar that shows one picture while enabled and another while disabled, in place of its
// items. It owns both, which may be null.
class KzPictureMenuBar : public QoMenuBar {
 public:
  KzPictureMenuBar(QoRect frame, const char* name, QoPicture* enabledPicture,
                   QoPicture* disabledPicture, uint32_t resizingMode = QO_FOLLOW_LEFT_TOP,
                   menu_layout layout = QO_ITEMS_IN_ROW, bool resizeToFit = false);
  ~KzPictureMenuBar() override;

  void Draw(QoRect update) override;
  void MouseDown(QoPoint where) override;

 private:
  QoPicture* enabledPicture_;
  QoPicture* disabledPicture_;
};
